// The desktop services the library is built on, under the short name its code uses: win::.
//
// The library's code is written against a classic desktop windowing API: window classes and window
// procedures, a message queue, device and rendering contexts, bitmaps, regions and fonts. On Windows
// those are the system's own, brought into win:: by win32/desktop.h with a few bridges where the
// library wants standard types. On Linux the stand-in in x11/ provides them on Xlib + GLX
// (linux/desktop.h lists what each call does there).
//
// The code calls functions as win::Name; types and numbers are written unqualified, since on Windows
// many of the numbers are macros.
#pragma once

#ifdef _WIN32
#include "nembra/platform/win32/desktop.h"
#else
#include "nembra/platform/linux/desktop.h"
#endif

#include <cstdint>
#include <type_traits>

namespace nembra {
inline namespace desktop {

// A handle as a pointer-sized integer (a window property holds one) and back. Handles are pointers on
// Windows and 32-bit values on Linux; code that keeps one as a number goes through these.
template <typename Handle>
std::uintptr_t HandleBits(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>)
        return reinterpret_cast<std::uintptr_t>(handle);
    else
        return static_cast<std::uintptr_t>(handle);
}

template <typename Handle>
Handle HandleFromBits(std::uintptr_t bits) {
    if constexpr (std::is_pointer_v<Handle>)
        return reinterpret_cast<Handle>(bits);
    else
        return static_cast<Handle>(bits);
}

} // namespace desktop
} // namespace nembra

namespace win = nembra::desktop;
