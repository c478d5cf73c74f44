// The one GL window of a test process, created on first use (a process may create it only once).
#pragma once

#include "nembra/platform/win.h"

#include <nembra/nembra.h>

namespace testsupport {

// What width x height measure: the client area the tests draw into and read back, or the outer size a
// program asks CREATEOGLWINDOW for.
enum class Size { Client, Outer };

// With Size::Client, where the system frames the window (Windows draws a caption and borders even
// without a window manager) the window is grown by its frame so that its client area has that size;
// WIDTH and HEIGHT, and so the GL viewport, stay as asked. With Size::Outer the window is left as
// CREATEOGLWINDOW made it. The settings a test wants (OGLWINDOWSETTING, the status bar) come first.
inline void EnsureGlWindow(const char* title, int width, int height, Size size = Size::Client) {
    using namespace nembra; // the desktop records: nembra's on Linux, the system's on Windows
    static bool created = false;
    if (created)
        return;
    nembra::CREATEOGLWINDOW(title, width, height, 32, false);
    created = true;
    if (size == Size::Outer)
        return;
    RECT outer{}, client{};
    win::GetWindowRect(nembra::HWINDOW, &outer);
    win::GetClientRect(nembra::HWINDOW, &client);
    const int growX = width - (client.right - client.left), growY = height - (client.bottom - client.top);
    if (growX != 0 || growY != 0) {
        win::MoveWindow(nembra::HWINDOW, outer.left, outer.top, outer.right - outer.left + growX,
                        outer.bottom - outer.top + growY, 1);
        // The GL's drawable takes the new size at the next swap.
        SwapBuffers(nembra::DCWINDOW);
    }
}

} // namespace testsupport
