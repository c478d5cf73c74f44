// Keyboard and pointer input turned into desktop messages, the pointer's image and free look.
#include "nembra/platform/wayland/wayland.h"
#include "nembra/platform/linux/keys.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace nembra {
inline namespace desktop {
namespace wayland {
namespace {

Seat& S() { return C().seat; }

bool ModifierActive(const char* name) {
    return S().state && xkb_state_mod_name_is_active(S().state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

WPARAM HeldFlags() {
    WPARAM flags = S().buttons;
    if (ModifierActive(XKB_MOD_NAME_SHIFT))
        flags |= MK_SHIFT;
    if (ModifierActive(XKB_MOD_NAME_CTRL))
        flags |= MK_CONTROL;
    return flags;
}

// A top-level window's client coordinates are its screen coordinates here (see window.cpp); a child
// window's start where it stands in its parent.
POINT Position() {
    const POINT origin = OriginOf(FindWindow(S().pointerFocus));
    return {origin.x + static_cast<int>(std::floor(S().x)), origin.y + static_cast<int>(std::floor(S().y))};
}

// The pointer's position in the window's client coordinates (the window with the capture need not be
// the one under the pointer).
LPARAM ClientPoint(HWND hwnd, POINT screen) {
    const POINT origin = OriginOf(FindWindow(hwnd));
    return PackPoint(screen.x - origin.x, screen.y - origin.y);
}

void PostInput(HWND hwnd, UINT message, WPARAM wParam) {
    const POINT pt = Position();
    Post(InputMessage(hwnd, message, wParam, ClientPoint(hwnd, pt), pt));
}

void PostMoveTo(HWND hwnd) {
    const POINT pt = Position();
    PostMove(InputMessage(hwnd, WM_MOUSEMOVE, HeldFlags(), ClientPoint(hwnd, pt), pt));
}

// Where input goes: the window with the capture, else the one under the pointer.
HWND PointerTarget() { return P().capture ? P().capture : S().pointerFocus; }

// --- Keyboard ---

void OnKeymap(void*, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    Seat& s = S();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(s.xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    xkb_state_unref(s.state);
    xkb_keymap_unref(s.keymap);
    s.keymap = keymap;
    s.state = xkb_state_new(keymap);
}

void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    S().keyboardFocus = HandleOf(surface);
}

void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
    S().keyboardFocus = 0;
    S().repeatKey = 0;
    std::fill(std::begin(P().keyDown), std::end(P().keyDown), false);
}

// The virtual-key code as X11 gives it: the keysym of the key's first level, the keypad's digits when
// Num Lock is on.
keys::KeyCode VirtualKeyOf(xkb_keycode_t key) {
    Seat& s = S();
    const xkb_keysym_t* syms = nullptr;
    const bool numLock = xkb_state_mod_name_is_active(s.state, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (numLock && xkb_keymap_key_get_syms_by_level(s.keymap, key, 0, 1, &syms) == 1) {
        if (syms[0] >= XKB_KEY_KP_0 && syms[0] <= XKB_KEY_KP_9)
            return {static_cast<UINT>(VK_NUMPAD0 + (syms[0] - XKB_KEY_KP_0)), false};
        if (syms[0] == XKB_KEY_KP_Decimal || syms[0] == XKB_KEY_KP_Separator)
            return {VK_DECIMAL, false};
    }
    if (xkb_keymap_key_get_syms_by_level(s.keymap, key, 0, 0, &syms) == 1)
        return keys::VirtualKeyFromKeysym(syms[0]);
    return {keys::VK_UNKNOWN, false};
}

void PostKey(std::uint32_t key, bool press);

void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    Seat& s = S();
    if (!s.keyboardFocus || !s.state)
        return;
    const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (press && s.repeatRate > 0 && xkb_keymap_key_repeats(s.keymap, key + 8)) {
        s.repeatKey = key;
        s.nextRepeat = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.repeatDelay);
    } else if (!press && key == s.repeatKey) {
        s.repeatKey = 0;
    }
    PostKey(key, press);
}

// A key's message, a press of a key already down being a repeat (as X11's auto-repeat gives it).
void PostKey(std::uint32_t key, bool press) {
    Seat& s = S();
    const xkb_keycode_t code = key + 8; // evdev to XKB numbering, as X11 keycodes
    const keys::KeyCode vk = VirtualKeyOf(code);
    Platform& p = P();
    const bool repeat = press && p.keyDown[code & 0xFF];
    p.keyDown[code & 0xFF] = press;
    const bool control = ModifierActive(XKB_MOD_NAME_CTRL);
    const bool alt = ModifierActive(XKB_MOD_NAME_ALT) && !control;
    const bool system = keys::IsSystemKey(vk.vk, alt, control, press);
    std::uint32_t character = 0;
    if (press) {
        const std::uint32_t utf32 = xkb_state_key_get_utf32(s.state, code);
        if (utf32 > 0 && utf32 <= 0xFF)
            character = utf32; // Latin-1, as the X11 backend gives it
    }
    const UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    QueuedMessage queued =
        InputMessage(s.keyboardFocus, message, vk.vk, keys::KeyData(key, vk, alt, repeat, !press), Position());
    queued.character = character;
    Post(queued);
}

void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                 std::uint32_t locked, std::uint32_t group) {
    if (S().state)
        xkb_state_update_mask(S().state, depressed, latched, locked, 0, 0, group);
}

void OnRepeatInfo(void*, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    S().repeatRate = std::max(0, rate);
    S().repeatDelay = std::max(0, delay);
}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// --- Pointer ---

void EndLock() {
    Seat& s = S();
    if (s.locked) {
        zwp_locked_pointer_v1_set_cursor_position_hint(s.locked, wl_fixed_from_double(s.x), wl_fixed_from_double(s.y));
        if (WindowRecord* rec = FindWindow(s.pointerFocus); rec && rec->wl)
            wl_surface_commit(rec->wl->surface);
        zwp_locked_pointer_v1_destroy(s.locked);
        s.locked = nullptr;
    }
    if (s.relative) {
        zwp_relative_pointer_v1_destroy(s.relative);
        s.relative = nullptr;
    }
}

void OnPointerEnter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Seat& s = S();
    s.pointerFocus = HandleOf(surface);
    s.pointerSerial = serial;
    s.x = wl_fixed_to_double(x);
    s.y = wl_fixed_to_double(y);
    ApplyCursor();
    // The pointer came over the window: it hears of it as a move, as on X11 and on the desktop.
    if (HWND target = PointerTarget())
        PostMoveTo(target);
}

void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {
    EndLock();
    S().pointerFocus = 0;
}

void OnMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Seat& s = S();
    s.x = wl_fixed_to_double(x);
    s.y = wl_fixed_to_double(y);
    if (HWND target = PointerTarget())
        PostMoveTo(target);
}

void OnButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
    Seat& s = S();
    const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
    UINT message = 0;
    WPARAM flag = 0;
    switch (button) {
    case BTN_LEFT:
        message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        flag = MK_LBUTTON;
        break;
    case BTN_MIDDLE:
        message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        flag = MK_MBUTTON;
        break;
    case BTN_RIGHT:
        message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        flag = MK_RBUTTON;
        break;
    default: return;
    }
    s.buttons = press ? (s.buttons | flag) : (s.buttons & ~flag);
    if (HWND target = PointerTarget())
        PostInput(target, message, HeldFlags());
}

void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0)
        return;
    // Whole notches of 120, positive away from the user (Wayland's positive value scrolls down).
    const int delta = value < 0 ? 120 : -120;
    const WPARAM wParam = (HeldFlags() & 0xFFFF) | (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16);
    if (HWND target = PointerTarget())
        PostInput(target, WM_MOUSEWHEEL, wParam);
}

void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

const wl_pointer_listener kPointerListener = {OnPointerEnter, OnPointerLeave, OnMotion,     OnButton,
                                              OnAxis,         OnFrame,        OnAxisSource, OnAxisStop,
                                              OnAxisDiscrete, OnAxisValue120};

// --- Free look ---

bool MoveWaiting(HWND hwnd) {
    for (const QueuedMessage& q : P().queue)
        if (q.msg.message == WM_MOUSEMOVE && q.msg.hwnd == hwnd)
            return true;
    return false;
}

