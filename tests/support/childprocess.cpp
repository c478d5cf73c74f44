// What ChildProcess does the same way on every platform, over the platform's running() and drain()
// (driver_x11.cpp on Linux, driver_win32.cpp on Windows).
#include "driver.h"

#include <algorithm>

namespace driver {

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!running()) {
            drain(0); // whatever the child wrote just before it ended
            return status_;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        // Short slices: on Linux the child's exit does not wake poll() while a grandchild holds the pipes.
        drain(static_cast<int>(std::min<long long>(left, 10)));
    }
}

std::string ChildProcess::stdoutText() {
    drain(0);
    return out_;
}

std::string ChildProcess::stderrText() {
    drain(0);
    return err_;
}

} // namespace driver
