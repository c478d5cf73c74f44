// Which desktop a Linux program talks to, chosen once, when the first service needs one.
//
// NEMBRA_PLATFORM=wayland or =x11 forces a backend; otherwise a WAYLAND_DISPLAY that names a live
// compositor means Wayland, and anything else X11. A forced backend that cannot connect says why on
// standard error (one line) and the program goes on as it would with no display at all.
#pragma once

namespace nembra {
inline namespace desktop {

enum class Backend { X11, Wayland, Unavailable };

Backend ChosenBackend();

} // namespace desktop
} // namespace nembra