void OnRelativeMotion(void*, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                      wl_fixed_t, wl_fixed_t) {
    Seat& s = S();
    if (!s.locked || !s.pointerFocus)
        return;
    // The program took the last move and did not warp back: free look is over.
    if (!s.warped && !MoveWaiting(s.pointerFocus)) {
        EndLock();
        return;
    }
    s.warped = false;
    s.x += wl_fixed_to_double(dx);
    s.y += wl_fixed_to_double(dy);
    PostMoveTo(s.pointerFocus);
}
const zwp_relative_pointer_v1_listener kRelativeListener = {OnRelativeMotion};

void OnSeatCapabilities(void*, wl_seat* seat, std::uint32_t caps) {
    Seat& s = S();
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !s.keyboard) {
        s.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s.keyboard, &kKeyboardListener, nullptr);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && s.keyboard) {
        wl_keyboard_destroy(s.keyboard);
        s.keyboard = nullptr;
        s.keyboardFocus = 0;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !s.pointer) {
        s.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s.pointer, &kPointerListener, nullptr);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && s.pointer) {
        EndLock();
        wl_pointer_destroy(s.pointer);
        s.pointer = nullptr;
        s.pointerFocus = 0;
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

} // namespace

void BindSeat(wl_seat* seat) {
    Seat& s = S();
    s.seat = seat;
    s.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_seat_add_listener(seat, &kSeatListener, nullptr);
}

