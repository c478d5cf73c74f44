// Window classes, windows and their X counterparts, painting state, properties, capture and focus.
#include "nembra/platform/x11/x11.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

#include <X11/Xatom.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace nembra {
inline namespace desktop {
namespace x11 {

namespace {

// Folds ASCII case byte by byte so that class names compare without regard to case. A null pointer
// becomes an empty key, which RegisterClassExA never stores because it refuses empty names.
std::string Lower(const char* text) {
    std::string result = text ? text : "";
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Looks a class up by its lowercased name, so "Button", "button" and "BUTTON" all find the same
// entry. Returns nullptr for a null or unknown name.
const WindowClass* FindClass(const char* name) {
    auto it = P().classes.find(Lower(name));
    return it == P().classes.end() ? nullptr : &it->second;
}

// _MOTIF_WM_HINTS: the de-facto way to ask a window manager for a given set of decorations.
struct MotifHints {
    // The five fields are in the order window managers read from the property. XChangeProperty
    // with format 32 takes an array of C longs, so long-sized fields are the right width on 64-bit
    // systems too.
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};
// Bits of the flags field, telling the window manager which of the functions and decorations
// fields to read.
constexpr unsigned long MWM_HINTS_FUNCTIONS = 1, MWM_HINTS_DECORATIONS = 2;
constexpr unsigned long MWM_FUNC_RESIZE = 2, MWM_FUNC_MOVE = 4, MWM_FUNC_MINIMIZE = 8, MWM_FUNC_MAXIMIZE = 16,
                        MWM_FUNC_CLOSE = 32;
constexpr unsigned long MWM_DECOR_BORDER = 2, MWM_DECOR_RESIZEH = 4, MWM_DECOR_TITLE = 8, MWM_DECOR_MENU = 16,
                        MWM_DECOR_MINIMIZE = 32, MWM_DECOR_MAXIMIZE = 64;

// Turns window styles into Motif hints. For example, WS_CAPTION|WS_SYSMENU|WS_MINIMIZEBOX gives
// decorations BORDER|TITLE|MENU|MINIMIZE = 2+8+16+32 = 58 and functions MOVE|CLOSE|MINIMIZE =
// 4+32+8 = 44.
void SetDecorations(Display* dpy, ::Window xid, DWORD style) {
    MotifHints hints{};
    hints.flags = MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS;
    // Moving is always offered. Each other function is added only with its matching style bit, so
    // a window without WS_THICKFRAME gets no resize function from the window manager.
    hints.functions = MWM_FUNC_MOVE;
    // Compared with == so that every bit of WS_CAPTION must be set; a style carrying only some of
    // them takes the frameless branch.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        hints.decorations = MWM_DECOR_BORDER | MWM_DECOR_TITLE;
        if (style & WS_SYSMENU) {
            hints.decorations |= MWM_DECOR_MENU;
            hints.functions |= MWM_FUNC_CLOSE;
        }
        if (style & WS_MINIMIZEBOX) {
            hints.decorations |= MWM_DECOR_MINIMIZE;
            hints.functions |= MWM_FUNC_MINIMIZE;
        }
        if (style & WS_MAXIMIZEBOX) {
            hints.decorations |= MWM_DECOR_MAXIMIZE;
            hints.functions |= MWM_FUNC_MAXIMIZE;
        }
        if (style & WS_THICKFRAME) {
            hints.decorations |= MWM_DECOR_RESIZEH;
            hints.functions |= MWM_FUNC_RESIZE;
        }
    } else {
        // A pop-up without caption (the full-screen kind) gets no frame at all.
        hints.decorations = 0;
        if (style & WS_SYSMENU)
            hints.functions |= MWM_FUNC_CLOSE;
    }
    // Five 32-bit items, one per MotifHints field. The property's type is the _MOTIF_WM_HINTS atom
    // itself.
    XChangeProperty(dpy, xid, X().atom.MOTIF_WM_HINTS, X().atom.MOTIF_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

// PPosition with USPosition asks the window manager to keep the given x and y rather than place
// the window itself. Without WS_THICKFRAME, equal minimum and maximum pin the client size: 640 x
// 480 becomes both the smallest and the largest allowed. The structure from XAllocSizeHints is
// released with XFree once the hints are set.
void SetSizeHints(Display* dpy, ::Window xid, DWORD style, int x, int y, int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | USPosition | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->win_gravity = NorthWestGravity; // the requested position is the frame's top-left corner
    if (!(style & WS_THICKFRAME)) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
    }
    XSetWMNormalHints(dpy, xid, hints);
    XFree(hints);
}

// Writes both name pairs: the ICCCM Latin-1 WM_NAME and WM_ICON_NAME, and the EWMH _NET_WM_NAME
// and _NET_WM_ICON_NAME in UTF-8. The window manager can then read whichever it supports.
void SetTitle(Display* dpy, ::Window xid, const std::string& latin1) {
    // WM_NAME is a STRING property, which ICCCM defines as Latin-1: the bytes go as they are.
    for (Atom name : {XA_WM_NAME, XA_WM_ICON_NAME})
        XChangeProperty(dpy, xid, name, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
    // Converted once and reused for both UTF-8 properties.
    const std::string utf8 = Latin1ToUtf8(latin1.c_str());
    XChangeProperty(dpy, xid, X().atom.NET_WM_NAME, X().atom.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XChangeProperty(dpy, xid, X().atom.NET_WM_ICON_NAME, X().atom.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

// Frame extents the window manager will put around a decorated window: left, right, top, bottom.
// Asked for before mapping with _NET_REQUEST_FRAME_EXTENTS; the wait is bounded because some window
// managers never answer. Two seconds: a window manager that is busy starting up (or a loaded machine)
// can take longer than half a second.
bool RequestFrameExtents(Display* dpy, ::Window xid, long extents[4]) {
    // If the window manager does not list the request as supported, the property would never be
    // set. The function then returns false at once instead of waiting two seconds.
    if (!WmSupports(X().atom.NET_REQUEST_FRAME_EXTENTS))
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = X().atom.NET_REQUEST_FRAME_EXTENTS;
    event.xclient.format = 32;
    // Sent to the root window with the substructure masks, the way EWMH client messages reach the
    // window manager; the target window is named in the event and need not be mapped.
    XSendEvent(dpy, X().root, XFalse, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    // Polls every 5 ms for at most 2000 ms, which is 400 attempts. Each XGetWindowProperty is a
    // round trip, so every pass sees what the server holds at that moment.
    for (int waited = 0; waited < 2000; waited += 5) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool got = false;
        // Only a reply of exactly four 32-bit CARDINALs counts. An absent, shorter or differently
        // typed property is treated as no answer yet, and the loop keeps waiting.
        if (XGetWindowProperty(dpy, xid, X().atom.NET_FRAME_EXTENTS, 0, 4, XFalse, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == XSuccess &&
            data && count == 4 && format == 32) {
            // For format 32, Xlib returns the items as C longs, so the data is read as long even
            // where long is 64 bits.
            const long* values = reinterpret_cast<const long*>(data);
            std::copy(values, values + 4, extents);
            got = true;
        }
        // Freed on every pass, whether or not the reply was usable, because each
        // XGetWindowProperty allocates afresh.
        if (data)
            XFree(data);
        if (got)
            return true;
        usleep(5000);
    }
    return false;
}

// Frame extents currently reported for a top-level window (all zero without a window manager).
void FrameExtents(Display* dpy, ::Window xid, long extents[4]) {
    // Zeroed first, so the caller gets 0, 0, 0, 0 whenever the property is missing or malformed,
    // or the read fails.
    std::fill(extents, extents + 4, 0L);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ErrorTrap trap;
    if (XGetWindowProperty(dpy, xid, X().atom.NET_FRAME_EXTENTS, 0, 4, XFalse, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == XSuccess &&
        data && count == 4 && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        std::copy(values, values + 4, extents);
    }
    if (data)
        XFree(data);
}

// The GLX drawable goes before the X window it is built on, then the window, then its private
// colormap. XDestroyWindow does not free the colormap, so it is freed here. A zero glxWindow or
// colormap is skipped.
void DestroyXWindow(Display* dpy, ::Window xid, GLXWindow glxWindow, Colormap colormap) {
    ErrorTrap trap;
    if (glxWindow)
        glXDestroyWindow(dpy, glxWindow);
    XDestroyWindow(dpy, xid);
    if (colormap)
        XFreeColormap(dpy, colormap);
    trap.sync();
}

// Tells the window that loses the capture, with the new holder's handle in lParam. Nothing is sent
// when no window held the capture or when the same window takes it again.
void SendCaptureChanged(HWND loser, HWND winner) {
    if (loser && loser != winner)
        SendMessageA(loser, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(winner));
}

} // namespace

// Sets what a window manager reads when the window is first mapped: names, WM_CLASS, input and
// initial-state hints, the close protocol, the process id and Motif decorations. CreateWindowExA
// calls it before the window is mapped.
void SetTopLevelProperties(Display* dpy, ::Window xid, const std::string& titleLatin1, const char* resClass,
                           DWORD style) {
    SetTitle(dpy, xid, titleLatin1);
    std::string resName = ProgramName();
    // resClass must not be null, since constructing a std::string from a null pointer is
    // undefined.
    std::string className = resClass;
    // XClassHint takes non-const char pointers, so both strings are copied into locals that stay
    // alive across XSetClassHint.
    XClassHint classHint{resName.data(), className.data()};
    XSetClassHint(dpy, xid, &classHint);
    XWMHints wmHints{};
    // The input hint set to True lets the window manager give this window the keyboard focus.
    // NormalState asks for the window to appear un-iconified when it is mapped.
    wmHints.flags = InputHint | StateHint;
    wmHints.input = XTrue;
    wmHints.initial_state = NormalState;
    XSetWMHints(dpy, xid, &wmHints);
    // With WM_DELETE_WINDOW registered, closing from the frame arrives as a client message instead
    // of the connection being killed.
    Atom protocols[] = {X().atom.WM_DELETE_WINDOW};
    XSetWMProtocols(dpy, xid, protocols, 1);
    // _NET_WM_PID is a 32-format CARDINAL, which Xlib reads from a C long; hence the long.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, xid, X().atom.NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    SetDecorations(dpy, xid, style);
}

// Maps an X window back to its record through the context that CreateWindowExA saved. Returns
// nullptr for windows that are not ours, such as frames or the root, and for windows whose context
// DestroyWindow has deleted.
WindowRecord* FindWindowByXid(::Window xid) {
    Display* dpy = X().display;
    if (!dpy || !xid)
        return nullptr;
    XPointer data = nullptr;
    if (XFindContext(dpy, xid, X().context, &data) != 0)
        return nullptr;
    return reinterpret_cast<WindowRecord*>(data);
}

// Each 8-bit channel is scaled by 257 to the 16-bit range, so 0xFF becomes 0xFFFF and 0x80 becomes
// 0x8080. XAllocColor then finds the closest cell in the colormap. If allocation fails, black is
// returned.
unsigned long PixelOf(WindowRecord* rec, std::uint32_t rgb) {
    Display* dpy = Dpy();
    XColor color{};
    color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    color.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    color.flags = DoRed | DoGreen | DoBlue;
    // A top-level window on a non-default visual has its own colormap. A pixel allocated in
    // another colormap would not stand for the same colour there.
    Colormap colormap = rec && rec->x->colormap ? rec->x->colormap : DefaultColormap(dpy, X().screen);
    if (XAllocColor(dpy, colormap, &color))
        return color.pixel;
    return BlackPixel(dpy, X().screen);
}

// Frees the windows that DestroyWindow only unmapped because a GL context was still current on
// them. With no display there is nothing to free, and the list is left as it is.
void DestroyDeferredWindows() {
    if (!X().display)
        return;
    for (const DeferredWindow& w : X().deferred)
        DestroyXWindow(X().display, w.xid, w.glxWindow, w.colormap);
    // Cleared after the loop, so each deferred window is destroyed exactly once.
    X().deferred.clear();
}

// Recomputes the client size from the outer rectangle the program asked for, once the frame
// extents are known. For example, outer 800 x 600 with extents 2, 2, 30, 2 gives a client of 796 x
// 568. The function returns early, sending no WM_SIZE, if the attributes cannot be read, the size
// already matches, or the resize reports an error.
void FitToFrame(WindowRecord* rec) {
    Display* dpy = X().display;
    long extents[4] = {0, 0, 0, 0};
    FrameExtents(dpy, rec->x->xid, extents);
    const RECT& outer = rec->outer;
    // Clamped to 1 because X has no empty window; a frame wider than the requested outer size
    // would otherwise give zero or a negative size.
    const int clientWidth = std::max(1, static_cast<int>(outer.right - outer.left - extents[0] - extents[1]));
    const int clientHeight = std::max(1, static_cast<int>(outer.bottom - outer.top - extents[2] - extents[3]));
    XWindowAttributes attributes{};
    {
        ErrorTrap trap;
        if (!XGetWindowAttributes(dpy, rec->x->xid, &attributes))
            return;
        // When the size already matches, repeated frame-extent notifications produce no repeated
        // WM_SIZE.
        if (attributes.width == clientWidth && attributes.height == clientHeight)
            return;
        // Hints go first, so that a window without WS_THICKFRAME has minimum and maximum sizes
        // that admit the new size before the resize asks for it.
        SetSizeHints(dpy, rec->x->xid, rec->style, outer.left, outer.top, clientWidth, clientHeight);
        XMoveResizeWindow(dpy, rec->x->xid, outer.left, outer.top, static_cast<unsigned>(clientWidth),
                          static_cast<unsigned>(clientHeight));
        if (trap.sync() != 0)
            return;
    }
    // WM_SIZE packs the width into the low 16 bits and the height into the high 16 bits: 796 x 568
    // gives 0x0238031C.
    win::SendMessageA(rec->handle, WM_SIZE, 0,
                      static_cast<LPARAM>((clientWidth & 0xFFFF) | ((clientHeight & 0xFFFF) << 16)));
}

} // namespace x11
} // namespace desktop
} // namespace nembra

namespace nembra {
inline namespace desktop {

using namespace x11;

// --- Window classes ---

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // A class needs a non-empty name and a window procedure. Otherwise, or when the name is
    // already taken in any letter case, 0 is returned and nothing is registered.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    Platform& p = P();
    const std::string key = Lower(wc->lpszClassName);
    if (p.classes.count(key))
        return 0; // the class already exists
    // The entry is created in place. Its info is then pointed at the registry's own copy of the
    // name, so the caller's string need not outlive the call.
    WindowClass& cls = p.classes[key];
    cls.info = *wc;
    cls.name = wc->lpszClassName;
    cls.info.lpszClassName = cls.name.c_str();
    // The menu name is dropped rather than kept as a pointer into the caller's memory.
    cls.info.lpszMenuName = nullptr;
    // Atoms come from a counter in the platform state; each successful registration takes the next
    // value.
    cls.atom = p.nextAtom++;
    return cls.atom;
}

// Widens a WNDCLASSA into the Ex form with no small icon and registers it through
// RegisterClassExA, so the same rules and failures apply.
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc)
        return 0;
    // Every field is assigned because the structure is not zero-initialised.
    WNDCLASSEXA ex;
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    ex.hIconSm = 0;
    return RegisterClassExA(&ex);
}

// Registers the built-in control classes first, so that their information can be asked for before
// any control exists. Copies out the stored info, whose class-name pointer refers to the
// registry's string.
BOOL GetClassInfoExA(HINSTANCE, const char* className, WNDCLASSEXA* out) {
    RegisterControlClasses();
    const WindowClass* cls = FindClass(className);
    if (!cls || !out)
        return 0;
    *out = cls->info;
    return 1;
}

// --- Windows ---

namespace {

// What follows making the native window, on either backend: the record joins the tree and the window
// hears WM_CREATE, then shows if it was made visible.
HWND Adopt(std::unique_ptr<WindowRecord> rec, WindowRecord* parentRec, DWORD exStyle, const char* className,
           const char* title, DWORD style, int x, int y, int width, int height, HMENU menuOrId, HINSTANCE instance,
           void* param) {
    // The handle is read before the record is moved into the map, after which rec is empty.
    const HWND hwnd = rec->handle;
    P().windows.emplace(hwnd, std::move(rec));
    // The parent's child list keeps creation order, which is the order DestroyWindow walks it in.
    if (parentRec)
        parentRec->children.push_back(hwnd);
    const HWND parent = parentRec ? parentRec->handle : 0;
    // The fields follow CREATESTRUCTA's layout, which lists the CreateWindowEx parameters in
    // reverse order.
    CREATESTRUCTA create{param, instance, menuOrId, parent, height, width, y, x, style, title, className, exStyle};
    // A window procedure that returns -1 from WM_CREATE vetoes the window. It is destroyed, with
    // WM_DESTROY and WM_NCDESTROY, and 0 is returned.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // The procedure may have destroyed the window itself while handling WM_CREATE. It is therefore
    // looked up again both before showing it and before returning its handle.
    if (IsWindow(hwnd) && (style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : 0;
}

// The procedure and cursor come from the class. A control's ID is taken from menuOrId only for
// WS_CHILD windows, because for a top-level window that argument is a menu.
std::unique_ptr<WindowRecord> NewRecord(const WindowClass* cls, const char* title, DWORD style, HWND parent,
                                        HMENU menuOrId) {
    auto rec = std::make_unique<WindowRecord>();
    rec->handle = P().newHandle();
    rec->parent = parent;
    rec->cls = cls;
    rec->proc = cls->info.lpfnWndProc;
    rec->style = style;
    rec->id = (style & WS_CHILD) ? static_cast<int>(menuOrId) : 0;
    rec->title = title ? title : "";
    rec->cursor = cls->info.hCursor;
    return rec;
}

#ifdef NEMBRA_WAYLAND
// A top-level window gets a Wayland toplevel. A child needs a parent with a Wayland surface;
// without one, 0 is returned before the record joins any tree. CreateWindowExA has already ensured
// that a child's parentRec is non-null.
HWND CreateWaylandWindow(const WindowClass* cls, DWORD exStyle, const char* className, const char* title, DWORD style,
                         int x, int y, int width, int height, WindowRecord* parentRec, HMENU menuOrId,
                         HINSTANCE instance, void* param) {
    auto rec = NewRecord(cls, title, style, parentRec ? parentRec->handle : 0, menuOrId);
    if (!(style & WS_CHILD))
        wayland::CreateToplevel(rec.get(), width, height);
    else if (parentRec->wl)
        wayland::CreateChild(rec.get(), parentRec, x, y, width, height);
    else
        return 0;
    return Adopt(std::move(rec), parentRec, exStyle, className, title, style, x, y, width, height, menuOrId, instance,
                 param);
}
#endif

} // namespace

// Checks the class and parent, normalises position and size, and then either hands over to Wayland
// or builds the X window. For an X window it sets the visual, colormap and background, sets
// top-level properties and frame-corrected size, applies cursor and icon, links the record to the
// X id, and finally lets Adopt send WM_CREATE and show the window.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
    RegisterControlClasses();
    const WindowClass* cls = FindClass(className);
    if (!cls)
        return 0;
    const bool child = (style & WS_CHILD) != 0;
    // A parent handle that names no window gives no parentRec. That is an error only for a child;
    // a top-level window then simply has no parent.
    WindowRecord* parentRec = parent ? FindWindow(parent) : nullptr;
    if (child && !parentRec)
        return 0;
    if (x == CW_USEDEFAULT)
        x = y = 0; // a pop-up (and, here, any window) without a position stands at the top-left corner
    // A default width also overrides the given height, giving a 1 x 1 window until the program
    // sizes it.
    if (width == CW_USEDEFAULT)
        width = height = 1;
    // The desktop makes empty windows (a control that sizes itself later is created 0 x 0) and takes a
    // negative size as 0; neither X nor Wayland has an empty window, so the smallest one stands in.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // A size beyond what the X protocol carries (16 bits) would be cut short silently, so it is refused;
    // on Wayland, where the program holds the window's pixels itself, too.
    constexpr int kLargest = 65535;
    if (width > kLargest || height > kLargest)
        return 0;
#ifdef NEMBRA_WAYLAND
    // Decided at run time: in a build with both backends, Wayland is used whenever Wl() reports a
    // connection.
    if (wayland::Wl())
        return CreateWaylandWindow(cls, exStyle, className, title, style, x, y, width, height, parentRec, menuOrId,
                                   instance, param);
#endif
    Display* dpy = Dpy();
    if (!dpy) {
        ReportNoDisplay();
        return 0;
    }
    // parentRec ? parent : 0 drops a parent handle that named no window, so the record's parent is
    // either 0 or a live window.
    auto rec = NewRecord(cls, title, style, parentRec ? parent : 0, menuOrId);
    rec->x = std::make_shared<XWindow>();

    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBorderPixel;
    attributes.border_pixel = 0;
    // OwnerGrabButtonMask: while a button is held without a capture, X would report every pointer event
    // to the window where the press began; with it, events go to whichever of our windows is under the
    // pointer, as on the desktop (a press carried onto another window is seen there).
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | EnterWindowMask | LeaveWindowMask | OwnerGrabButtonMask;
    // Only top-level windows ask for keyboard, focus and property events. Property changes are
    // what deliver late _NET_FRAME_EXTENTS updates, on which FitToFrame acts.
    if (!child)
        attributes.event_mask |= KeyPressMask | KeyReleaseMask | FocusChangeMask | PropertyChangeMask;
    ::Window xparent = X().root;
    // A child takes its parent's visual, depth and colormap. X rejects a colormap whose visual
    // differs from the window's, so the three are taken together.
    if (child) {
        xparent = parentRec->x->xid;
        rec->x->visual = parentRec->x->visual;
        rec->x->depth = parentRec->x->depth;
        attributes.colormap = parentRec->x->colormap ? parentRec->x->colormap : DefaultColormap(dpy, X().screen);
    } else {
        // Top-level windows use the GL visual so that GL can render into them. When it is not the
        // default visual, a private colormap of that visual is created, which DestroyXWindow frees
        // later.
        rec->x->visual = X().glVisual;
        rec->x->depth = X().glDepth;
        if (rec->x->visual != DefaultVisual(dpy, X().screen)) {
            rec->x->colormap = XCreateColormap(dpy, X().root, rec->x->visual, AllocNone);
            attributes.colormap = rec->x->colormap;
        } else {
            attributes.colormap = DefaultColormap(dpy, X().screen);
        }
    }
    mask |= CWColormap;
    bool brushKnown = false;
    // When the class brush is a known solid colour, the server clears exposed areas to that pixel
    // itself.
    const std::uint32_t background = BrushColor(cls->info.hbrBackground, &brushKnown);
    if (brushKnown) {
        attributes.background_pixel = PixelOf(rec.get(), background);
        mask |= CWBackPixel;
    } else {
        attributes.background_pixmap = XNone; // nothing erases: the window draws all of itself
        mask |= CWBackPixmap;
    }

    // The outer size of a framed top-level window includes the window manager's frame.
    long extents[4] = {0, 0, 0, 0};
    int clientWidth = width, clientHeight = height;
    {
        // A nonzero sync result or a zero id means creation failed. Only the colormap made above
        // is released, since nothing else has been allocated yet.
        ErrorTrap trap;
        rec->x->xid = XCreateWindow(dpy, xparent, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                    rec->x->depth, InputOutput, rec->x->visual, mask, &attributes);
        if (trap.sync() != 0 || !rec->x->xid) {
            if (rec->x->colormap)
                XFreeColormap(dpy, rec->x->colormap);
            return 0;
        }
    }
    if (!child) {
        SetTopLevelProperties(dpy, rec->x->xid, rec->title, cls->name.c_str(), style);
        // Stores the full outer rectangle the program asked for, frame included; FitToFrame later
        // derives the client size from it.
        rec->outer = {x, y, x + width, y + height};
        // The common case: the window manager answers at once, and the window is mapped at its final
        // size. When it answers later, FitToFrame corrects the size on its PropertyNotify.
        if (FitsFrame(rec.get()) && RequestFrameExtents(dpy, rec->x->xid, extents)) {
            // With 800 x 600 requested and extents 2, 2, 30, 2, the client becomes 796 x 568. The
            // X window is resized before mapping, so frame plus client match the request.
            clientWidth = std::max(1, width - static_cast<int>(extents[0] + extents[1]));
            clientHeight = std::max(1, height - static_cast<int>(extents[2] + extents[3]));
            XResizeWindow(dpy, rec->x->xid, static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
        }
        // The size hints carry the client size, after the frame has been subtracted.
        SetSizeHints(dpy, rec->x->xid, style, x, y, clientWidth, clientHeight);
        // For example, a caption-less 1920 x 1080 window on a 1920 x 1080 screen gets
        // _NET_WM_STATE_FULLSCREEN. It is set before mapping, because the window manager reads the
        // initial state when the window is mapped.
        const bool coversScreen = width >= DisplayWidth(dpy, X().screen) && height >= DisplayHeight(dpy, X().screen);
        if (!(style & WS_CAPTION) && coversScreen && WmSupports(X().atom.NET_WM_STATE_FULLSCREEN)) {
            Atom state[] = {X().atom.NET_WM_STATE_FULLSCREEN};
            XChangeProperty(dpy, rec->x->xid, X().atom.NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(state), 1);
        }
        // The large icon is preferred; the small one is used only when it is the only one set.
        HICON icon = cls->info.hIcon ? cls->info.hIcon : cls->info.hIconSm;
        if (icon)
            ApplyIcon(rec->x->xid, icon);
    }
    // Only cursors already present in X().cursors are applied; otherwise no cursor is defined on
    // the window.
    auto cursorIt = X().cursors.find(rec->cursor);
    if (cursorIt != X().cursors.end())
        XDefineCursor(dpy, rec->x->xid, cursorIt->second);

    // The context is saved after every step that can fail. A record abandoned by a failed creation
    // is therefore never reachable through FindWindowByXid.
    XSaveContext(dpy, rec->x->xid, X().context, reinterpret_cast<XPointer>(rec.get()));
    return Adopt(std::move(rec), parentRec, exStyle, className, title, style, x, y, width, height, menuOrId, instance,
                 param);
}

// A handle is a window exactly while its record is in P().windows, and stops being one when
// DestroyWindow erases it.
BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) != nullptr; }

// Marks the record as destroying, so that any DestroyWindow on it from inside WM_DESTROY returns
// 0. It then releases the capture, sends WM_DESTROY, destroys the children and sends WM_NCDESTROY.
// Finally it unlinks the window, frees the native window, and drops its DCs, region and record.
BOOL DestroyWindow(HWND hwnd) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec || rec->destroying)
        return 0;
    Platform& p = P();
    Display* dpy = X().display;
    rec->destroying = true;
    if (p.capture == hwnd)
        ReleaseCapture();
    // The window hears of its destruction before its children do, as on the desktop.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    // Iterates over a copy, because each child's DestroyWindow removes that child from this list.
    const std::vector<HWND> children = rec->children;
    for (HWND childHwnd : children)
        DestroyWindow(childHwnd);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);

    if (WindowRecord* parentRec = FindWindow(rec->parent)) {
        auto& siblings = parentRec->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
#ifdef NEMBRA_WAYLAND
    wayland::DestroyToplevel(rec);
#endif
    if (dpy) {
        XDeleteContext(dpy, rec->x->xid, X().context);
        // The window is still in use if a context is current and the drawable last made current is
        // this X window.
        const bool drawnInto = p.currentContext && X().currentDrawableXid == rec->x->xid;
        if (drawnInto) {
            // A GL context is still current on this window: hide it now and free it once the context is
            // released, so that drawing the frame in progress stays harmless.
            ErrorTrap trap;
            XUnmapWindow(dpy, rec->x->xid);
            X().deferred.push_back({rec->x->xid, rec->x->glxWindow, rec->x->colormap});
        } else {
            DestroyXWindow(dpy, rec->x->xid, rec->x->glxWindow, rec->x->colormap);
        }
        XFlush(dpy);
    }
    // Drops every DC issued for this window. erase returns the next iterator, so the loop stays
    // valid while it removes entries.
    for (auto it = p.dcs.begin(); it != p.dcs.end();)
        it = it->second.hwnd == hwnd ? p.dcs.erase(it) : std::next(it);
    p.regions.erase(rec->shape); // the window's region goes with it
    // Erasing the map entry frees the record, so rec must not be touched after this.
    p.windows.erase(hwnd);
    return 1;
}

// Returns whether the window was visible before the call. On X this comes from the server's map
// state rather than the style bit.
BOOL ShowWindow(HWND hwnd, int command) {
    WindowRecord* rec = FindWindow(hwnd);
#ifdef NEMBRA_WAYLAND
    if (rec && wayland::Wl()) {
        const BOOL wasVisible = (rec->style & WS_VISIBLE) != 0;
        if (command == SW_HIDE)
            rec->style &= ~WS_VISIBLE;
        else
            rec->style |= WS_VISIBLE;
        if (command != SW_HIDE)
            rec->invalid = true;
        if (rec->wl && command == SW_HIDE)
            wayland::Hide(rec);
        else if (rec->wl)
            wayland::Show(rec);
        return wasVisible;
    }
#endif
    Display* dpy = X().display;
    if (!rec || !dpy)
        return 0;
    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy, rec->x->xid, &attributes);
    // IsUnviewable also counts as visible: a child mapped inside an unmapped parent reports that
    // it was shown.
    const BOOL wasVisible = attributes.map_state != IsUnmapped;
    if (command == SW_HIDE) {
        XUnmapWindow(dpy, rec->x->xid);
        rec->style &= ~WS_VISIBLE;
        XFlush(dpy);
        return wasVisible;
    }
    // Any command other than SW_HIDE shows the window. It is marked invalid so that the next
    // UpdateWindow paints it.
    rec->style |= WS_VISIBLE;
    rec->invalid = true;
    // Children are only mapped, with no raising, waiting or focus.
    if (rec->style & WS_CHILD) {
        XMapWindow(dpy, rec->x->xid);
        XFlush(dpy);
        return wasVisible;
    }
    XMapRaised(dpy, rec->x->xid);
    // Grabs and focus fail on a window that is not viewable yet, so showing waits for it.
    WaitViewable(rec->x->xid, 2000);
    // SW_SHOWNA shows the window without activating it; every other showing command also asks for
    // the foreground.
    if (command != SW_SHOWNA)
        SetForegroundWindow(hwnd);
    return wasVisible;
}

// Sends WM_PAINT synchronously, and only when something invalidated the window and it is visible;
// otherwise nothing is sent, though 1 is still returned.
BOOL UpdateWindow(HWND hwnd) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec)
        return 0;
    if (rec->invalid && (rec->style & WS_VISIBLE))
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return 1;
}

