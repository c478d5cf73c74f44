// Device contexts, pixel formats and GL rendering contexts on GLX.
//
// A pixel format number is the 1-based index of a GLX framebuffer config in the display's config list.
// The formats a window can take are the configs of its visual that render RGBA into windows.
#include "nembra/platform/x11/x11.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif
#include "nembra/platform/linux/pixelformat.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace x11 {
namespace {

// A visual of 0 marks a config that cannot render RGBA into a window. Such configs are still
// listed so that the numbering stays intact.
struct ConfigInfo : pixelformat::Traits {
    int format = 0; // 1-based index into the display's configs
    GLXFBConfig config = nullptr;
    VisualID visual = 0;
};

// The value starts at 0, so an attribute the query does not set reads as 0.
int Attribute(Display* dpy, GLXFBConfig config, int attribute) {
    int value = 0;
    glXGetFBConfigAttrib(dpy, config, attribute, &value);
    return value;
}

// Every config of the display, described; the windowFormats filter below picks a window's.
std::vector<ConfigInfo> AllConfigs(Display* dpy) {
    std::vector<ConfigInfo> result;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(dpy, &errorBase, &eventBase))
        return result;
    int count = 0;
    // Format numbers are positions in this list. Every function that turns a number back into a
    // config therefore rebuilds the list and matches on format.
    GLXFBConfig* configs = glXGetFBConfigs(dpy, X().screen, &count);
    if (!configs)
        return result;
    for (int i = 0; i < count; ++i) {
        ConfigInfo c;
        c.format = i + 1;
        c.config = configs[i];
        const int renderType = Attribute(dpy, configs[i], GLX_RENDER_TYPE);
        const int drawableType = Attribute(dpy, configs[i], GLX_DRAWABLE_TYPE);
        c.visual = static_cast<VisualID>(Attribute(dpy, configs[i], GLX_VISUAL_ID));
        // The config is kept in the result instead of skipped, so that config i still gets format
        // i + 1.
        if (!(renderType & GLX_RGBA_BIT) || !(drawableType & GLX_WINDOW_BIT))
            c.visual = 0; // not a format for windows
        c.red = Attribute(dpy, configs[i], GLX_RED_SIZE);
        c.green = Attribute(dpy, configs[i], GLX_GREEN_SIZE);
        c.blue = Attribute(dpy, configs[i], GLX_BLUE_SIZE);
        c.alpha = Attribute(dpy, configs[i], GLX_ALPHA_SIZE);
        c.depth = Attribute(dpy, configs[i], GLX_DEPTH_SIZE);
        c.stencil = Attribute(dpy, configs[i], GLX_STENCIL_SIZE);
        c.accumRed = Attribute(dpy, configs[i], GLX_ACCUM_RED_SIZE);
        c.accumGreen = Attribute(dpy, configs[i], GLX_ACCUM_GREEN_SIZE);
        c.accumBlue = Attribute(dpy, configs[i], GLX_ACCUM_BLUE_SIZE);
        c.accumAlpha = Attribute(dpy, configs[i], GLX_ACCUM_ALPHA_SIZE);
        c.aux = Attribute(dpy, configs[i], GLX_AUX_BUFFERS);
        c.samples = Attribute(dpy, configs[i], GLX_SAMPLES);
        c.doubleBuffer = Attribute(dpy, configs[i], GLX_DOUBLEBUFFER) != 0;
        c.stereo = Attribute(dpy, configs[i], GLX_STEREO) != 0;
        c.slow = Attribute(dpy, configs[i], GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
        result.push_back(c);
    }
    XFree(configs);
    return result;
}

// This keeps only the window-capable configs whose visual is the window's own.
std::vector<ConfigInfo> WindowFormats(Display* dpy, const WindowRecord* rec) {
    std::vector<ConfigInfo> all = AllConfigs(dpy);
    const VisualID visual = XVisualIDFromVisual(rec->x->visual);
    std::vector<ConfigInfo> result;
    for (const ConfigInfo& c : all)
        if (c.visual && c.visual == visual)
            result.push_back(c);
    return result;
}

// The result is null for a device context without a window (GetDC(0)), for an unknown handle, and
// for a window that is gone.
WindowRecord* WindowOfDc(HDC dc) {
    auto it = P().dcs.find(dc);
    return it == P().dcs.end() ? nullptr : FindWindow(it->second.hwnd);
}

// After unbinding, DestroyDeferredWindows runs now that no drawable is current.
void ReleaseCurrent(Platform& p) {
    glXMakeContextCurrent(X().display, 0, 0, nullptr);
    p.currentContext = 0;
    X().currentDrawableXid = 0;
    DestroyDeferredWindows();
}

} // namespace
} // namespace x11
} // namespace desktop
} // namespace nembra

