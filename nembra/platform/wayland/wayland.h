// Internal to the desktop stand-in: the Wayland presenter of the desktop model (linux/model.h). It gives
// the model's windows surfaces, input and GL, as the X11 presenter does with X windows and GLX.
#pragma once

#include "nembra/platform/x11/x11.h"

#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include "pointer-constraints-unstable-v1.h"
#include "relative-pointer-unstable-v1.h"
#include "xdg-decoration-unstable-v1.h"
#include "xdg-shell.h"

#include <chrono>
#include <string>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace wayland {

using namespace x11;

// What a window is on the compositor: a top-level window's surface with the shell roles it has while
// shown, or a child window's surface placed on its parent's as a subsurface; the GL drawable made for
// it by SetPixelFormat; and, for a window the program draws into with GDI, its pixels.
struct Surface {
    wl_surface* surface = nullptr;
    xdg_surface* shell = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    wl_subsurface* sub = nullptr; // a child window's
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    EGLConfig eglConfig = nullptr;
    bool swapped = false;        // GL has shown a frame: the picture below is no longer shown
    bool alpha = false;          // the drawable's config has alpha
    bool opaque = false;         // the compositor is told to ignore it (EGL_EXT_present_opaque)
    wl_buffer* buffer = nullptr; // the pixels as last shown, until GL draws the window
    // What the window shows until GL draws it: premultiplied ARGB, top row first, width x height. The
    // class background fills it, BitBlt and the controls draw into it; a window of the null brush starts
    // clear, showing what lies below.
    std::vector<std::uint32_t> pixels;
    // A GL window's region split for its swaps: the rectangles inside and outside it, for the shape
    // and the size they were worked out for.
    struct AlphaParts {
        HRGN shape = 0;
        int width = 0, height = 0;
        std::vector<rgn::Rect> inside, outside;
    } alphaParts;
    int lastWidth = 0;         // the width `pixels` was laid out for
    int x = 0, y = 0;          // a child window's place in its parent's client area
    int width = 1, height = 1; // client size
    bool configured = false;   // the compositor has sent its first configure (a child needs none)
    bool fullscreen = false;
};

struct Seat {
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    HWND keyboardFocus = 0;
    HWND pointerFocus = 0;
    std::uint32_t pointerSerial = 0; // of the last enter, for the cursor image
    double x = 0, y = 0;             // pointer, in the focused surface's coordinates
    WPARAM buttons = 0;              // MK_ flags of the buttons held
    // Free look: while the pointer is locked the program's warps move this position and relative
    // motion moves it on; the lock ends with a position hint once the program stops warping.
    zwp_locked_pointer_v1* locked = nullptr;
    zwp_relative_pointer_v1* relative = nullptr;
    bool warped = false; // SetCursorPos since the last move the program took
    // Key repeat, which Wayland leaves to the client: the compositor's rate (keys a second; 0 for none)
    // and delay, and the key held, with when it repeats next.
    int repeatRate = 25, repeatDelay = 600;
    std::uint32_t repeatKey = 0; // evdev code; 0 for none
    std::chrono::steady_clock::time_point nextRepeat;
};

struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    zwp_pointer_constraints_v1* constraints = nullptr;
    zwp_relative_pointer_manager_v1* relativePointers = nullptr;
    wl_output* output = nullptr;
    int outputWidth = 0, outputHeight = 0; // the current mode of the first output
    Seat seat;
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    wl_buffer* cursorBuffer = nullptr;               // a file cursor's picture, while it is shown
    HCURSOR cursorShown = 0;                         // the cursor under the pointer
    std::size_t cursorStep = 0;                      // of its animation
    std::chrono::steady_clock::time_point cursorDue; // of the animation's next step; zero: none
    EGLDisplay egl = EGL_NO_DISPLAY;
    bool eglReady = false;
};

// The connection, or nullptr when the Wayland backend is not the one in use: what the rest of the
// stand-in asks before it takes the Wayland path.
Connection* Wl();
// The connection itself, for the backend's own code (which runs only once it is connected).
Connection& C();

// Connects to the compositor WAYLAND_DISPLAY names; on failure says why in `why` and returns false.
bool Connect(std::string& why);

// Takes every pending Wayland event and turns it into queued messages; with `block`, waits until at
// least one event came first. A lost connection ends the program, as a lost X server does.
void Pump(bool block);

// The window a surface of ours stands for (its handle is the surface's user data); 0 for another.
HWND HandleOf(wl_surface* surface);

// Native side of the window services (window.cpp).
void CreateToplevel(WindowRecord* rec, int width, int height);
// A child window: a subsurface of its parent's surface, shown when the window is.
void CreateChild(WindowRecord* rec, WindowRecord* parent, int x, int y, int width, int height);
void DestroyToplevel(WindowRecord* rec); // either kind
void Show(WindowRecord* rec);
void Hide(WindowRecord* rec);
void SetTitle(WindowRecord* rec);
void Resize(WindowRecord* rec, int width, int height);
// A child window to a new place in its parent and a new size (it hears WM_SIZE when the size changed).
void MoveChild(WindowRecord* rec, int x, int y, int width, int height);
// Where the window's client area starts on the screen: its own place plus its ancestors' (a top-level
// window stands at the origin, see window.cpp).
POINT OriginOf(const WindowRecord* rec);
// Writes width x height XRGB pixels (rows `stride` pixels apart) at x, y of the window's picture and
// shows the result; parts outside the window are left out.
void PutPixels(WindowRecord* rec, int x, int y, int width, int height, const std::uint32_t* xrgb, int stride);
// The window region changed: the input region follows it, and what lies outside it turns clear.
void ApplyShape(WindowRecord* rec);
// The compositor (re)sized the window; the GL drawable follows and the window hears WM_SIZE.
void Configured(WindowRecord* rec, int width, int height);

// Input (input.cpp).
void BindSeat(wl_seat* seat);
void ReleaseSeat();
bool WarpPointer(int x, int y);
POINT PointerPosition(); // on the screen (see window.cpp)
void ApplyCursor();
void ShowCursorStep(); // the shown cursor's current step under the pointer
// Milliseconds until an animated cursor's next step (0: now), -1 for none; and the step, when due.
int CursorStepDue();
void StepCursor();
int CursorSize();             // the cursor theme's size in pixels (XCURSOR_SIZE, else 24)
void ForgetWindow(HWND hwnd); // the window is going: no focus, lock or capture refers to it any more
// Milliseconds until the held key repeats next (0: now), -1 when no key repeats.
int RepeatDue();
// Posts the held key's repeats that are due.
void RepeatKey();

// GL on EGL (egl.cpp).
int ChoosePixelFormat(WindowRecord* rec, const PIXELFORMATDESCRIPTOR& request);
bool SetPixelFormat(WindowRecord* rec, int format);
void* CreateContext(WindowRecord* rec);
bool MakeCurrent(WindowRecord* rec, void* context);
void DeleteContext(void* context);
bool Swap(WindowRecord* rec);
void DestroyDrawable(Surface& s);
// The window region changed: a GL window that had no use for its alpha before gets a drawable that keeps it.
void ReshapeDrawable(WindowRecord* rec);

// A wl_shm buffer of width x height pixels (top row first) holding `pixels`: XRGB, or premultiplied
// ARGB with `alpha`.
wl_buffer* MakeBuffer(int width, int height, const std::uint32_t* pixels, bool alpha = false);

int RunMessageBox(HWND owner, const char* text, const char* caption, UINT type);

} // namespace wayland
} // namespace desktop
} // namespace nembra