// The whole window is marked invalid whatever rectangle is given, and the erase flag is ignored.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec)
        return 0;
    rec->invalid = true;
    return 1;
}

// The invalid flag is cleared before the window procedure draws, so an InvalidateRect made during
// painting stays recorded. rcPaint is always the whole client area and fErase is always 0.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec)
        return 0;
    rec->invalid = false;
    const HDC dc = GetDC(hwnd);
    if (ps) {
        ps->hdc = dc;
        ps->fErase = 0;
        GetClientRect(hwnd, &ps->rcPaint);
    }
    return dc;
}

// Releases the DC that BeginPaint got; returns 1 even for a null ps.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps)
        ReleaseDC(hwnd, ps->hdc);
    return 1;
}

// The origin is always 0, 0. On X the size is read from the server with a round trip, so it
// reflects resizes the window manager has made.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    WindowRecord* rec = FindWindow(hwnd);
#ifdef NEMBRA_WAYLAND
    if (rec && rect && rec->wl) {
        *rect = {0, 0, rec->wl->width, rec->wl->height};
        return 1;
    }
#endif
    Display* dpy = X().display;
    if (!rec || !dpy || !rect)
        return 0;
    XWindowAttributes attributes{};
    ErrorTrap trap;
    if (!XGetWindowAttributes(dpy, rec->x->xid, &attributes))
        return 0;
    *rect = {0, 0, attributes.width, attributes.height};
    return 1;
}

