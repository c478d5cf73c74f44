/*
 * Picks the desktop backend once. ChosenBackend keeps the result of Choose in a function-local
 * static, so the environment is read and Wayland is tried only on the first call. Choose honours
 * NEMBRA_PLATFORM first, then WAYLAND_DISPLAY, and falls back to X11.
 */
#include "nembra/platform/linux/backend.h"

#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nembra {
inline namespace desktop {
namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so NEMBRA_PLATFORM= means no override.
    return value && *value ? value : nullptr;
}

Backend Choose() {
    const char* forced = Env("NEMBRA_PLATFORM");
    if (forced && std::strcmp(forced, "x11") == 0)
        return Backend::X11;
    const bool wantWayland = forced && std::strcmp(forced, "wayland") == 0;
    if (forced && !wantWayland)
        std::fprintf(stderr,
                     "nembra: NEMBRA_PLATFORM=\"%s\" is neither \"wayland\" nor \"x11\"; choosing by the "
                     "environment\n",
                     forced);
#ifdef NEMBRA_WAYLAND
    if (wantWayland || Env("WAYLAND_DISPLAY")) {
        std::string why;
        if (wayland::Connect(why))
            return Backend::Wayland;
        // When Wayland was only suggested by WAYLAND_DISPLAY, a failed connection quietly falls
        // through to X11; only a forced request reports and gives up.
        if (wantWayland) {
            std::fprintf(stderr, "nembra: cannot use Wayland (NEMBRA_PLATFORM=wayland): %s\n", why.c_str());
            return Backend::Unavailable;
        }
    }
#else
    if (wantWayland) {
        std::fputs("nembra: cannot use Wayland (NEMBRA_PLATFORM=wayland): this build has no Wayland backend\n", stderr);
        return Backend::Unavailable;
    }
#endif
    return Backend::X11;
}

} // namespace

Backend ChosenBackend() {
    // The language makes this initialisation happen once, even with concurrent first calls.
    static const Backend chosen = Choose();
    return chosen;
}

} // namespace desktop
} // namespace nembra
