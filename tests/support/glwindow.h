// The one GL window of a test process, created on first use (a process may create it only once).
#pragma once

#include "nembra/platform/win.h"

#include <nembra/nembra.h>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

using namespace nembra; // the desktop's names: nembra's own on Linux, the system's on Windows

// What width x height measure: the client area the tests draw into and read back, or the outer size a
// program asks CREATEOGLWINDOW for.
enum class Size { Client, Outer };

// With Size::Client, where the system frames the window (Windows draws a caption and borders even
// without a window manager) the window is grown by its frame so that its client area has that size;
// WIDTH and HEIGHT, and so the GL viewport, stay as asked. With Size::Outer the window is left as
// CREATEOGLWINDOW made it. The settings a test wants (OGLWINDOWSETTING, the status bar) come first.
inline void EnsureGlWindow(const char* title, int width, int height, Size size = Size::Client) {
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

// The class the GL window is made with, as the desktop keeps it; false before it is registered.
inline bool GlWindowClass(WNDCLASSEXA& info) {
    info = WNDCLASSEXA{};
    info.cbSize = sizeof info;
    return win::GetClassInfoExA(win::GetModuleHandleA(nullptr), "GLWindow", &info) != 0;
}

// What the GL window's class shows when its cursor file and its icon file were both refused: on
// standard error (`err`) each file named with its reason, then what the class takes instead; the class
// itself holding the arrow cursor and the generic icon.
inline void ExpectFileFallbacks(const std::string& err, const std::string& cursorFile, const std::string& cursorReason,
                                const std::string& iconFile, const std::string& iconReason) {
    for (const std::string& line : {"nembra: cannot load cursor \"" + cursorFile + "\": " + cursorReason + "\n",
                                    "nembra: using the arrow cursor instead of \"" + cursorFile + "\"\n",
                                    "nembra: cannot load cursor \"" + iconFile + "\": " + iconReason + "\n",
                                    "nembra: using the generic icon instead of \"" + iconFile + "\"\n"})
        EXPECT_NE(err.find(line), std::string::npos) << "missing: " << line << "in:\n" << err;
    WNDCLASSEXA info;
    ASSERT_TRUE(GlWindowClass(info));
    EXPECT_EQ(info.hCursor, win::LoadCursorA(0, IDC_ARROW));
    EXPECT_EQ(info.hIcon, win::LoadIconA(0, IDI_APPLICATION));
}

} // namespace testsupport
