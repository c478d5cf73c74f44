// Top-level windows as xdg-shell toplevels, child windows as subsurfaces of their parents.
//
// A Wayland client cannot place its own window: the compositor does, so a window's screen position is
// taken as (0, 0) and its client coordinates are its screen coordinates. A captioned window asks for a
// server-side frame (xdg-decoration); a window without a caption that covers the output goes full
// screen, as on X11.
#include "nembra/platform/wayland/wayland.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace wayland {
namespace {

void OnShellConfigure(void* data, xdg_surface* shell, std::uint32_t serial) {
    xdg_surface_ack_configure(shell, serial);
    static_cast<Surface*>(data)->configured = true;
}
const xdg_surface_listener kShellSurfaceListener = {OnShellConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    // 0 x 0 leaves the size to the window; anything else is the size the compositor gives it (full
    // screen, or a tile).
    auto* s = static_cast<Surface*>(data);
    if (width <= 0 || height <= 0)
        return;
    if (WindowRecord* rec = FindWindow(HandleOf(s->surface)))
        Configured(rec, width, height);
}

void OnToplevelClose(void* data, xdg_toplevel*) {
    // The close box: a request, handled like the system menu's Close (as WM_DELETE_WINDOW on X11).
    auto* s = static_cast<Surface*>(data);
    Post(InputMessage(HandleOf(s->surface), WM_SYSCOMMAND, SC_CLOSE, 0, P().lastPointer));
}
void OnBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, OnBounds, OnCapabilities};

// The colour a window's picture starts with: its class background, opaque; a child window of the null
// brush (or none) starts clear, a top-level one black.
std::uint32_t Background(const WindowRecord* rec) {
    bool known = false;
    const std::uint32_t rgb = BrushColor(rec->cls->info.hbrBackground, &known);
    if (known)
        return 0xFF000000u | rgb;
    return (rec->style & WS_CHILD) ? 0u : 0xFF000000u;
}

// The picture follows the window's size: what was drawn stays where it was, the rest is background.
void FitPixels(WindowRecord* rec) {
    Surface& s = *rec->wl;
    const std::size_t size = static_cast<std::size_t>(s.width) * s.height;
    if (s.pixels.size() == size && !s.pixels.empty())
        return;
    std::vector<std::uint32_t> pixels(size, Background(rec));
    if (!s.pixels.empty() && s.lastWidth > 0) {
        const int rows = std::min(s.height, static_cast<int>(s.pixels.size() / s.lastWidth));
        const int columns = std::min(s.width, s.lastWidth);
        for (int y = 0; y < rows; ++y)
            std::copy_n(s.pixels.begin() + static_cast<std::ptrdiff_t>(y) * s.lastWidth, columns,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * s.width);
    }
    s.pixels = std::move(pixels);
    s.lastWidth = s.width;
}

// Shows the window's picture, cut to its window region, unless GL has drawn the window (until its
// first frame a GL window shows its class background, as on X11), it is hidden, or (a top-level
// window) the compositor has not configured it yet.
void Present(WindowRecord* rec) {
    Surface& s = *rec->wl;
    if (s.swapped || !(rec->style & WS_VISIBLE) || (!s.sub && !s.configured))
        return;
    std::vector<std::uint32_t> shown;
    try {
        FitPixels(rec);
        shown = s.pixels;
    } catch (const std::bad_alloc&) {
        return; // a picture larger than memory holds: the window shows none
    }
    auto shape = rec->shape ? P().regions.find(rec->shape) : P().regions.end();
    if (shape != P().regions.end()) {
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (!shape->second.Contains(x, y))
                    shown[static_cast<std::size_t>(y) * s.width + x] = 0;
    }
    wl_buffer* buffer = MakeBuffer(s.width, s.height, shown.data(), true);
    if (!buffer)
        return;
    wl_surface_attach(s.surface, buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, s.width, s.height);
    wl_surface_commit(s.surface);
    if (s.buffer)
        wl_buffer_destroy(s.buffer);
    s.buffer = buffer;
    wl_display_flush(C().display);
}

// A new client size: the GL drawable follows it, or the picture is shown at it.
void SetSize(WindowRecord* rec, int width, int height) {
    Surface& s = *rec->wl;
    s.width = width;
    s.height = height;
    if (s.eglWindow)
        wl_egl_window_resize(s.eglWindow, width, height, 0, 0);
    else
        Present(rec);
}

