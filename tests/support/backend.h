// Which desktop a suite runs on. Each suite that tests through the public API is registered twice, the
// second time with NEMBRA_TEST_BACKEND=wayland (on a private sway instead of an Xvfb); the few checks
// that only one backend can make skip on the other, with the reason beside them.
#pragma once

#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool OnWayland() {
#ifdef _WIN32
    return false;
#else
    const char* backend = std::getenv("NEMBRA_TEST_BACKEND");
    return backend && std::strcmp(backend, "wayland") == 0;
#endif
}

} // namespace testsupport
