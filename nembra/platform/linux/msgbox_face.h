// How a message box looks, drawn the same by both Linux backends: its text wrapped, its icon, its
// buttons in the footer, laid out once and drawn into a canvas that the backend shows.
#pragma once

#include "nembra/platform/linux/canvas.h"
#include "nembra/platform/linux/msgbox_rules.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace msgbox {

enum class Icon { Absent, Error, Question, Warning, Information };

struct Face {
    std::vector<std::string> lines; // Latin-1
    std::vector<Button> buttons;    // with their places
    Icon icon = Icon::Absent;
    int width = 0, height = 0;
    int textX = 0, textY = 0, lineHeight = 0;
    int iconY = 0;
    int footerY = 0;
};

// The box of `type` showing `latin1`, for a screen of the given size (0: not known).
Face LayOut(const std::string& latin1, UINT type, int screenWidth, int screenHeight);

// Draws the box; the button at `focus` wears the focus frame, and the one at `pressed` (-1 for none)
// shows pressed.
void Draw(const Face& face, model::Canvas& canvas, std::size_t focus, int pressed);

} // namespace msgbox
} // namespace desktop
} // namespace nembra
