// What a message box offers and answers, whichever backend draws it.
#pragma once

#include "nembra/platform/linux/desktop.h"

#include <cstddef>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace msgbox {

struct Button {
    int answer;
    const char* label;
    int x = 0, y = 0, width = 0, height = 0;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Left to right, as the desktop orders them.
std::vector<Button> ButtonsFor(UINT type);
std::size_t DefaultIndex(UINT type, std::size_t count);
int DefaultAnswer(UINT type);
// What Escape and the close box answer; 0 when the box cannot be dismissed that way (Yes/No).
int CancelAnswer(UINT type);
// When the box goes away without the user choosing: what dismissing it would say, else the default.
int FallbackAnswer(UINT type);
// The box without a display: "caption: text" on standard error.
void WriteToStderr(const char* text, const char* caption);

} // namespace msgbox
} // namespace desktop
} // namespace nembra
