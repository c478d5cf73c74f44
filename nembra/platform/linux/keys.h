// Keys as the desktop API numbers them, from the keysyms both Linux backends read.
#pragma once

#include "nembra/nembra.h"

#include <cstdint>

namespace nembra {
inline namespace desktop {
namespace keys {

inline constexpr UINT VK_UNKNOWN = 0xFF; // a key the desktop API has no code for

struct KeyCode {
    UINT vk;
    bool extended; // the desktop API's extended-key flag (bit 24 of lParam)
};

// Virtual-key code of a keysym from the keyboard's first level.
KeyCode VirtualKeyFromKeysym(std::uint32_t sym);

// The lParam of a key message: repeat count 1, the scan code, the extended-key flag, Alt held (the
// context code), the key's previous state (down for a repeat, and for every release) and, for a
// release, the transition flag. `alt` means Alt without Ctrl.
LPARAM KeyData(unsigned scanCode, KeyCode key, bool alt, bool repeat, bool release);

// A key message of the system kind (WM_SYSKEYDOWN, WM_SYSKEYUP): Alt held, F10, or Alt itself
// pressed without Ctrl.
bool IsSystemKey(UINT vk, bool alt, bool control, bool press);

} // namespace keys
} // namespace desktop
} // namespace nembra
