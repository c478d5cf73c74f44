// Internal to the desktop stand-in: the X11 presenter of the desktop model (linux/model.h), its state
// and its services. Nothing outside nembra/platform/ includes this header.
#pragma once

#include "nembra/platform/linux/model.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace x11 {

using namespace model;

// Xlib's True, False, None and Success are macros; these names read better beside the desktop API's.
inline constexpr int XTrue = 1;
inline constexpr int XFalse = 0;
inline constexpr unsigned long XNone = 0L;
inline constexpr int XSuccess = 0;

// What a window is on the X server: its X window, the visual and depth it was made with, and the GL
// drawable made for it by SetPixelFormat.
struct XWindow {
    ::Window xid = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0; // created for a non-default visual, freed with the window
    GLXFBConfig fbconfig = nullptr;
    GLXWindow glxWindow = 0;
};

// An X window whose destruction waits until no GL context is current on it any more.
struct DeferredWindow {
    ::Window xid = 0;
    GLXWindow glxWindow = 0;
    Colormap colormap = 0;
};

struct Atoms {
    Atom WM_PROTOCOLS, WM_DELETE_WINDOW, UTF8_STRING, NET_WM_NAME, NET_WM_ICON_NAME, NET_WM_ICON, NET_WM_PID,
        NET_WM_STATE, NET_WM_STATE_FULLSCREEN, NET_FRAME_EXTENTS, NET_REQUEST_FRAME_EXTENTS, NET_SUPPORTING_WM_CHECK,
        NET_SUPPORTED, NET_ACTIVE_WINDOW, NET_WM_WINDOW_TYPE, NET_WM_WINDOW_TYPE_DIALOG, MOTIF_WM_HINTS;
};

// All mutable state of the X11 presenter.
struct XState {
    Display* display = nullptr;
    bool displayTried = false;
    int screen = 0;
    ::Window root = 0;
    XContext context = 0; // X window -> WindowRecord*
    Atoms atom{};
    bool detectableAutoRepeat = false;
    Visual* glVisual = nullptr; // visual for top-level windows: one that GLX can render to
    int glDepth = 0;
    ::Window currentDrawableXid = 0; // X window the current context draws to
    std::vector<DeferredWindow> deferred;
    std::unordered_map<HCURSOR, Cursor> cursors;
    int shapeExtension = -1; // X Shape extension: -1 not asked yet, 0 absent, 1 present

    // X error trap (see ErrorTrap).
    int trapDepth = 0;
    int trappedError = 0;
};

XState& X();

// The display, opened on first use; nullptr when none can be opened (then every call that needs it
// fails the way the desktop API fails).
Display* Dpy();
// Says once on standard error why there is no display, for the calls that cannot do without one.
void ReportNoDisplay();

// Traps X protocol errors for its lifetime: errors are recorded, not printed. sync() flushes the
// requests made so far and returns the first error code seen (0 for none).
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    int sync();
};

WindowRecord* FindWindowByXid(::Window xid);

// What a window manager reads of a top-level window: the title (WM_NAME, _NET_WM_NAME and the icon
// names), WM_CLASS (program name, resClass), WM_HINTS, the WM_DELETE_WINDOW protocol, _NET_WM_PID and
// the decorations that the desktop style asks for (_MOTIF_WM_HINTS).
void SetTopLevelProperties(Display* dpy, ::Window xid, const std::string& titleLatin1, const char* resClass,
                           DWORD style);

// Window-manager facts, read from the root window (_NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED).
bool WmSupports(Atom hint);

// Takes every pending X event and turns it into queued messages (events.cpp).
void PumpXEvents();
// Handles one X event for the stand-in; the message box's own loop hands other windows' events here.
void TranslateXEvent(XEvent& event);

// A colour as a pixel value of the given window's visual and colormap.
unsigned long PixelOf(WindowRecord* rec, std::uint32_t rgb);

// Applies the class icon to a top-level X window (_NET_WM_ICON).
void ApplyIcon(::Window xid, HICON icon);

// Called by wglMakeCurrent and wglDeleteContext when no context is current on a deferred window any more.
void DestroyDeferredWindows();

// Writes width x height XRGB pixels (rows `stride` pixels apart) at x, y of the window, in its visual;
// parts outside the window are left out (dc.cpp).
bool PutPixels(WindowRecord* rec, int x, int y, int width, int height, const std::uint32_t* xrgb, int stride);
// The same into an X window of the stand-in's own (the message box), of the given visual and depth.
bool PutWindowPixels(::Window xid, Visual* visual, int depth, WindowRecord* rec, int x, int y, int width, int height,
                     const std::uint32_t* xrgb, int stride);

// Runs the modal message box on an open display (msgbox.cpp). Texts are Latin-1 and not null; owner may be 0.
int RunMessageBox(Display* dpy, HWND owner, const char* text, const char* caption, UINT type);

// The window manager has reported (new) frame extents for a captioned top-level window: its client
// area is cut again so the outer rectangle stays the one asked for, and it hears WM_SIZE if that
// changed the client size.
void FitToFrame(WindowRecord* rec);

// Waits (bounded) until a mapped window is viewable; false if it did not become viewable in time.
bool WaitViewable(::Window xid, int timeoutMs);

} // namespace x11
} // namespace desktop
} // namespace nembra

// The stand-in's services under the short name the library's code uses.
namespace win = nembra::desktop;