// A warp is not something a Wayland client may do: while the pointer is over one of the program's
// windows, the pointer is locked where it is and the program's position is moved instead; relative
// motion moves it on from there, and the lock ends (with the position as a hint) once the program
// stops warping. One move message follows the warp, as on the desktop.
bool WarpPointer(int x, int y) {
    Connection* c = &C();
    Seat& s = c->seat;
    WindowRecord* rec = FindWindow(s.pointerFocus);
    if (!rec || !rec->wl || !c->constraints || !c->relativePointers || !s.pointer)
        return false;
    if (!s.locked) {
        s.locked = zwp_pointer_constraints_v1_lock_pointer(c->constraints, rec->wl->surface, s.pointer, nullptr,
                                                           ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
        s.relative = zwp_relative_pointer_manager_v1_get_relative_pointer(c->relativePointers, s.pointer);
        zwp_relative_pointer_v1_add_listener(s.relative, &kRelativeListener, nullptr);
    }
    s.warped = true;
    const POINT origin = OriginOf(rec);
    s.x = x - origin.x;
    s.y = y - origin.y;
    PostMoveTo(rec->handle);
    wl_display_flush(c->display);
    return true;
}

POINT PointerPosition() { return Position(); }

int RepeatDue() {
    const Seat& s = S();
    if (!s.repeatKey || !s.keyboardFocus)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(s.nextRepeat - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void RepeatKey() {
    Seat& s = S();
    const auto now = std::chrono::steady_clock::now();
    if (!s.repeatKey || !s.keyboardFocus || now < s.nextRepeat)
        return;
    PostKey(s.repeatKey, true);
    // One repeat a wake-up: a program that fell behind gets no burst of them.
    s.nextRepeat = now + std::chrono::milliseconds(1000 / std::max(1, s.repeatRate));
}

void ForgetWindow(HWND hwnd) {
    Seat& s = S();
    if (s.pointerFocus == hwnd) {
        EndLock();
        s.pointerFocus = 0;
    }
    if (s.keyboardFocus == hwnd)
        s.keyboardFocus = 0;
}

int CursorSize() {
    const char* size = std::getenv("XCURSOR_SIZE");
    return size && std::atoi(size) > 0 ? std::atoi(size) : 24;
}

// The pointer's image over our windows: the cursor SetCursor chose, else the window's class cursor; a
// system cursor from the cursor theme, a file cursor from its own pictures (an animation from its
// first step on).
void ApplyCursor() {
    Connection* c = &C();
    Seat& s = c->seat;
    if (!s.pointer)
        return;
    WindowRecord* rec = FindWindow(s.pointerFocus);
    const HCURSOR shown = P().shownCursor ? P().shownCursor : (rec ? rec->cursor : 0);
    c->cursorShown = shown;
    c->cursorStep = 0;
    ShowCursorStep();
}

namespace {

const std::vector<Platform::CursorImage>* Pictures(HCURSOR cursor) {
    auto it = P().cursorImages.find(cursor);
    return it == P().cursorImages.end() || it->second.empty() ? nullptr : &it->second;
}

} // namespace

void ShowCursorStep() {
    Connection* c = &C();
    Seat& s = c->seat;
    if (!c->cursorSurface)
        c->cursorSurface = wl_compositor_create_surface(c->compositor);
    wl_buffer* buffer = nullptr;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    wl_buffer* owned = nullptr; // made here, freed when the next image replaces it
    c->cursorDue = {};
    if (const auto* pictures = Pictures(c->cursorShown)) {
        const Platform::CursorImage& picture = (*pictures)[c->cursorStep % pictures->size()];
        const IconImage& image = picture.image;
        owned = buffer = MakeBuffer(image.width, image.height, image.argb.data(), true);
        width = image.width;
        height = image.height;
        hotX = picture.hotX;
        hotY = picture.hotY;
        if (pictures->size() > 1)
            c->cursorDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(1u, picture.delayMs));
    } else {
        if (!c->cursorTheme)
            c->cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize(), c->shm);
        const char* name = CursorShapeName(c->cursorShown);
        wl_cursor* cursor =
            c->cursorTheme ? wl_cursor_theme_get_cursor(c->cursorTheme, name ? name : "left_ptr") : nullptr;
        if (!cursor && c->cursorTheme)
            cursor = wl_cursor_theme_get_cursor(c->cursorTheme, "left_ptr");
        if (cursor && cursor->image_count > 0) {
            wl_cursor_image* image = cursor->images[0];
            buffer = wl_cursor_image_get_buffer(image);
            width = static_cast<int>(image->width);
            height = static_cast<int>(image->height);
            hotX = static_cast<int>(image->hotspot_x);
            hotY = static_cast<int>(image->hotspot_y);
        }
    }
    if (!buffer) {
        wl_pointer_set_cursor(s.pointer, s.pointerSerial, nullptr, 0, 0); // no image: the compositor's own
        return;
    }
    wl_surface_attach(c->cursorSurface, buffer, 0, 0);
    wl_surface_damage(c->cursorSurface, 0, 0, width, height);
    wl_surface_commit(c->cursorSurface);
    wl_pointer_set_cursor(s.pointer, s.pointerSerial, c->cursorSurface, hotX, hotY);
    if (c->cursorBuffer)
        wl_buffer_destroy(c->cursorBuffer);
    c->cursorBuffer = owned;
}

int CursorStepDue() {
    const Connection& c = C();
    if (c.cursorDue == std::chrono::steady_clock::time_point{} || !c.seat.pointer || !c.seat.pointerFocus)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.cursorDue - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void StepCursor() {
    Connection* c = &C();
    if (CursorStepDue() != 0)
        return;
    ++c->cursorStep;
    ShowCursorStep();
    wl_display_flush(c->display);
}

} // namespace wayland
} // namespace desktop
} // namespace nembra
