// Working off messages while a test waits: the GL window's the way the frame loop does (SETGLMSG, one
// message at a time), or those of windows a test made itself the way a program's own loop does.
#pragma once

#include <nembra/nembra.h>

#include "nembra/platform/win.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// SETGLMSG one message at a time until `done` holds (checked before each message, so a test can stop
// right after the message it waits for); false when the time is up first.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    using namespace nembra; // the desktop's names: nembra's own on Linux, the system's on Windows
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG waiting;
        if (win::PeekMessageA(&waiting, 0, 0, 0, PM_NOREMOVE))
            nembra::SETGLMSG();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// SETGLMSG for `time`, whatever comes: for a test that lets the desktop settle before it starts.
inline void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

// Takes, translates and dispatches every waiting message of the thread's windows, as a program's own
// message loop does, until `done` holds; false when the time is up first. For windows a test made
// itself rather than the GL window.
inline bool DispatchUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    using namespace nembra;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG msg;
        // Bounded, so that a window that never stops asking to be painted fails instead of hanging.
        for (int i = 0; i < 1000 && win::PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            win::TranslateMessage(&msg);
            win::DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The same for `time`, whatever comes.
inline void DispatchFor(std::chrono::milliseconds time) {
    DispatchUntil([] { return false; }, time);
}

} // namespace testsupport
