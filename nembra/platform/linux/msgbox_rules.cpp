/*
 * Reads a message box's type bits: the low four choose the buttons, bits 8 to 11 the default, and
 * the Escape and fallback answers follow from those.
 */
#include "nembra/platform/linux/msgbox_rules.h"

#include <cstdio>
#include <string>

namespace nembra {
inline namespace desktop {
namespace msgbox {

std::vector<Button> ButtonsFor(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    default: // the other button sets are not offered; they fall back to a plain OK box
        return {{IDOK, "OK"}};
    }
}

std::size_t DefaultIndex(UINT type, std::size_t count) {
    // MB_DEFBUTTON2 on a plain OK box asks for index 1 of one button, so the first is used.
    const std::size_t index = (type >> 8) & 0xF; // MB_DEFBUTTON2 = 1, ...
    return index < count ? index : 0;
}

int DefaultAnswer(UINT type) {
    const std::vector<Button> buttons = ButtonsFor(type);
    return buttons[DefaultIndex(type, buttons.size())].answer;
}

int CancelAnswer(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return 0;
    default: return IDOK;
    }
}

// For MB_YESNO | MB_DEFBUTTON2, CancelAnswer is 0, so the answer is IDNO.
int FallbackAnswer(UINT type) { return CancelAnswer(type) ? CancelAnswer(type) : DefaultAnswer(type); }

void WriteToStderr(const char* text, const char* caption) {
    // The text goes out as UTF-8; the flush shows it at once.
    const std::string line = Latin1ToUtf8(caption) + ": " + Latin1ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace msgbox
} // namespace desktop
} // namespace nembra