// Screen coordinates of the client area widened by the frame for a top-level window. For example,
// a client at root 102, 130 of size 796 x 568 with extents 2, 2, 30, 2 gives 100, 100, 900, 700.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    WindowRecord* rec = FindWindow(hwnd);
#ifdef NEMBRA_WAYLAND
    // The compositor alone knows where a window stands: to the program a top-level window stands at the
    // origin, and its children where they are in it.
    if (rec && rect && rec->wl) {
        const POINT origin = wayland::OriginOf(rec);
        *rect = {origin.x, origin.y, origin.x + rec->wl->width, origin.y + rec->wl->height};
        return 1;
    }
#endif
    Display* dpy = X().display;
    if (!rec || !dpy || !rect)
        return 0;
    ErrorTrap trap;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, rec->x->xid, &attributes))
        return 0;
    int rootX = 0, rootY = 0;
    ::Window childReturn = 0;
    // Gives the client's origin in root coordinates, whatever reparenting frames lie between it
    // and the root.
    XTranslateCoordinates(dpy, rec->x->xid, X().root, 0, 0, &rootX, &rootY, &childReturn);
    long extents[4] = {0, 0, 0, 0};
    if (!(rec->style & WS_CHILD))
        FrameExtents(dpy, rec->x->xid, extents);
    rect->left = rootX - static_cast<int>(extents[0]);
    rect->top = rootY - static_cast<int>(extents[2]);
    rect->right = rootX + attributes.width + static_cast<int>(extents[1]);
    rect->bottom = rootY + attributes.height + static_cast<int>(extents[3]);
    return 1;
}