// A child's place is part of its parent's state: it takes effect with the parent's next commit.
void CommitParent(WindowRecord* rec) {
    if (WindowRecord* parent = FindWindow(rec->parent); parent && parent->wl && parent->wl->surface)
        wl_surface_commit(parent->wl->surface);
}

} // namespace

wl_buffer* MakeBuffer(int width, int height, const std::uint32_t* pixels, bool alpha) {
    Connection* c = &C();
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);
    const int fd = memfd_create("nembra-buffer", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::memcpy(data, pixels, size);
    munmap(data, size);
    wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride),
                                                  alpha ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    // The compositor keeps reading a buffer until it lets go; ours are replaced, never written again.
    static const wl_buffer_listener kRelease = {[](void*, wl_buffer*) {}};
    wl_buffer_add_listener(buffer, &kRelease, nullptr);
    return buffer;
}

void CreateToplevel(WindowRecord* rec, int width, int height) {
    auto s = std::make_shared<Surface>();
    s->width = width;
    s->height = height;
    s->surface = wl_compositor_create_surface(C().compositor);
    wl_surface_set_user_data(s->surface, reinterpret_cast<void*>(static_cast<std::uintptr_t>(rec->handle)));
    rec->wl = s;
}

void CreateChild(WindowRecord* rec, WindowRecord* parent, int x, int y, int width, int height) {
    CreateToplevel(rec, width, height);
    Surface& s = *rec->wl;
    s.x = x;
    s.y = y;
    // Desynchronized: the child shows what it draws at once, whatever its parent (a GL window drawing
    // its frames) does meanwhile.
    s.sub = wl_subcompositor_get_subsurface(C().subcompositor, s.surface, parent->wl->surface);
    wl_subsurface_set_position(s.sub, x, y);
    wl_subsurface_set_desync(s.sub);
    CommitParent(rec);
}

POINT OriginOf(const WindowRecord* rec) {
    POINT origin{0, 0};
    for (int depth = 0; rec && rec->wl && rec->wl->sub && depth < 64; ++depth) {
        origin.x += rec->wl->x;
        origin.y += rec->wl->y;
        rec = FindWindow(rec->parent);
    }
    return origin;
}

void PutPixels(WindowRecord* rec, int x, int y, int width, int height, const std::uint32_t* xrgb, int stride) {
    Surface& s = *rec->wl;
    try {
        FitPixels(rec);
    } catch (const std::bad_alloc&) {
        return;
    }
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(s.width, x + width), bottom = std::min(s.height, y + height);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            s.pixels[static_cast<std::size_t>(row) * s.width + column] =
                0xFF000000u | xrgb[static_cast<std::size_t>(row - y) * stride + (column - x)];
    Present(rec);
}

void ApplyShape(WindowRecord* rec) {
    Surface& s = *rec->wl;
    auto shape = rec->shape ? P().regions.find(rec->shape) : P().regions.end();
    if (shape != P().regions.end()) {
        wl_region* input = wl_compositor_create_region(C().compositor);
        for (const rgn::Rect& r : shape->second.Rects())
            wl_region_add(input, r.left, r.top, r.right - r.left, r.bottom - r.top);
        wl_surface_set_input_region(s.surface, input);
        wl_region_destroy(input);
    } else {
        wl_surface_set_input_region(s.surface, nullptr); // all of it
    }
    // A GL window takes the input region and its new alpha with its next frame; a drawn one shows its
    // new shape now.
    ReshapeDrawable(rec);
    Present(rec);
}

