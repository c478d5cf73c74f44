// The message box on X11: a modal dialog showing the box's face (msgbox_face.h), or a line on standard
// error when there is no display to show it on.
#include "nembra/platform/x11/x11.h"
#include "nembra/platform/linux/msgbox_face.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace x11 {

namespace {

using namespace msgbox;

// Owns one X window showing face_ and its own event loop. Call create, run and destroy in that
// order, and call destroy after a failed create too, since create can leave xid_ set. run keeps
// going while answer_ is 0, so every way out writes a nonzero answer.
class MessageBoxWindow {
public:
    MessageBoxWindow(Display* dpy, HWND owner, const char* text, const char* caption, UINT type)
        : dpy_(dpy), screen_(DefaultScreen(dpy)), type_(type), owner_(owner),
          face_(LayOut(text, type, DisplayWidth(dpy, screen_), DisplayHeight(dpy, screen_))), caption_(caption),
          width_(face_.width), height_(face_.height) {
        // Starts on the button that the type marks as the default, counted among the face's
        // buttons.
        focus_ = DefaultIndex(type, face_.buttons.size());
    }

    // The object holds the one xid_ that destroy tears down, so a copy would destroy the same
    // window twice.
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

    bool create();
    int run();
    void destroy();

private:
    void setProperties();
    void draw();
    void handle(XEvent& event);
    void onKey(XKeyEvent& key, bool press);
    int hit(int x, int y) const;
    void moveFocus(int step);

    Display* dpy_;
    int screen_;
    UINT type_;
    HWND owner_;
    Face face_;
    std::string caption_; // Latin-1
    int width_, height_;

    ::Window xid_ = 0;
    ::Window previousFocus_ = 0;
    // Index into face_.buttons; Enter, Space and the drawn focus ring all use this button.
    std::size_t focus_ = 0;
    int mousePressed_ = -1; // button under a left-button press, until release
    bool mouseInside_ = false;
    bool spaceDown_ = false;
    // Set by anything that changes how the box looks; run redraws before it blocks, and draw
    // clears it.
    bool dirty_ = true;
    bool gone_ = false; // destroyed by someone else
    // 0 means no answer yet; the first nonzero value ends run.
    int answer_ = 0;
};

// Returns false if creating or mapping the window raises an X error. After a mapping error xid_
// stays set, so the caller's destroy removes the window.
bool MessageBoxWindow::create() {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(dpy_, screen_); // the face's content colour
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(dpy_, screen_);
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            Button1MotionMask | StructureNotifyMask;
    // Centred on the screen: on a 1920-wide display a 400-wide box gets x = 760. A box wider than
    // the display gets a negative x.
    const int x = (DisplayWidth(dpy_, screen_) - width_) / 2;
    const int y = (DisplayHeight(dpy_, screen_) - height_) / 2;
    ErrorTrap trap;
    xid_ = XCreateWindow(dpy_, RootWindow(dpy_, screen_), x, y, static_cast<unsigned>(width_),
                         static_cast<unsigned>(height_), 0, DefaultDepth(dpy_, screen_), InputOutput,
                         DefaultVisual(dpy_, screen_), CWBackPixel | CWBorderPixel | CWColormap | CWEventMask,
                         &attributes);
    // A null id with no reported error is treated as a failure too.
    if (trap.sync() != 0 || !xid_) {
        xid_ = 0;
        return false;
    }
    setProperties();

    int revert = 0;
    // Saved before the box takes focus, so destroy can hand the keyboard back.
    XGetInputFocus(dpy_, &previousFocus_, &revert);
    XMapRaised(dpy_, xid_);
    if (trap.sync() != 0)
        return false;
    // X refuses focus on an unviewable window, so the box waits to be shown before it draws and
    // takes focus.
    WaitViewable(xid_, 2000);
    draw();
    // No window manager may be there to hand out focus, so the box takes it; under one that refuses,
    // the request fails harmlessly.
    XSetInputFocus(dpy_, xid_, RevertToParent, CurrentTime);
    // Any error from the focus request is swallowed here and never reaches the caller.
    trap.sync();
    return true;
}

void MessageBoxWindow::setProperties() {
    // A title bar with a close box; no resizing, no maximising.
    SetTopLevelProperties(dpy_, xid_, caption_, "MessageBox", WS_CAPTION | WS_SYSMENU);
    XSizeHints* sizeHints = XAllocSizeHints();
    if (sizeHints) {
        // Minimum equal to maximum tells the window manager the size is fixed.
        sizeHints->flags = PPosition | PSize | PMinSize | PMaxSize;
        sizeHints->x = (DisplayWidth(dpy_, screen_) - width_) / 2;
        sizeHints->y = (DisplayHeight(dpy_, screen_) - height_) / 2;
        sizeHints->width = sizeHints->min_width = sizeHints->max_width = width_;
        sizeHints->height = sizeHints->min_height = sizeHints->max_height = height_;
        XSetWMNormalHints(dpy_, xid_, sizeHints);
        XFree(sizeHints);
    }
    Atom windowType[] = {X().atom.NET_WM_WINDOW_TYPE_DIALOG};
    XChangeProperty(dpy_, xid_, X().atom.NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(windowType), 1);

    // Only an owner with a window record makes the box transient for the owner's top-level X
    // window, and marks it modal.
    if (WindowRecord* ownerRec = owner_ ? TopLevelOf(FindWindow(owner_)) : nullptr) {
        XSetTransientForHint(dpy_, xid_, ownerRec->x->xid);
        Atom modal = XInternAtom(dpy_, "_NET_WM_STATE_MODAL", XFalse);
        XChangeProperty(dpy_, xid_, X().atom.NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&modal), 1);
    }
}

