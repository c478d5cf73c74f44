// X events turned into desktop messages: one small function per kind of event.
#include "nembra/platform/x11/x11.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif
#include "nembra/platform/linux/keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace nembra {
inline namespace desktop {
namespace x11 {
namespace {

WPARAM MouseFlags(unsigned int state) {
    WPARAM flags = 0;
    if (state & Button1Mask)
        flags |= MK_LBUTTON;
    if (state & Button3Mask)
        flags |= MK_RBUTTON;
    if (state & Button2Mask)
        flags |= MK_MBUTTON;
    if (state & ShiftMask)
        flags |= MK_SHIFT;
    if (state & ControlMask)
        flags |= MK_CONTROL;
    return flags;
}

// The keypad is tried first: with Num Lock on its keys are digits whatever the first level says.
keys::KeyCode VirtualKeyOf(Display* dpy, const XKeyEvent& key) {
    const KeySym keypad = XkbKeycodeToKeysym(dpy, static_cast<::KeyCode>(key.keycode), 0, 1);
    if ((key.state & Mod2Mask) && keypad >= XK_KP_0 && keypad <= XK_KP_9)
        return {static_cast<UINT>(VK_NUMPAD0 + (keypad - XK_KP_0)), false};
    if ((key.state & Mod2Mask) && (keypad == XK_KP_Decimal || keypad == XK_KP_Separator))
        return {VK_DECIMAL, false};
    return keys::VirtualKeyFromKeysym(XkbKeycodeToKeysym(dpy, static_cast<::KeyCode>(key.keycode), 0, 0));
}

QueuedMessage Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int rootX, int rootY) {
    return InputMessage(hwnd, message, wParam, lParam, {rootX, rootY});
}

// Auto-repeat without detectable auto-repeat arrives as release + press with the same time stamp;
// the release is dropped so a held key only repeats its key-down.
bool IsRepeatRelease(Display* dpy, const XKeyEvent& release) {
    if (X().detectableAutoRepeat || !XEventsQueued(dpy, QueuedAfterReading))
        return false;
    XEvent next;
    XPeekEvent(dpy, &next);
    return next.type == KeyPress && next.xkey.window == release.window && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time;
}

void OnKeyPress(WindowRecord* rec, XKeyEvent& key) {
    Platform& p = P();
    const keys::KeyCode code = VirtualKeyOf(X().display, key);
    const bool repeat = p.keyDown[key.keycode & 0xFF];
    p.keyDown[key.keycode & 0xFF] = true;
    // The state of an event is the state before it: Alt held means Mod1 is already set.
    const bool control = (key.state & ControlMask) != 0;
    const bool alt = (key.state & Mod1Mask) != 0 && !control;
    const bool system = keys::IsSystemKey(code.vk, alt, control, true);
    const LPARAM lParam = keys::KeyData(key.keycode - 8, code, alt, repeat, false);
    QueuedMessage queued =
        Message(rec->handle, system ? WM_SYSKEYDOWN : WM_KEYDOWN, code.vk, lParam, key.x_root, key.y_root);
    char text[8] = {};
    KeySym sym = 0;
    if (XLookupString(&key, text, sizeof text, &sym, nullptr) == 1)
        queued.character = static_cast<unsigned char>(text[0]); // Latin-1, as XLookupString gives it
    Post(queued);
}

void OnKeyRelease(WindowRecord* rec, XKeyEvent& key) {
    Platform& p = P();
    if (IsRepeatRelease(X().display, key))
        return;
    p.keyDown[key.keycode & 0xFF] = false;
    const keys::KeyCode code = VirtualKeyOf(X().display, key);
    const bool control = (key.state & ControlMask) != 0;
    const bool alt = (key.state & Mod1Mask) != 0 && !control;
    const bool system = keys::IsSystemKey(code.vk, alt, control, false);
    const LPARAM lParam = keys::KeyData(key.keycode - 8, code, alt, false, true);
    Post(Message(rec->handle, system ? WM_SYSKEYUP : WM_KEYUP, code.vk, lParam, key.x_root, key.y_root));
}

void OnButton(WindowRecord* rec, XButtonEvent& button, bool press) {
    const WPARAM held = MouseFlags(button.state);
    if (button.button == Button4 || button.button == Button5) {
        if (!press)
            return;
        // The wheel reports whole notches of 120, with the pointer's screen position.
        const int delta = button.button == Button4 ? 120 : -120;
        const WPARAM wParam = (held & 0xFFFF) | (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16);
        Post(Message(rec->handle, WM_MOUSEWHEEL, wParam, PackPoint(button.x_root, button.y_root), button.x_root,
                     button.y_root));
        return;
    }
    UINT message = 0;
    WPARAM flag = 0;
    switch (button.button) {
    case Button1:
        message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        flag = MK_LBUTTON;
        break;
    case Button2:
        message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        flag = MK_MBUTTON;
        break;
    case Button3:
        message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        flag = MK_RBUTTON;
        break;
    default: return;
    }
    // wParam tells the buttons held after the event.
    const WPARAM wParam = press ? (held | flag) : (held & ~flag);
    Post(Message(rec->handle, message, wParam, PackPoint(button.x, button.y), button.x_root, button.y_root));
}

void OnMotion(WindowRecord* rec, XMotionEvent& motion) {
    PostMove(Message(rec->handle, WM_MOUSEMOVE, MouseFlags(motion.state), PackPoint(motion.x, motion.y), motion.x_root,
                     motion.y_root));
}

void OnExpose(WindowRecord* rec, XExposeEvent&) { rec->invalid = true; }

void OnClientMessage(WindowRecord* rec, XClientMessageEvent& client) {
    const Atoms& atom = X().atom;
    if (client.message_type == atom.WM_PROTOCOLS && client.format == 32 &&
        static_cast<Atom>(client.data.l[0]) == atom.WM_DELETE_WINDOW) {
        // The close box: a request, handled like the system menu's Close.
        const POINT pt = P().lastPointer;
        Post(Message(rec->handle, WM_SYSCOMMAND, SC_CLOSE, 0, pt.x, pt.y));
    }
}

// A window manager that answers the frame-extents request late (busy, or starting up) reports the
// frame only once the window is mapped.
void OnPropertyNotify(WindowRecord* rec, XPropertyEvent& property) {
    if (property.atom == X().atom.NET_FRAME_EXTENTS && property.state == PropertyNewValue && FitsFrame(rec) &&
        property.window == rec->x->xid)
        FitToFrame(rec);
}

// Any client may destroy the window; it is then gone for the program as well, as if it had destroyed
// it itself (WM_DESTROY). The X requests of that destruction fail harmlessly inside their trap.
void OnDestroyNotify(WindowRecord* rec, XDestroyWindowEvent& destroyed) {
    if (destroyed.window != rec->x->xid)
        return;
    // NOTE: Mesa's software GL asks the server for its drawable's size at every frame; once the window
    // is gone the query fails and the buffers it then allocates and clears can take gigabytes. A
    // released context draws nothing instead.
    if (P().currentContext && X().currentDrawableXid == rec->x->xid)
        wglMakeCurrent(0, 0);
    DestroyWindow(rec->handle);
}

} // namespace

void TranslateXEvent(XEvent& event) {
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    WindowRecord* rec = FindWindowByXid(event.xany.window);
    if (!rec)
        return; // not one of ours, or already destroyed
    switch (event.type) {
    case KeyPress: OnKeyPress(rec, event.xkey); break;
    case KeyRelease: OnKeyRelease(rec, event.xkey); break;
    case ButtonPress: OnButton(rec, event.xbutton, true); break;
    case ButtonRelease: OnButton(rec, event.xbutton, false); break;
    case MotionNotify: OnMotion(rec, event.xmotion); break;
    case Expose: OnExpose(rec, event.xexpose); break;
    case ClientMessage: OnClientMessage(rec, event.xclient); break;
    case DestroyNotify: OnDestroyNotify(rec, event.xdestroywindow); break;
    case PropertyNotify: OnPropertyNotify(rec, event.xproperty); break;
    default: break;
    }
}

void PumpXEvents() {
#ifdef NEMBRA_WAYLAND
    if (wayland::Wl()) {
        wayland::Pump(false);
        return;
    }
#endif
    Display* dpy = X().display;
    if (!dpy)
        return;
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        TranslateXEvent(event);
    }
}

} // namespace x11
} // namespace desktop
} // namespace nembra
