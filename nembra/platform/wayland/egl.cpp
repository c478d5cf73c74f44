// Pixel formats, GL contexts and swaps on EGL, with desktop GL's compatibility profile (display lists,
// glBegin and the rest of fixed-function GL, as GLX gives them).
//
// A pixel format number is the 1-based index of an EGL config in the display's config list; the
// formats a window can take are the configs that render desktop GL into windows.
#include "nembra/platform/wayland/wayland.h"
#include "nembra/platform/linux/pixelformat.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#ifndef EGL_PRESENT_OPAQUE_EXT
#define EGL_PRESENT_OPAQUE_EXT 0x31DF
#endif

namespace nembra {
inline namespace desktop {
namespace wayland {
namespace {

struct ConfigInfo : pixelformat::Traits {
    int format = 0;
    EGLConfig config = nullptr;
};

bool Ready() {
    Connection* c = &C();
    if (c->eglReady)
        return c->egl != EGL_NO_DISPLAY;
    c->eglReady = true;
    c->egl = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(c->display));
    EGLint major = 0, minor = 0;
    if (c->egl == EGL_NO_DISPLAY || !eglInitialize(c->egl, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
        c->egl = EGL_NO_DISPLAY;
        return false;
    }
    return true;
}

EGLint Attribute(EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(C().egl, config, attribute, &value);
    return value;
}

// The configs that draw desktop GL into windows; EGL window surfaces always have a back buffer.
std::vector<ConfigInfo> WindowFormats() {
    std::vector<ConfigInfo> result;
    if (!Ready())
        return result;
    EGLint count = 0;
    eglGetConfigs(C().egl, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglGetConfigs(C().egl, configs.data(), count, &count);
    for (EGLint i = 0; i < count; ++i) {
        const EGLConfig config = configs[static_cast<std::size_t>(i)];
        if (!(Attribute(config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) ||
            !(Attribute(config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) ||
            Attribute(config, EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER)
            continue;
        ConfigInfo c;
        c.format = i + 1;
        c.config = config;
        c.red = Attribute(config, EGL_RED_SIZE);
        c.green = Attribute(config, EGL_GREEN_SIZE);
        c.blue = Attribute(config, EGL_BLUE_SIZE);
        c.alpha = Attribute(config, EGL_ALPHA_SIZE);
        c.depth = Attribute(config, EGL_DEPTH_SIZE);
        c.stencil = Attribute(config, EGL_STENCIL_SIZE);
        c.samples = Attribute(config, EGL_SAMPLES);
        c.doubleBuffer = true;
        c.slow = Attribute(config, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG;
        result.push_back(c);
    }
    return result;
}

bool HasExtension(const char* name) {
    const char* list = eglQueryString(C().egl, EGL_EXTENSIONS);
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// The drawable of s.eglConfig on the window's surface. Alpha the program draws is its own business, not
// the compositor's: the window stays opaque, unless it has a window region, whose outside must turn
// clear (Swap sets the alpha for it).
bool MakeDrawable(WindowRecord* rec) {
    Surface& s = *rec->wl;
    s.eglWindow = wl_egl_window_create(s.surface, s.width, s.height);
    s.alpha = Attribute(s.eglConfig, EGL_ALPHA_SIZE) > 0;
    s.opaque = s.alpha && !rec->shape && HasExtension("EGL_EXT_present_opaque");
    const EGLint opaque[] = {EGL_PRESENT_OPAQUE_EXT, EGL_TRUE, EGL_NONE};
    s.eglSurface = eglCreateWindowSurface(C().egl, s.eglConfig, reinterpret_cast<EGLNativeWindowType>(s.eglWindow),
                                          s.opaque ? opaque : nullptr);
    if (s.eglSurface == EGL_NO_SURFACE) {
        wl_egl_window_destroy(s.eglWindow);
        s.eglWindow = nullptr;
        return false;
    }
    return true;
}

// Before a frame of a drawable with alpha goes to the compositor, its alpha is set: 1 inside the
// window region (or everywhere without one), 0 outside, whatever the program drew there (which turns
// black there: what nobody sees). The program's GL state is left as it was.
void SetAlpha(WindowRecord* rec) {
    Surface& s = *rec->wl;
    if (!s.alpha || s.opaque)
        return;
    GLboolean mask[4];
    GLfloat clear[4];
    GLint box[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    auto shape = rec->shape ? P().regions.find(rec->shape) : P().regions.end();
    if (shape == P().regions.end()) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // Outside: black with alpha 0 (the compositor takes the colours as premultiplied); inside: the
        // program's colours, alpha 1. The parts are worked out again only when the shape or the size
        // changed, not every frame.
        Surface::AlphaParts& parts = s.alphaParts;
        if (parts.shape != rec->shape || parts.width != s.width || parts.height != s.height) {
            const rgn::Region& inside = shape->second;
            parts = {
                rec->shape, s.width, s.height, inside.Rects(),
                rgn::Region::Combine(rgn::Region::FromRect({0, 0, s.width, s.height}), inside, rgn::Op::Diff).Rects()};
        }
        glEnable(GL_SCISSOR_TEST);
        auto clearPart = [&](const std::vector<rgn::Rect>& part) {
            for (const rgn::Rect& r : part) { // GL counts rows from the bottom
                glScissor(r.left, s.height - r.bottom, r.right - r.left, r.bottom - r.top);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        };
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        clearPart(parts.outside);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        clearPart(parts.inside);
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glScissor(box[0], box[1], box[2], box[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace

int ChoosePixelFormat(WindowRecord*, const PIXELFORMATDESCRIPTOR& request) {
    const std::vector<ConfigInfo> formats = WindowFormats();
    const ConfigInfo* best = nullptr;
    pixelformat::Distance bestDistance;
    for (const ConfigInfo& c : formats) {
        const pixelformat::Distance d = pixelformat::Measure(request, c);
        if (!best || d < bestDistance) {
            best = &c;
            bestDistance = d;
        }
    }
    return best ? best->format : 0;
}

bool SetPixelFormat(WindowRecord* rec, int format) {
    if (!rec->wl || !rec->wl->surface)
        return false;
    Surface& s = *rec->wl;
    for (const ConfigInfo& c : WindowFormats()) {
        if (c.format != format)
            continue;
        s.eglConfig = c.config;
        if (!MakeDrawable(rec)) {
            s.eglConfig = nullptr;
            return false;
        }
        rec->pixelFormat = format;
        return true;
    }
    return false;
}

void ReshapeDrawable(WindowRecord* rec) {
    Surface& s = *rec->wl;
    // A shaped window needs the alpha the opaque drawable throws away: it gets a new drawable (on the
    // same surface, with the same config), made current in place of the old one.
    if (s.eglSurface == EGL_NO_SURFACE || !rec->shape || !s.opaque)
        return;
    Connection* c = &C();
    const bool current = eglGetCurrentSurface(EGL_DRAW) == s.eglSurface;
    const EGLContext context = eglGetCurrentContext();
    const EGLConfig config = s.eglConfig;
    DestroyDrawable(s);
    s.eglConfig = config;
    s.opaque = false;
    if (MakeDrawable(rec) && current)
        eglMakeCurrent(c->egl, s.eglSurface, s.eglSurface, context);
}

void* CreateContext(WindowRecord* rec) {
    if (!rec->wl || !rec->wl->eglConfig || !Ready())
        return nullptr;
    // No version asked for: the highest compatibility-profile context the driver has.
    EGLContext context = eglCreateContext(C().egl, rec->wl->eglConfig, EGL_NO_CONTEXT, nullptr);
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

bool MakeCurrent(WindowRecord* rec, void* context) {
    Connection* c = &C();
    if (!context) {
        eglMakeCurrent(c->egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return true;
    }
    if (!rec || !rec->wl || rec->wl->eglSurface == EGL_NO_SURFACE)
        return false;
    if (!eglMakeCurrent(c->egl, rec->wl->eglSurface, rec->wl->eglSurface, static_cast<EGLContext>(context)))
        return false;
    // Frames as fast as the program draws them, as on X11: a swap never waits for the compositor.
    eglSwapInterval(c->egl, 0);
    return true;
}

void DeleteContext(void* context) {
    if (Ready())
        eglDestroyContext(C().egl, static_cast<EGLContext>(context));
}

bool Swap(WindowRecord* rec) {
    if (!rec->wl || rec->wl->eglSurface == EGL_NO_SURFACE)
        return false;
    // A window not shown (or hidden) may not take a buffer yet: the frame stays in the back buffer, as
    // an unmapped X window's does.
    if (!rec->wl->sub && !rec->wl->configured)
        return true;
    if (eglGetCurrentSurface(EGL_DRAW) == rec->wl->eglSurface)
        SetAlpha(rec);
    rec->wl->swapped = true;
    // A swap that failed because the compositor went away is told by the next message pump, which ends
    // the program.
    return eglSwapBuffers(C().egl, rec->wl->eglSurface);
}

void DestroyDrawable(Surface& s) {
    Connection* c = &C();
    if (s.eglSurface != EGL_NO_SURFACE) {
        // A context still current on the window keeps running without a drawable: drawing the frame in
        // progress stays harmless.
        if (eglGetCurrentSurface(EGL_DRAW) == s.eglSurface)
            eglMakeCurrent(c->egl, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
        eglDestroySurface(c->egl, s.eglSurface);
        s.eglSurface = EGL_NO_SURFACE;
    }
    if (s.eglWindow) {
        wl_egl_window_destroy(s.eglWindow);
        s.eglWindow = nullptr;
    }
}

} // namespace wayland
} // namespace desktop
} // namespace nembra