namespace nembra {
inline namespace desktop {

using namespace x11;

// Each call creates a new handle, even for the same window. A null window gives a context only
// when some display is available.
HDC GetDC(HWND hwnd) {
    if (hwnd && !FindWindow(hwnd))
        return 0;
    if (!hwnd && !HaveDisplay())
        return 0;
    const HDC dc = P().newHandle();
    P().dcs[dc] = DeviceContext{hwnd};
    return dc;
}

// The window must match the one the context was taken for, otherwise nothing is released and 0 is
// returned.
int ReleaseDC(HWND hwnd, HDC dc) {
    auto it = P().dcs.find(dc);
    if (it == P().dcs.end() || it->second.hwnd != hwnd)
        return 0;
    P().dcs.erase(it);
    return 1;
}

// The format with the smallest distance wins. Because the comparison is strict, a tie keeps the
// earlier, lower-numbered format. The result is 0 when the window has no usable formats.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
    WindowRecord* rec = WindowOfDc(dc);
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl())
        return rec && request && rec->wl ? wayland::ChoosePixelFormat(rec, *request) : 0;
#endif
    Display* dpy = X().display;
    if (!rec || !dpy || !request)
        return 0;
    const std::vector<ConfigInfo> formats = WindowFormats(dpy, rec);
    const ConfigInfo* best = nullptr;
    pixelformat::Distance bestDistance;
    for (const ConfigInfo& c : formats) {
        const pixelformat::Distance d = pixelformat::Measure(*request, c);
        if (!best || d < bestDistance) {
            best = &c;
            bestDistance = d;
        }
    }
    return best ? best->format : 0;
}

// Setting the same format again reports success and setting a different one fails. This check
// comes before the backend split, so it holds for Wayland too.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    WindowRecord* rec = WindowOfDc(dc);
    Display* dpy = X().display;
    if (!rec || format <= 0)
        return 0;
    if (rec->pixelFormat)
        return rec->pixelFormat == format; // a window's format is set once
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl())
        return wayland::SetPixelFormat(rec, format);
#endif
    if (!dpy)
        return 0;
    for (const ConfigInfo& c : WindowFormats(dpy, rec)) {
        if (c.format != format)
            continue;
        // The trap turns a failing glXCreateWindow into a return of 0 instead of a printed X
        // error.
        ErrorTrap trap;
        const GLXWindow glxWindow = glXCreateWindow(dpy, c.config, rec->x->xid, nullptr);
        if (trap.sync() != 0 || !glxWindow)
            return 0;
        rec->pixelFormat = format;
        rec->x->fbconfig = c.config;
        rec->x->glxWindow = glxWindow;
        return 1;
    }
    return 0;
}

// SetPixelFormat must have succeeded first, since the context is made from the window's chosen
// config. The final argument asks for direct rendering, with no shared context.
HGLRC wglCreateContext(HDC dc) {
    WindowRecord* rec = WindowOfDc(dc);
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl()) {
        void* context = rec ? wayland::CreateContext(rec) : nullptr;
        if (!context)
            return 0;
        const HGLRC rc = P().newHandle();
        P().glContexts[rc] = GlContext{context};
        return rc;
    }