namespace {

// The window's shell roles, made when it is shown. A hidden window drops them (as GLFW does): an
// unmapped toplevel would have to start its configure sequence over, and compositors differ on what
// they still send it.
void MakeRoles(WindowRecord* rec) {
    Connection* c = &C();
    Surface& s = *rec->wl;
    s.shell = xdg_wm_base_get_xdg_surface(c->shell, s.surface);
    xdg_surface_add_listener(s.shell, &kShellSurfaceListener, &s);
    s.toplevel = xdg_surface_get_toplevel(s.shell);
    xdg_toplevel_add_listener(s.toplevel, &kToplevelListener, &s);
    // The class name, as X11 gives it in WM_CLASS (where desktops look for it too).
    xdg_toplevel_set_app_id(s.toplevel, rec->cls->name.c_str());
    SetTitle(rec);
    const bool caption = (rec->style & WS_CAPTION) == WS_CAPTION;
    if (c->decorations) {
        s.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(c->decorations, s.toplevel);
        zxdg_toplevel_decoration_v1_set_mode(s.decoration, caption ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                                                   : ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    const bool coversOutput = c->outputWidth > 0 && s.width >= c->outputWidth && s.height >= c->outputHeight;
    if (!caption && (coversOutput || s.fullscreen)) {
        s.fullscreen = true;
        xdg_toplevel_set_fullscreen(s.toplevel, nullptr);
    } else if (!(rec->style & WS_THICKFRAME)) {
        // A window without a sizing border keeps its size (as WM_NORMAL_HINTS min = max on X11).
        xdg_toplevel_set_min_size(s.toplevel, s.width, s.height);
        xdg_toplevel_set_max_size(s.toplevel, s.width, s.height);
    }
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_commit(s.surface);
}

void DropRoles(Surface& s) {
    if (s.decoration)
        zxdg_toplevel_decoration_v1_destroy(s.decoration);
    if (s.toplevel)
        xdg_toplevel_destroy(s.toplevel);
    if (s.shell)
        xdg_surface_destroy(s.shell);
    s.decoration = nullptr;
    s.toplevel = nullptr;
    s.shell = nullptr;
    s.configured = false;
}

} // namespace

void SetTitle(WindowRecord* rec) {
    if (rec->wl && rec->wl->toplevel)
        xdg_toplevel_set_title(rec->wl->toplevel, Latin1ToUtf8(rec->title.c_str()).c_str());
}

void Show(WindowRecord* rec) {
    Connection* c = &C();
    Surface& s = *rec->wl;
    if (s.sub) {
        Present(rec); // a subsurface shows once it has a buffer (and its parent shows)
        return;
    }
    if (!s.toplevel)
        MakeRoles(rec);
    // A surface may have a buffer only once its first configure is answered.
    while (!s.configured)
        if (wl_display_dispatch(c->display) < 0)
            break;
    Present(rec);
    wl_surface_commit(s.surface);
    wl_display_flush(c->display);
}

void Hide(WindowRecord* rec) {
    Surface& s = *rec->wl;
    if (!s.sub)
        DropRoles(s);
    wl_surface_attach(s.surface, nullptr, 0, 0);
    wl_surface_commit(s.surface);
    wl_display_flush(C().display);
}

void Resize(WindowRecord* rec, int width, int height) {
    Surface& s = *rec->wl;
    if (s.toplevel && !s.fullscreen && !(rec->style & WS_THICKFRAME)) {
        xdg_toplevel_set_min_size(s.toplevel, width, height);
        xdg_toplevel_set_max_size(s.toplevel, width, height);
    }
    Configured(rec, width, height);
    wl_surface_commit(s.surface);
}

void MoveChild(WindowRecord* rec, int x, int y, int width, int height) {
    Surface& s = *rec->wl;
    if (x != s.x || y != s.y) {
        s.x = x;
        s.y = y;
        wl_subsurface_set_position(s.sub, x, y);
        CommitParent(rec);
    }
    if (width != s.width || height != s.height)
        SetSize(rec, width, height);
    wl_display_flush(C().display);
    SendMessageA(rec->handle, WM_SIZE, 0, PackPoint(width, height));
}

void Configured(WindowRecord* rec, int width, int height) {
    Surface& s = *rec->wl;
    if (width == s.width && height == s.height)
        return;
    SetSize(rec, width, height);
    rec->invalid = true;
    SendMessageA(rec->handle, WM_SIZE, 0, PackPoint(width, height));
}

void DestroyToplevel(WindowRecord* rec) {
    if (!rec->wl)
        return;
    ForgetWindow(rec->handle);
    Surface& s = *rec->wl;
    DestroyDrawable(s);
    DropRoles(s);
    if (s.sub)
        wl_subsurface_destroy(s.sub);
    if (s.buffer)
        wl_buffer_destroy(s.buffer);
    wl_surface_destroy(s.surface);
    s = Surface{};
    wl_display_flush(C().display);
}

} // namespace wayland
} // namespace desktop
} // namespace nembra
