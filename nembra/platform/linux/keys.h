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

} // namespace keys
} // namespace desktop
} // namespace nembra