// For a top-level window, width and height are the outer size, frame included; for a child, they
// are the client size in the parent. A size of zero or less is refused. After a resize with no X
// error, WM_SIZE reports the client size.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* rec = FindWindow(hwnd);
#ifdef NEMBRA_WAYLAND
    // Only the size of a top-level window is the program's to set on Wayland; a child goes where it is put.
    if (rec && rec->wl && width > 0 && height > 0) {
        if (rec->wl->sub)
            wayland::MoveChild(rec, x, y, width, height);
        else
            wayland::Resize(rec, width, height);
        if (repaint)
            rec->invalid = true;
        return 1;
    }
#endif
    Display* dpy = X().display;
    if (!rec || !dpy || width <= 0 || height <= 0)
        return 0;
    long extents[4] = {0, 0, 0, 0};
    if (!(rec->style & WS_CHILD))
        FrameExtents(dpy, rec->x->xid, extents);
    const int clientWidth = std::max(1, width - static_cast<int>(extents[0] + extents[1]));
    const int clientHeight = std::max(1, height - static_cast<int>(extents[2] + extents[3]));
    ErrorTrap trap;
    // A top-level window's outer rectangle is recorded, so that FitToFrame can correct the size if
    // the frame extents change later.
    if (!(rec->style & WS_CHILD)) {
        rec->outer = {x, y, x + width, y + height};
        SetSizeHints(dpy, rec->x->xid, rec->style, x, y, clientWidth, clientHeight);
    }
    XMoveResizeWindow(dpy, rec->x->xid, x, y, static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
    if (trap.sync() != 0)
        return 0;
    if (repaint)
        rec->invalid = true;
    SendMessageA(hwnd, WM_SIZE, 0, static_cast<LPARAM>((clientWidth & 0xFFFF) | ((clientHeight & 0xFFFF) << 16)));
    return 1;
}

