// The connection to the Wayland compositor: the globals the backend binds, and the event pump.
#include "nembra/platform/wayland/wayland.h"
#include "nembra/platform/linux/backend.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace nembra {
inline namespace desktop {
namespace wayland {
namespace {

Connection connection;
bool connected = false;

void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {OnPing};

void OnMode(void*, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        connection.outputWidth = width;
        connection.outputHeight = height;
    }
}
void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                const char*, std::int32_t) {}
void OnOutputDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, std::int32_t) {}
void OnText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnOutputDone, OnScale, OnText, OnText};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    Connection& c = connection;
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        c.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        c.subcompositor = Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c.shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(c.shell, &kShellListener, nullptr);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        c.decorations =
            Bind<zxdg_decoration_manager_v1>(registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, zwp_pointer_constraints_v1_interface.name) == 0) {
        c.constraints =
            Bind<zwp_pointer_constraints_v1>(registry, name, &zwp_pointer_constraints_v1_interface, version, 1);
    } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0) {
        c.relativePointers = Bind<zwp_relative_pointer_manager_v1>(
            registry, name, &zwp_relative_pointer_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !c.output) {
        c.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
        wl_output_add_listener(c.output, &kOutputListener, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c.seat.seat) {
        BindSeat(Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

[[noreturn]] void ConnectionLost() {
    const int error = wl_display_get_error(connection.display);
    std::fprintf(stderr, "nembra: the connection to the Wayland compositor was lost (%s)\n",
                 error ? std::strerror(error) : "closed");
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

Connection& C() { return connection; }

Connection* Wl() { return ChosenBackend() == Backend::Wayland ? &connection : nullptr; }

bool Connect(std::string& why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const std::string shown = name && *name ? name : "wayland-0";
    Connection& c = connection;
    c.display = wl_display_connect(name && *name ? name : nullptr);
    if (!c.display) {
        why = "cannot connect to the compositor \"" + shown + "\": " + std::strerror(errno ? errno : ENOENT);
        return false;
    }
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, nullptr);
    // Two round trips: the globals, then what they announce when bound (output modes, seat abilities).
    if (wl_display_roundtrip(c.display) < 0 || wl_display_roundtrip(c.display) < 0) {
        why = "the compositor \"" + shown + "\" closed the connection";
        wl_display_disconnect(c.display);
        c = Connection{};
        return false;
    }
    if (!c.compositor || !c.subcompositor || !c.shell || !c.shm) {
        why = "the compositor \"" + shown + "\" offers no xdg-shell";
        wl_display_disconnect(c.display);
        c = Connection{};
        return false;
    }
    connected = true;
    return true;
}

void Pump(bool block) {
    wl_display* dpy = connection.display;
    if (!connected)
        return;
    // The usual reading sequence: what is already queued first, then whatever the socket holds.
    while (wl_display_prepare_read(dpy) != 0) {
        if (wl_display_dispatch_pending(dpy) < 0)
            ConnectionLost();
    }
    if (wl_display_flush(dpy) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(dpy);
        ConnectionLost();
    }
    pollfd fd{wl_display_get_fd(dpy), POLLIN, 0};
    const bool queued = !P().queue.empty();
    // A key held down repeats, and an animated cursor steps, on the client's own clock: a wait ends in
    // time for whichever comes first.
    const int repeatIn = RepeatDue(), stepIn = CursorStepDue();
    const int due = repeatIn < 0 ? stepIn : (stepIn < 0 ? repeatIn : std::min(repeatIn, stepIn));
    const int timeout = !block || queued ? 0 : due;
    if (poll(&fd, 1, timeout) > 0) {
        if (fd.revents & (POLLERR | POLLHUP)) {
            wl_display_cancel_read(dpy);
            ConnectionLost();
        }
        if (wl_display_read_events(dpy) < 0)
            ConnectionLost();
    } else {
        wl_display_cancel_read(dpy);
    }
    if (wl_display_dispatch_pending(dpy) < 0)
        ConnectionLost();
    RepeatKey();
    StepCursor();
}

HWND HandleOf(wl_surface* surface) {
    return surface ? static_cast<HWND>(reinterpret_cast<std::uintptr_t>(wl_surface_get_user_data(surface))) : 0;
}

} // namespace wayland
} // namespace desktop
} // namespace nembra