#endif
    Display* dpy = X().display;
    if (!rec || !dpy || !rec->x->fbconfig)
        return 0;
    ErrorTrap trap;
    GLXContext context = glXCreateNewContext(dpy, rec->x->fbconfig, GLX_RGBA_TYPE, nullptr, 1);
    if (trap.sync() != 0 || !context)
        return 0;
    const HGLRC rc = P().newHandle();
    P().glContexts[rc] = GlContext{context};
    return rc;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
    Platform& p = P();
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl()) {
        auto it = p.glContexts.find(rc);
        if (rc && it == p.glContexts.end())
            return 0;
        if (!wayland::MakeCurrent(WindowOfDc(dc), rc ? it->second.native : nullptr))
            return 0;
        p.currentContext = rc;
        return 1;
    }
#endif
    if (!X().display)
        return 0;
    // A null context unbinds whatever is current, whatever the device context says.
    if (!rc) {
        // Releasing needs no device context, so it works after the window is gone.
        ReleaseCurrent(p);
        return 1;
    }
    auto it = p.glContexts.find(rc);
    WindowRecord* rec = WindowOfDc(dc);
    if (it == p.glContexts.end() || !rec || !rec->x->glxWindow)
        return 0;
    ErrorTrap trap;
    const bool ok = glXMakeContextCurrent(X().display, rec->x->glxWindow, rec->x->glxWindow,
                                          static_cast<GLXContext>(it->second.native));
    if (trap.sync() != 0 || !ok)
        return 0;
    p.currentContext = rc;
    X().currentDrawableXid = rec->x->xid;
    // Once a new drawable is bound, DestroyDeferredWindows runs as well.
    DestroyDeferredWindows();
    return 1;
}

// A context that is still current is released first, so the GL never keeps a destroyed context
// bound.
BOOL wglDeleteContext(HGLRC rc) {
    Platform& p = P();
    auto it = p.glContexts.find(rc);
#ifdef NEMBRA_WAYLAND
    if (it != p.glContexts.end() && wayland::Wl()) {
        if (p.currentContext == rc) {
            wayland::MakeCurrent(nullptr, nullptr);
            p.currentContext = 0;
        }
        wayland::DeleteContext(it->second.native);
        p.glContexts.erase(it);
        return 1;
    }
#endif
    if (it == p.glContexts.end() || !X().display)
        return 0;
    if (p.currentContext == rc)
        ReleaseCurrent(p);
    glXDestroyContext(X().display, static_cast<GLXContext>(it->second.native));
    p.glContexts.erase(it);
    return 1;
}

HGLRC wglGetCurrentContext() { return P().currentContext; }

BOOL SwapBuffers(HDC dc) {
    WindowRecord* rec = WindowOfDc(dc);
    Display* dpy = X().display;
    // The static flag keeps this message to a single print per process.
    if (dc == 0 && !P().currentContext) {
        // No device context yet: a frame loop started before its window. Said once, not every frame.
        static bool told = false;
        if (!std::exchange(told, true))
            std::fputs("nembra: SwapBuffers: no GL window yet\n", stderr);
        return 0;
    }
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl())
        return rec && wayland::Swap(rec);
#endif
    if (!rec || !dpy || !rec->x->glxWindow)
        return 0; // the window is gone: the swap fails quietly
    glXSwapBuffers(dpy, rec->x->glxWindow);
    // A window another client destroyed during the frame is taken as gone now, before the GL's first
    // call of the next frame asks the server about it.
    XEvent destroyed;
    // Only a DestroyNotify for this window is taken from the queue, and other queued events stay
    // in their order.
    if (XCheckTypedWindowEvent(dpy, rec->x->xid, DestroyNotify, &destroyed))
        TranslateXEvent(destroyed);
    return 1;
}

} // namespace desktop
} // namespace nembra