// A top-level window's record holds 0, so 0 is returned both for top-level windows and for unknown
// handles.
HWND GetParent(HWND hwnd) {
    WindowRecord* rec = FindWindow(hwnd);
    return rec ? rec->parent : 0;
}

int GetDlgCtrlID(HWND hwnd) {
    WindowRecord* rec = FindWindow(hwnd);
    return rec ? rec->id : 0;
}

// Stores the title for every window. Only top-level X windows also rewrite their four name
// properties; a child's text is kept in the record alone.
BOOL SetWindowTextA(HWND hwnd, const char* text) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec)
        return 0;
    rec->title = text ? text : "";
#ifdef NEMBRA_WAYLAND
    wayland::SetTitle(rec);
#endif
    if (!(rec->style & WS_CHILD) && X().display) {
        SetTitle(X().display, rec->x->xid, rec->title);
        XFlush(X().display);
    }
    return 1;
}

// Copies at most size - 1 bytes and always terminates the string. For example, "Settings" into a
// 5-byte buffer gives "Sett" and returns 4.
int GetWindowTextA(HWND hwnd, char* buffer, int size) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec || !buffer || size <= 0)
        return 0;
    const int length = std::min(static_cast<int>(rec->title.size()), size - 1);
    std::memcpy(buffer, rec->title.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

// Only GWLP_WNDPROC and GWLP_ID are kept; any other index reads as 0.
LRESULT GetWindowLongPtrA(HWND hwnd, int index) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec)
        return 0;
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LRESULT>(rec->proc);
    if (index == GWLP_ID)
        return rec->id;
    return 0;
}

