// The X connection, error handling, window-manager facts and the small system services.
#include "nembra/platform/x11/x11.h"
#include "nembra/platform/linux/backend.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>

#include <unistd.h>

namespace nembra {
inline namespace desktop {
namespace x11 {

// One XState per process, built on first call and shared by every X function in the program.
XState& X() {
    static XState state;
    return state;
}

namespace {

// While an ErrorTrap is open, only the first error code is kept and later ones are dropped. For
// example, errors BadWindow then BadMatch leave BadWindow for ErrorTrap::sync.
int HandleXError(Display* dpy, XErrorEvent* error) {
    if (X().trapDepth > 0) {
        if (X().trappedError == 0)
            X().trappedError = error->error_code;
        return 0;
    }
    // An untrapped error is a failed request, not a reason to end the program.
    char text[256] = {};
    XGetErrorText(dpy, error->error_code, text, sizeof text);
    std::fprintf(stderr, "nembra: X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
                 error->minor_code, error->resourceid);
    return 0;
}

// Xlib calls this when the connection breaks. No further X call can work, so the process ends. The
// explicit flush is needed because _Exit skips stdio flushing and static destructors.
[[noreturn]] int HandleIoError(Display*) {
    std::fputs("nembra: the connection to the X server was lost\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// All names are interned in one XInternAtoms round trip. False for only_if_exists makes the server
// create atoms it does not have yet. Each table row ties a destination field to its name, so a new
// atom needs only a new row.
void InternAtoms(Display* dpy, Atoms& a) {
    struct Entry {
        Atom* atom;
        const char* name;
    } entries[] = {
        {&a.WM_PROTOCOLS, "WM_PROTOCOLS"},
        {&a.WM_DELETE_WINDOW, "WM_DELETE_WINDOW"},
        {&a.UTF8_STRING, "UTF8_STRING"},
        {&a.NET_WM_NAME, "_NET_WM_NAME"},
        {&a.NET_WM_ICON_NAME, "_NET_WM_ICON_NAME"},
        {&a.NET_WM_ICON, "_NET_WM_ICON"},
        {&a.NET_WM_PID, "_NET_WM_PID"},
        {&a.NET_WM_STATE, "_NET_WM_STATE"},
        {&a.NET_WM_STATE_FULLSCREEN, "_NET_WM_STATE_FULLSCREEN"},
        {&a.NET_FRAME_EXTENTS, "_NET_FRAME_EXTENTS"},
        {&a.NET_REQUEST_FRAME_EXTENTS, "_NET_REQUEST_FRAME_EXTENTS"},
        {&a.NET_SUPPORTING_WM_CHECK, "_NET_SUPPORTING_WM_CHECK"},
        {&a.NET_SUPPORTED, "_NET_SUPPORTED"},
        {&a.NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW"},
        {&a.NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE"},
        {&a.NET_WM_WINDOW_TYPE_DIALOG, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {&a.MOTIF_WM_HINTS, "_MOTIF_WM_HINTS"},
    };
    constexpr int count = sizeof entries / sizeof entries[0];
    char* names[count];
    Atom atoms[count];
    for (int i = 0; i < count; ++i)
        names[i] = const_cast<char*>(entries[i].name);
    XInternAtoms(dpy, names, count, XFalse, atoms);
    for (int i = 0; i < count; ++i)
        *entries[i].atom = atoms[i];
}

// Top-level windows are created with a visual that GLX can render to, so that a pixel format can be
// set on any of them later: the default visual when it has a double-buffered RGBA config with depth,
// otherwise the visual of the first such config.
void ChooseGlVisual() {
    // The defaults are set first, so every early return below still leaves a visual and depth for
    // window creation.
    X().glVisual = DefaultVisual(X().display, X().screen);
    X().glDepth = DefaultDepth(X().display, X().screen);
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(X().display, &errorBase, &eventBase))
        return;
    // These are zero-terminated attribute/value pairs: windows, RGBA, double-buffered, and at
    // least one depth bit.
    const int attributes[] = {GLX_X_RENDERABLE,
                              1,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              1,
                              GLX_DEPTH_SIZE,
                              1,
                              0};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(X().display, X().screen, attributes, &count);
    if (!configs)
        return;
    const VisualID defaultId = XVisualIDFromVisual(X().glVisual);
    Visual* fallback = nullptr;
    int fallbackDepth = 0;
    bool defaultOk = false;
    // The loop stops once the default visual is found. Until then, the first non-default config of
    // depth 24 or more is kept as the fallback. For example, if config 0 is depth 32 and not
    // default and config 1 is the default, config 0 is recorded but the default wins.
    for (int i = 0; i < count && !defaultOk; ++i) {
        XVisualInfo* info = glXGetVisualFromFBConfig(X().display, configs[i]);
        if (!info)
            continue;
        if (info->visualid == defaultId) {
            defaultOk = true;
        } else if (!fallback && info->depth >= 24) {
            fallback = info->visual; // owned by the display, valid after XFree(info)
            fallbackDepth = info->depth;
        }
        XFree(info);
    }
    // When no config matches the default visual, the fallback is used. If there is no fallback
    // either, the default visual stays.
    if (!defaultOk && fallback) {
        X().glVisual = fallback;
        X().glDepth = fallbackDepth;
    }
    XFree(configs);
}

} // namespace

// The display is opened lazily and attempted only once. After a failure, displayTried makes every
// later call return null at once instead of calling XOpenDisplay again.
Display* Dpy() {
    if (X().display || X().displayTried)
        return X().display;
    X().displayTried = true;
    if (ChosenBackend() != Backend::X11)
        return nullptr; // Wayland, or a forced backend that failed and said why
    X().display = XOpenDisplay(nullptr);
    if (!X().display)
        return nullptr;
    // The handlers go in before any other request, so errors from the setup below already pass
    // through the trap logic.
    XSetErrorHandler(HandleXError);
    XSetIOErrorHandler(HandleIoError);
    X().screen = DefaultScreen(X().display);
    X().root = RootWindow(X().display, X().screen);
    X().context = XUniqueContext();
    InternAtoms(X().display, X().atom);
    int supported = 0;
    // The server reports through supported whether it granted detectable auto-repeat. When it did
    // not, key-release handling has to recognise repeats by peeking at the next event.
    XkbSetDetectableAutoRepeat(X().display, XTrue, &supported);
    X().detectableAutoRepeat = supported != 0;
    // This comes last because it needs the display, screen and root set above.
    ChooseGlVisual();
    return X().display;
}

// The report is printed at most once per process, whichever backend was chosen.
void ReportNoDisplay() {
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    if (ChosenBackend() != Backend::X11)
        return; // said when the backend was chosen
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        std::fputs("nembra: cannot open the X display: DISPLAY is not set\n", stderr);
    else
        std::fprintf(stderr, "nembra: cannot open the X display \"%s\"\n", name);
}

// Traps nest through trapDepth. Only the outermost one syncs away older errors and clears the
// code, so inner traps see the first error since the outer one opened.
ErrorTrap::ErrorTrap() {
    if (X().display && X().trapDepth == 0) {
        XSync(X().display, XFalse); // earlier errors belong to earlier requests
        X().trappedError = 0;
    }
    ++X().trapDepth;
}

// The sync delivers errors from requests made inside the trap while it is still open. Closing the
// last trap clears the code so a stale error cannot leak into the next trap.
ErrorTrap::~ErrorTrap() {
    if (X().display)
        XSync(X().display, XFalse);
    if (--X().trapDepth == 0)
        X().trappedError = 0;
}

// The result is the first error code since the outermost trap opened, or 0 when the requests since
// then succeeded.
int ErrorTrap::sync() {
    if (X().display)
        XSync(X().display, XFalse);
    return X().trappedError;
}

bool WmSupports(Atom hint) {
    Display* dpy = Dpy();
    if (!dpy)
        return false;
    // This reads one 32-bit window-typed item and gives 0 on any failure, wrong type or wrong
    // count. The trap catches a window that no longer exists.
    auto readWindow = [&](::Window w, Atom property) -> ::Window {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window result = 0;
        ErrorTrap trap;
        if (XGetWindowProperty(dpy, w, property, 0, 1, XFalse, XA_WINDOW, &type, &format, &count, &after, &data) ==
                XSuccess &&
            data && count == 1 && format == 32)
            result = *reinterpret_cast<::Window*>(data);
        if (data)
            XFree(data);
        return result;
    };
    // The check window must point at itself, or the window manager that set it is gone.
    ::Window check = readWindow(X().root, X().atom.NET_SUPPORTING_WM_CHECK);
    if (!check || readWindow(check, X().atom.NET_SUPPORTING_WM_CHECK) != check)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // At most 4096 atoms of the supported list are read, and the hint is compared against each
    // one.
    if (XGetWindowProperty(dpy, X().root, X().atom.NET_SUPPORTED, 0, 4096, XFalse, XA_ATOM, &type, &format, &count,
                           &after, &data) == XSuccess &&
        data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == hint;
    }
    if (data)
        XFree(data);
    return found;
}

// The window's map state is polled about every millisecond. The result is true once it is
// viewable, and false on timeout or when the window's attributes cannot be read.
bool WaitViewable(::Window xid, int timeoutMs) {
    Display* dpy = Dpy();
    if (!dpy)
        return false;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        XWindowAttributes attributes{};
        {
            ErrorTrap trap;
            if (!XGetWindowAttributes(dpy, xid, &attributes))
                return false;
        }
        if (attributes.map_state == IsViewable)
            return true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // A negative nanosecond difference is offset by the seconds term. For example, start 1.9 s
        // and now 2.1 s give 1000 − 800 = 200 ms.
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= timeoutMs)
            return false;
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace x11
} // namespace desktop
} // namespace nembra

namespace nembra {
inline namespace desktop {

using namespace x11;

// An open Wayland connection takes precedence over trying X.
bool HaveDisplay() {
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl())
        return true;
#endif
    return Dpy() != nullptr;
}

// These are milliseconds on the monotonic clock, cut to 32 bits, so the value wraps after 2^32 ms.
DWORD GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// Only screen width and height are answered, and every other index gives 0.
int GetSystemMetrics(int index) {
#ifdef NEMBRA_WAYLAND
    if (wayland::Connection* c = wayland::Wl())
        return index == SM_CXSCREEN ? c->outputWidth : index == SM_CYSCREEN ? c->outputHeight : 0;
#endif
    Display* dpy = Dpy();
    if (!dpy)
        return 0;
    switch (index) {
    case SM_CXSCREEN: return DisplayWidth(dpy, X().screen);
    case SM_CYSCREEN: return DisplayHeight(dpy, X().screen);
    default: return 0;
    }
}

// A fixed non-zero handle is returned for any module name.
HINSTANCE GetModuleHandleA(const char*) { return 1; }

} // namespace desktop
} // namespace nembra
