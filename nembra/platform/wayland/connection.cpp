// The connection to the Wayland compositor: the globals the backend binds, and the event pump.
#include "nembra/platform/wayland/wayland.h"
#include "nembra/platform/linux/backend.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// A thread of the connection's own reads the socket whenever the compositor writes, into the client's
// queues, which the program's thread dispatches when it pumps messages. A compositor drops a client
// whose events it can no longer write, and a burst of input fills the socket in a fraction of a second
// while a frame is drawn; read only between frames, a program on a slow or busy machine lost its
// connection under a storm of input. The thread prepares its reads on a queue of its own, which stays
// empty, so it can read while events wait for the program's thread.
struct Reader {
    wl_event_queue* queue = nullptr;
    int wake = -1; // eventfd: the thread has read events (a blocked pump wakes)
    std::atomic<bool> running{false};
    std::atomic<bool> lost{false};
} reader;

void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(reader.wake, &one, sizeof one);
}

void ReadEvents() {
    wl_display* dpy = connection.display;
    for (;;) {
        while (wl_display_prepare_read_queue(dpy, reader.queue) != 0)
            wl_display_dispatch_queue_pending(dpy, reader.queue);
        pollfd fd{wl_display_get_fd(dpy), POLLIN, 0};
        if (poll(&fd, 1, -1) < 0) {
            wl_display_cancel_read(dpy);
            if (errno == EINTR)
                continue;
            break;
        }
        if ((fd.revents & (POLLERR | POLLHUP)) && !(fd.revents & POLLIN)) {
            wl_display_cancel_read(dpy);
            break;
        }
        if (wl_display_read_events(dpy) < 0)
            break;
        Wake();
    }
    reader.lost = true;
    Wake();
}

// A child made by fork has no reader thread: its pump reads the socket itself.
void ForkedChild() { reader.running = false; }

void StartReader() {
    reader.queue = wl_display_create_queue(connection.display);
    reader.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!reader.queue || reader.wake < 0)
        return;
    pthread_atfork(nullptr, nullptr, ForkedChild);
    reader.running = true;
    // It runs until the process ends, blocked in poll() while nothing arrives.
    std::thread(ReadEvents).detach();
}

// Milliseconds a blocked pump may wait: until a held key repeats or an animated cursor steps, -1 for
// as long as it takes.
int WaitLimit() {
    const int repeatIn = RepeatDue(), stepIn = CursorStepDue();
    return repeatIn < 0 ? stepIn : (stepIn < 0 ? repeatIn : std::min(repeatIn, stepIn));
}

// The pump without the reader thread: what is queued, then what the socket holds.
void ReadAndDispatch(bool block) {
    wl_display* dpy = connection.display;
    while (wl_display_prepare_read(dpy) != 0) {
        if (wl_display_dispatch_pending(dpy) < 0)
            ConnectionLost();
    }
    if (wl_display_flush(dpy) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(dpy);
        ConnectionLost();
    }
    pollfd fd{wl_display_get_fd(dpy), POLLIN, 0};
    if (poll(&fd, 1, block && P().queue.empty() ? WaitLimit() : 0) > 0) {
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
}

// Dispatches what the reader thread has read; `block` waits for it when nothing is queued.
void Dispatch(bool block) {
    wl_display* dpy = connection.display;
    if (wl_display_flush(dpy) < 0 && errno != EAGAIN)
        ConnectionLost();
    // The wake-up is taken before dispatching: whatever is read after this point wakes the next wait.
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t taken = read(reader.wake, &count, sizeof count);
    if (wl_display_dispatch_pending(dpy) < 0)
        ConnectionLost();
    if (block && P().queue.empty() && !reader.lost) {
        pollfd fd{reader.wake, POLLIN, 0};
        poll(&fd, 1, WaitLimit());
        taken = read(reader.wake, &count, sizeof count);
        if (wl_display_dispatch_pending(dpy) < 0)
            ConnectionLost();
    }
    if (reader.lost)
        ConnectionLost();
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
    StartReader();
    return true;
}

void Pump(bool block) {
    if (!connected)
        return;
    if (reader.running)
        Dispatch(block);
    else
        ReadAndDispatch(block);
    RepeatKey();
    StepCursor();
}

HWND HandleOf(wl_surface* surface) {
    return surface ? static_cast<HWND>(reinterpret_cast<std::uintptr_t>(wl_surface_get_user_data(surface))) : 0;
}

} // namespace wayland
} // namespace desktop
} // namespace nembra