// Returns the old value so that a subclassing caller can chain to it through CallWindowProcA. A
// null procedure is not stored, but the current one is still returned.
LRESULT SetWindowLongPtrA(HWND hwnd, int index, LRESULT value) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec)
        return 0;
    LRESULT previous = GetWindowLongPtrA(hwnd, index);
    if (index == GWLP_WNDPROC && value)
        rec->proc = reinterpret_cast<WNDPROC>(value);
    else if (index == GWLP_ID)
        rec->id = static_cast<int>(value);
    return previous;
}

// A null procedure yields 0 without calling anything.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Setting a name that is already present replaces its value.
BOOL SetPropA(HWND hwnd, const char* name, std::uintptr_t value) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec || !name)
        return 0;
    rec->props[name] = value;
    return 1;
}

std::uintptr_t GetPropA(HWND hwnd, const char* name) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec || !name)
        return 0;
    auto it = rec->props.find(name);
    return it == rec->props.end() ? 0 : it->second;
}

// Returns the removed value, or 0 when the name is absent, so a stored 0 cannot be told apart from
// a missing property.
std::uintptr_t RemovePropA(HWND hwnd, const char* name) {
    WindowRecord* rec = FindWindow(hwnd);
    if (!rec || !name)
        return 0;
    auto it = rec->props.find(name);
    if (it == rec->props.end())
        return 0;
    const std::uintptr_t value = it->second;
    rec->props.erase(it);
    return value;
}

