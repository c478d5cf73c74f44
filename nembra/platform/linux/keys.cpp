// Virtual-key codes of keysyms: X11 and xkbcommon number keysyms alike.
#include "nembra/platform/linux/keys.h"

#include <X11/keysym.h>

namespace nembra {
inline namespace desktop {
namespace keys {

// Virtual-key code of a keysym from the keyboard's first level.
KeyCode VirtualKeyFromKeysym(std::uint32_t sym) {
    // XK_c gives 'A' + 2, which is 'C'.
    if (sym >= XK_a && sym <= XK_z)
        return {static_cast<UINT>('A' + (sym - XK_a)), false};
    // Keysyms for A–Z and 0–9 equal their ASCII codes, as do these virtual-key codes, so they pass
    // through unchanged.
    if (sym >= XK_A && sym <= XK_Z)
        return {static_cast<UINT>(sym), false};
    if (sym >= XK_0 && sym <= XK_9)
        return {static_cast<UINT>(sym), false};
    // F1–F24 are consecutive in both numberings, so XK_F5 gives VK_F1 + 4.
    if (sym >= XK_F1 && sym <= XK_F24)
        return {static_cast<UINT>(VK_F1 + (sym - XK_F1)), false};
    // The second member is the extended-key flag. The dedicated navigation keys set it and their
    // keypad twins clear it. Keypad Enter and Divide set it so they differ from Return and slash.
    // The right-hand Control and Alt set it, and AltGr counts as right Alt.
    switch (sym) {
    case XK_Escape: return {VK_ESCAPE, false};
    case XK_Return: return {VK_RETURN, false};
    case XK_KP_Enter: return {VK_RETURN, true};
    case XK_Tab:
    case XK_ISO_Left_Tab: return {VK_TAB, false};
    case XK_BackSpace: return {VK_BACK, false};
    case XK_space: return {VK_SPACE, false};
    case XK_Delete: return {VK_DELETE, true};
    case XK_Insert: return {VK_INSERT, true};
    case XK_Home: return {VK_HOME, true};
    case XK_End: return {VK_END, true};
    case XK_Prior: return {VK_PRIOR, true};
    case XK_Next: return {VK_NEXT, true};
    case XK_Left: return {VK_LEFT, true};
    case XK_Up: return {VK_UP, true};
    case XK_Right: return {VK_RIGHT, true};
    case XK_Down: return {VK_DOWN, true};
    case XK_KP_Delete: return {VK_DELETE, false};
    case XK_KP_Insert: return {VK_INSERT, false};
    case XK_KP_Home: return {VK_HOME, false};
    case XK_KP_End: return {VK_END, false};
    case XK_KP_Prior: return {VK_PRIOR, false};
    case XK_KP_Next: return {VK_NEXT, false};
    case XK_KP_Left: return {VK_LEFT, false};
    case XK_KP_Up: return {VK_UP, false};
    case XK_KP_Right: return {VK_RIGHT, false};
    case XK_KP_Down: return {VK_DOWN, false};
    case XK_KP_Begin: return {VK_CLEAR, false};
    case XK_KP_Multiply: return {VK_MULTIPLY, false};
    case XK_KP_Add: return {VK_ADD, false};
    case XK_KP_Separator: return {VK_SEPARATOR, false};
    case XK_KP_Subtract: return {VK_SUBTRACT, false};
    case XK_KP_Decimal: return {VK_DECIMAL, false};
    case XK_KP_Divide: return {VK_DIVIDE, true};
    case XK_Shift_L:
    case XK_Shift_R: return {VK_SHIFT, false};
    case XK_Control_L: return {VK_CONTROL, false};
    case XK_Control_R: return {VK_CONTROL, true};
    case XK_Alt_L:
    case XK_Meta_L: return {VK_MENU, false};
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return {VK_MENU, true};
    case XK_Super_L: return {VK_LWIN, true};
    case XK_Super_R: return {VK_RWIN, true};
    case XK_Menu: return {VK_APPS, true};
    case XK_Caps_Lock: return {VK_CAPITAL, false};
    case XK_Num_Lock: return {VK_NUMLOCK, true};
    case XK_Scroll_Lock: return {VK_SCROLL, false};
    case XK_Pause: return {VK_PAUSE, false};
    case XK_Print: return {VK_SNAPSHOT, true};
    case XK_semicolon: return {VK_OEM_1, false};
    case XK_equal: return {VK_OEM_PLUS, false};
    case XK_comma: return {VK_OEM_COMMA, false};
    case XK_minus: return {VK_OEM_MINUS, false};
    case XK_period: return {VK_OEM_PERIOD, false};
    case XK_slash: return {VK_OEM_2, false};
    case XK_grave: return {VK_OEM_3, false};
    case XK_bracketleft: return {VK_OEM_4, false};
    case XK_backslash: return {VK_OEM_5, false};
    case XK_bracketright: return {VK_OEM_6, false};
    case XK_apostrophe: return {VK_OEM_7, false};
    case XK_less: return {VK_OEM_102, false};
    // Keysyms not listed here, such as most punctuation reached through a shifted level, come back
    // as VK_UNKNOWN.
    default: return {VK_UNKNOWN, false};
    }
}

LPARAM KeyData(unsigned scanCode, KeyCode key, bool alt, bool repeat, bool release) {
    // Repeat count 1 goes in bits 0–15 and the low byte of the scan code in bits 16–23. So scan
    // code 0x1E, pressed with no flags, gives 0x001E0001.
    LPARAM lParam = 1 | ((static_cast<LPARAM>(scanCode) & 0xFF) << 16);
    if (key.extended)
        lParam |= 1L << 24;
    if (alt)
        lParam |= 1L << 29;
    // Bit 30 marks the key as already down, which holds for both auto-repeats and releases.
    if (repeat || release)
        lParam |= 1L << 30;
    if (release)
        lParam |= 1L << 31;
    return lParam;
}

bool IsSystemKey(UINT vk, bool alt, bool control, bool press) {
    // Any key with Alt held counts, and F10 (VK_F1 + 9) always counts. Pressing Alt alone counts
    // too, unless Control is down.
    return alt || vk == VK_F1 + 9 || (press && vk == VK_MENU && !control);
}

} // namespace keys
} // namespace desktop
} // namespace nembra