void MessageBoxWindow::draw() {
    if (!xid_)
        return;
    model::Canvas canvas(width_, height_, 0xFFFFFF);
    // The button under a held press while the pointer is on it, or the focused one while Space is down.
    int pressed = spaceDown_ ? static_cast<int>(focus_) : -1;
    if (mousePressed_ >= 0 && mouseInside_)
        pressed = mousePressed_;
    Draw(face_, canvas, focus_, pressed);
    PutWindowPixels(xid_, DefaultVisual(dpy_, screen_), DefaultDepth(dpy_, screen_), nullptr, 0, 0, width_, height_,
                    canvas.data(), width_);
    dirty_ = false;
}

// Returns the index of the first button that contains the point, or -1 over empty space.
int MessageBoxWindow::hit(int x, int y) const {
    for (std::size_t i = 0; i < face_.buttons.size(); ++i)
        if (face_.buttons[i].contains(x, y))
            return static_cast<int>(i);
    return -1;
}

void MessageBoxWindow::moveFocus(int step) {
    const int count = static_cast<int>(face_.buttons.size());
    // Wraps both ways: with 3 buttons, focus 0 and step -1 gives (0 - 1 + 3) % 3 = 2.
    focus_ = static_cast<std::size_t>((static_cast<int>(focus_) + step + count) % count);
    // A Space press doesn't carry over to the newly focused button.
    spaceDown_ = false;
    dirty_ = true;
}

void MessageBoxWindow::onKey(XKeyEvent& key, bool press) {
    // Index 0 gives the unshifted keysym, so Y and N match with or without Shift; Shift is read
    // separately for Tab.
    const KeySym sym = XLookupKeysym(&key, 0);
    const bool shift = (key.state & ShiftMask) != 0;
    if (!press) {
        // Space acts on release, as a pushbutton does, so the press can show the button going down.
        if (sym == XK_space && spaceDown_)
            answer_ = face_.buttons[focus_].answer;
        return;
    }
    switch (sym) {
    case XK_y:
        // The low four bits of type pick the button set; Y and N answer only in a Yes/No box.
        if ((type_ & 0xF) == MB_YESNO)
            answer_ = IDYES;
        break;
    case XK_n:
        if ((type_ & 0xF) == MB_YESNO)
            answer_ = IDNO;
        break;
    case XK_Return:
    case XK_KP_Enter: answer_ = face_.buttons[focus_].answer; break;
    case XK_Tab: moveFocus(shift ? -1 : 1); break;
    // Shift+Tab usually arrives as ISO_Left_Tab, not as Tab with Shift held.
    case XK_ISO_Left_Tab:
    case XK_Left: moveFocus(-1); break;
    case XK_Right: moveFocus(1); break;
    case XK_space:
        spaceDown_ = true;
        dirty_ = true;
        break;
    case XK_Escape: answer_ = CancelAnswer(type_); break;
    case XK_F4:
        if (key.state & Mod1Mask) // Alt+F4 is the close box
            answer_ = CancelAnswer(type_);
        break;
    default: break;
    }
}