// --- Input state ---

HWND SetCapture(HWND hwnd) {
    // Returns the previous holder of the capture. An unknown window, or no display on X, leaves
    // the capture as it was.
    Platform& p = P();
    WindowRecord* rec = FindWindow(hwnd);
    const HWND previous = p.capture;
#ifdef NEMBRA_WAYLAND
    // A held button keeps the pointer's events coming to the window (the compositor's implicit grab);
    // the capture says which window they are reported to.
    if (rec && wayland::Wl()) {
        p.capture = hwnd;
        SendCaptureChanged(previous, hwnd);
        return previous;
    }
#endif
    if (!rec || !X().display)
        return previous;
    // owner_events false: every pointer event is reported to the capturing window, in its coordinates.
    {
        ErrorTrap trap;
        // Async modes keep both pointer and keyboard events flowing; there is no confinement and
        // no cursor change. The grab's result is not consulted, and the capture is recorded either
        // way.
        XGrabPointer(X().display, rec->x->xid, XFalse, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, XNone, XNone, CurrentTime);
    }
    p.capture = hwnd;
    SendCaptureChanged(previous, hwnd);
    return previous;
}

// Always ungrabs and returns 1, even when nothing was captured. The previous holder, if any, gets
// WM_CAPTURECHANGED with 0.
BOOL ReleaseCapture() {
    Platform& p = P();
    const HWND previous = p.capture;
    if (X().display) {
        XUngrabPointer(X().display, CurrentTime);
        XFlush(X().display);
    }
    p.capture = 0;
    SendCaptureChanged(previous, 0);
    return 1;
}

HWND GetCapture() { return P().capture; }

// The position is in root, that is screen, coordinates.
BOOL GetCursorPos(POINT* point) {
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl() && point) {
        *point = wayland::PointerPosition();
        return 1;
    }
#endif
    Display* dpy = Dpy();
    if (!dpy || !point)
        return 0;
    ::Window rootReturn = 0, childReturn = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, X().root, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &mask))
        return 0;
    point->x = rootX;
    point->y = rootY;
    return 1;
}

BOOL SetCursorPos(int x, int y) {
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl())
        return wayland::WarpPointer(x, y);
#endif
    Display* dpy = Dpy();
    if (!dpy)
        return 0;
    // With no source window and the root as destination, x and y are absolute screen coordinates.
    XWarpPointer(dpy, XNone, X().root, 0, 0, 0, 0, x, y);
    XFlush(dpy);
    return 1;
}

// Returns the top-level window of ours that holds the keyboard focus, or 0 when the focus is
// elsewhere.
HWND GetForegroundWindow() {
#ifdef NEMBRA_WAYLAND
    if (wayland::Connection* c = wayland::Wl()) {
        WindowRecord* rec = FindWindow(c->seat.keyboardFocus);
        return rec ? rec->handle : 0;
    }
#endif
    Display* dpy = X().display;
    if (!dpy)
        return 0;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // The focus may sit on a window manager's frame or on one of our children: walk up to a top level.
    ErrorTrap trap;
    // Stops at the root, at PointerRoot (focus follows the pointer and names no window), or after
    // 64 levels.
    for (int depth = 0; focus && focus != X().root && focus != PointerRoot && depth < 64; ++depth) {
        if (WindowRecord* rec = FindWindowByXid(focus))
            return TopLevelOf(rec)->handle;
        ::Window rootReturn = 0, parentReturn = 0, *children = nullptr;
        unsigned int count = 0;
        // The children list is allocated even though only the parent is used, so it is freed
        // straight away.
        if (!XQueryTree(dpy, focus, &rootReturn, &parentReturn, &children, &count))
            break;
        if (children)
            XFree(children);
        focus = parentReturn;
    }
    return 0;
}

// A child handle is resolved to its top-level window before asking for focus.
BOOL SetForegroundWindow(HWND hwnd) {
    WindowRecord* rec = TopLevelOf(FindWindow(hwnd));
#ifdef NEMBRA_WAYLAND
    // NOTE: a Wayland client cannot take the focus; the compositor gives it to a new window itself. It
    // succeeds only where the window has the keyboard already.
    if (rec && wayland::Wl())
        return wayland::C().seat.keyboardFocus == rec->handle;
#endif
    if (!rec || !X().display)
        return 0;
    ErrorTrap trap;
    // When the window manager supports _NET_ACTIVE_WINDOW, activation is requested from it.
    // Otherwise the window is raised and given the focus directly.
    if (WmSupports(X().atom.NET_ACTIVE_WINDOW)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = rec->x->xid;
        event.xclient.message_type = X().atom.NET_ACTIVE_WINDOW;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // a normal application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(X().display, X().root, XFalse, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    } else {
        // NOTE: with no window manager (Xvfb) nobody else hands out the focus.
        XRaiseWindow(X().display, rec->x->xid);
        XSetInputFocus(X().display, rec->x->xid, RevertToParent, CurrentTime);
    }
    // Success means the sync reported no X error; a window manager may still decline to activate
    // the window.
    return trap.sync() == 0;
}

} // namespace desktop
} // namespace nembra