void MessageBoxWindow::handle(XEvent& event) {
    switch (event.type) {
    case Expose:
        // Only the last event of an exposure batch marks the box for one full redraw.
        if (event.xexpose.count == 0)
            dirty_ = true;
        break;
    case KeyPress:
    case KeyRelease: onKey(event.xkey, event.type == KeyPress); break;
    case ButtonPress:
        if (event.xbutton.button == Button1) {
            // A press outside any button stores -1, so later motion and release ignore it.
            mousePressed_ = hit(event.xbutton.x, event.xbutton.y);
            mouseInside_ = mousePressed_ >= 0;
            if (mousePressed_ >= 0) {
                focus_ = static_cast<std::size_t>(mousePressed_);
                spaceDown_ = false;
            }
            dirty_ = true;
        }
        break;
    case MotionNotify:
        if (mousePressed_ >= 0) {
            // The button pops up while the pointer is off it and goes down again when the pointer
            // returns; it redraws only on a change.
            const bool inside = hit(event.xmotion.x, event.xmotion.y) == mousePressed_;
            dirty_ = dirty_ || inside != mouseInside_;
            mouseInside_ = inside;
        }
        break;
    case ButtonRelease:
        if (event.xbutton.button == Button1 && mousePressed_ >= 0) {
            // Releasing off the pressed button gives no answer, so dragging away cancels the
            // press.
            if (hit(event.xbutton.x, event.xbutton.y) == mousePressed_)
                answer_ = face_.buttons[static_cast<std::size_t>(mousePressed_)].answer;
            mousePressed_ = -1;
            mouseInside_ = false;
            dirty_ = true;
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == X().atom.WM_PROTOCOLS && event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == X().atom.WM_DELETE_WINDOW)
            answer_ = CancelAnswer(type_);
        break;
    case DestroyNotify:
        // gone_ stops destroy from destroying a window that is already gone.
        if (event.xdestroywindow.window == xid_) {
            gone_ = true;
            answer_ = FallbackAnswer(type_);
        }
        break;
    default: break;
    }
}

// Empties Xlib's queue, redraws if needed, then blocks on the connection's socket. Events for
// other windows go on to TranslateXEvent meanwhile, so the rest of the program stays live.
int MessageBoxWindow::run() {
    const int fd = ConnectionNumber(dpy_);
    while (!answer_) {
        // Stops as soon as there is an answer, so later events stay queued for the program's own
        // pump.
        while (!answer_ && XPending(dpy_)) {
            XEvent event;
            XNextEvent(dpy_, &event);
            if (event.xany.window == xid_)
                handle(event);
            else
                TranslateXEvent(event); // the rest of the program's windows keep their events
        }
        if (answer_)
            break;
        if (dirty_) {
            ErrorTrap trap; // the window may be gone already, with its DestroyNotify still on the way
            draw();
            // Drawing can pull events into Xlib's queue, where poll would never see them, so the
            // loop checks the queue again first.
            continue;
        }
        pollfd pfd{fd, POLLIN, 0};
        // An interrupted poll just loops again; any other failure ends the box with the fallback
        // answer.
        if (poll(&pfd, 1, -1) < 0 && errno != EINTR) {
            answer_ = FallbackAnswer(type_);
            break;
        }
    }
    return answer_;
}

void MessageBoxWindow::destroy() {
    // Does nothing when xid_ is 0, so a failed create and a second call both get here harmlessly.
    if (!xid_)
        return;
    {
        ErrorTrap trap;
        if (!gone_)
            XDestroyWindow(dpy_, xid_);
        // Give the keyboard back to whoever had it, unless that was "nobody" or the pointer's window.
        if (previousFocus_ > PointerRoot && previousFocus_ != RootWindow(dpy_, screen_))
            XSetInputFocus(dpy_, previousFocus_, RevertToParent, CurrentTime);
        trap.sync();
    }
    // Whatever the server still had to say about the box would only confuse the message pump.
    XEvent event;
    // A lambda with no captures converts to the plain function pointer XCheckIfEvent needs.
    auto isOurs = [](Display*, XEvent* e, XPointer arg) -> int {
        return e->xany.window == *reinterpret_cast<::Window*>(arg);
    };
    // Removes each queued event for the box without blocking.
    while (XCheckIfEvent(dpy_, &event, isOurs, reinterpret_cast<XPointer>(&xid_))) {
    }
    // Cleared after the purge, which needs the id to match events.
    xid_ = 0;
    XFlush(dpy_);
}

} // namespace

int RunMessageBox(Display* dpy, HWND owner, const char* text, const char* caption, UINT type) {
    MessageBoxWindow box(dpy, owner, text, caption, type);
    // If no window could be made, the text goes to standard error and the default answer comes
    // back.
    if (!box.create()) {
        box.destroy();
        WriteToStderr(text, caption);
        return DefaultAnswer(type);
    }
    const int answer = box.run();
    box.destroy();
    return answer;
}

} // namespace x11
} // namespace desktop
} // namespace nembra

namespace nembra {
inline namespace desktop {

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    // A null text is shown as an empty box.
    if (!text)
        text = "";
    if (!caption)
        caption = "Error"; // as the desktop titles a box without a caption
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl())
        return wayland::RunMessageBox(owner, text, caption, type);
#endif
    Display* dpy = x11::Dpy();
    if (!dpy) {
        msgbox::WriteToStderr(text, caption);
        return msgbox::DefaultAnswer(type);
    }
    return x11::RunMessageBox(dpy, owner, text, caption, type);
}

} // namespace desktop
} // namespace nembra
