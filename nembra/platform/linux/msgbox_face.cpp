/*
 * Lays out and paints a message box. LayOut picks the icon from the type's icon bits and the
 * buttons from ButtonsFor, wraps the Latin-1 text to a width that follows the screen, and records
 * every position in a Face. Draw only paints that Face into a canvas, so it can run again for each
 * change of focus or pressed button without measuring anything. Both use model::UiText, so the
 * widths measured in LayOut match what Draw paints.
 */
#include "nembra/platform/linux/msgbox_face.h"

#include <algorithm>
#include <cmath>

namespace nembra {
inline namespace desktop {
namespace msgbox {
namespace {

using model::Canvas;
using model::Text;

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonGap = 8;
constexpr int kFooterPadding = 12;

constexpr std::uint32_t kContent = 0xFFFFFF, kFooter = 0xF0F0F0, kFooterLine = 0xDFDFDF, kText = 0x000000,
                        kFace = 0xE1E1E1, kPressedFace = 0xCCE4F7, kBorder = 0xADADAD, kFocus = 0x0078D7,
                        kRed = 0xE81123, kYellow = 0xFFB900, kBlue = 0x0063B1;

// Only bits 0xF0 choose the icon; any other value there gives no icon.
Icon IconFor(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONERROR: return Icon::Error;
    case MB_ICONQUESTION: return Icon::Question;
    case MB_ICONWARNING: return Icon::Warning;
    case MB_ICONINFORMATION: return Icon::Information;
    default: return Icon::Absent;
    }
}

// Splits on '\n' and wraps each paragraph at spaces to maxWidth; a word wider than that is cut between
// characters.
std::vector<std::string> Wrap(const Text& text, const std::string& latin1, int maxWidth) {
    std::vector<std::string> lines;
    auto fits = [&](const std::string& s) { return text.width(s) <= maxWidth; };
    auto wrapParagraph = [&](const std::string& para) {
        std::string line;
        std::size_t i = 0;
        while (i < para.size()) {
            const std::size_t wordStart = para.find_first_not_of(' ', i);
            if (wordStart == std::string::npos)
                break; // trailing spaces draw nothing
            std::size_t wordEnd = para.find(' ', wordStart);
            if (wordEnd == std::string::npos)
                wordEnd = para.size();
            std::string word = para.substr(wordStart, wordEnd - wordStart);
            // The spaces before the word are kept as they stand, so runs of spaces inside a line,
            // and a paragraph's leading spaces, are drawn.
            const std::string candidate = line + para.substr(i, wordStart - i) + word;
            i = wordEnd;
            if (fits(candidate)) {
                line = candidate;
                continue;
            }
            // The word starts a fresh line, and the spaces in front of it are dropped.
            if (!line.empty())
                lines.push_back(line);
            // A word too wide for any line is cut into the longest prefixes that fit, each on its
            // own line, and what is left becomes the current line.
            while (!fits(word)) {
                // The longest prefix that fits; at least one character.
                std::size_t cut = 1;
                while (cut < word.size() && fits(word.substr(0, cut + 1)))
                    ++cut;
                // Only a one-character word wider than maxWidth gets here; it stays whole, which
                // also ends the loop.
                if (cut >= word.size())
                    break;
                lines.push_back(word.substr(0, cut));
                word.erase(0, cut);
            }
            line = word;
        }
        // Every paragraph adds its last line even when empty, so a blank line between paragraphs,
        // or an empty message, still takes one line.
        lines.push_back(line);
    };
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = latin1.find('\n', start);
        std::string para = latin1.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // Drops the CR of a CR LF line end.
        if (!para.empty() && para.back() == '\r')
            para.pop_back();
        wrapParagraph(para);
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    return lines;
}

// The icons, 32 x 32 at (x, y): pixels whose centre lies inside a shape take its colour.
void DrawIcon(Canvas& canvas, Icon icon, int x, int y) {
    auto disc = [&](double cx, double cy, double r, std::uint32_t rgb) {
        canvas.shape(x, y, kIconSize, kIconSize, rgb, [&](double px, double py) {
            return (px - x - cx) * (px - x - cx) + (py - y - cy) * (py - y - cy) <= r * r;
        });
    };
    // A stroke of the given width from (ax, ay) to (bx, by), with round ends.
    auto stroke = [&](double ax, double ay, double bx, double by, double width, std::uint32_t rgb) {
        canvas.shape(x, y, kIconSize, kIconSize, rgb, [&](double px, double py) {
            const double dx = bx - ax, dy = by - ay, qx = px - x - ax, qy = py - y - ay;
            // t is where the point's projection falls along the segment, clamped to its ends, so
            // ex, ey is the distance to the segment's nearest point; staying within half the width
            // gives a band with round caps.
            const double t = std::clamp((qx * dx + qy * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double ex = qx - t * dx, ey = qy - t * dy;
            return ex * ex + ey * ey <= width * width / 4;
        });
    };
    switch (icon) {
    case Icon::Error:
        disc(16, 16, 16, kRed);
        stroke(10.5, 10.5, 22.5, 22.5, 3, kContent);
        stroke(22.5, 10.5, 10.5, 22.5, 3, kContent);
        break;
    case Icon::Warning:
        canvas.shape(x, y, kIconSize, kIconSize, kYellow, [&](double px, double py) {
            // The triangle (16, 1), (31, 30), (1, 30).
            const double u = px - x, v = py - y;
            // Each side drops 29 px over 15 px across, from the apex at u = 16 to the base corners
            // at u = 1 and u = 31.
            return v <= 30 && v >= 1 + std::abs(u - 16) * 29.0 / 15.0;
        });
        canvas.fill(x + 15, y + 10, 3, 12, kText);
        canvas.fill(x + 15, y + 24, 3, 3, kText);
        break;
    case Icon::Information:
        disc(16, 16, 16, kBlue);
        disc(16.5, 8.5, 2.5, kContent);
        canvas.fill(x + 14, y + 13, 4, 13, kContent);
        break;
    case Icon::Question:
        disc(16, 16, 16, kBlue);
        // The hook: a ring of radius 5 round (16, 11) from nine o'clock over the top to six o'clock.
        canvas.shape(x, y, kIconSize, kIconSize, kContent, [&](double px, double py) {
            const double u = px - x - 16, v = py - y - 11;
            const double r = std::sqrt(u * u + v * v);
            // A ring 3 px wide between radii 3.5 and 6.5; with y growing downward, u < 0 and v > 0
            // is the lower-left quarter, the only part left out.
            return r >= 3.5 && r <= 6.5 && !(u < 0 && v > 0);
        });
        stroke(16.5, 16.5, 16.5, 19.5, 3, kContent);
        disc(16.5, 24.5, 2.5, kContent);
        break;
    case Icon::Absent: break;
    }
}

} // namespace

Face LayOut(const std::string& latin1, UINT type, int screenWidth, int screenHeight) {
    const Text& text = model::UiText();
    Face face;
    face.icon = IconFor(type);
    face.buttons = ButtonsFor(type);
    // Wide enough for a sentence per line, narrow enough to read comfortably, and never off-screen.
    const int maxTextWidth = std::clamp((screenWidth > 0 ? screenWidth : 1200) * 2 / 5, 160, 480);
    face.lines = Wrap(text, latin1, maxTextWidth);
    // Two pixels of leading; Draw puts one of them above the ascent.
    face.lineHeight = text.lineHeight() + 2;

    int textWidth = 0;
    for (const std::string& line : face.lines)
        textWidth = std::max(textWidth, text.width(line));
    const int textHeight = static_cast<int>(face.lines.size()) * face.lineHeight;

    const bool hasIcon = face.icon != Icon::Absent;
    const int iconWidth = hasIcon ? kIconSize + kIconGap : 0;
    const int contentHeight = std::max(textHeight, hasIcon ? kIconSize : 0);
    face.textX = kMargin + iconWidth;
    // The shorter of text and icon is centred against the taller: one 18 px line beside the 32 px
    // icon gets textY = 16 + 7 = 23.
    face.textY = kMargin + (contentHeight - textHeight) / 2;
    face.iconY = kMargin + (contentHeight - (hasIcon ? kIconSize : 0)) / 2;

    const int buttonHeight = text.lineHeight() + 10;
    int buttonsWidth = 0;
    for (Button& b : face.buttons) {
        // At least 80 px, else the label with 12 px on each side.
        b.width = std::max(80, text.width(b.label) + 24);
        b.height = buttonHeight;
        buttonsWidth += b.width;
    }
    // ButtonsFor always gives at least one button, so size() - 1 does not wrap.
    buttonsWidth += kButtonGap * static_cast<int>(face.buttons.size() - 1);

    // Wide enough for the icon and widest line with margins, and for the buttons with footer
    // padding, and never under 200 px.
    face.width = std::max({kMargin + iconWidth + textWidth + kMargin, buttonsWidth + 2 * kFooterPadding, 200});
    face.footerY = kMargin + contentHeight + kMargin;
    face.height = face.footerY + buttonHeight + 2 * kFooterPadding;
    // The caps apply after every position above is fixed; only the button places below follow the
    // capped width.
    if (screenWidth > 0)
        face.width = std::min(face.width, screenWidth);
    if (screenHeight > 0)
        face.height = std::min(face.height, screenHeight);

    // Right-aligned in the footer, in their left-to-right order.
    int x = face.width - kFooterPadding - buttonsWidth;
    for (Button& b : face.buttons) {
        b.x = x;
        b.y = face.footerY + kFooterPadding;
        x += b.width + kButtonGap;
    }
    return face;
}

void Draw(const Face& face, Canvas& canvas, std::size_t focus, int pressed) {
    const Text& text = model::UiText();
    canvas.fill(0, 0, face.width, face.footerY, kContent);
    canvas.fill(0, face.footerY, face.width, 1, kFooterLine);
    canvas.fill(0, face.footerY + 1, face.width, face.height - face.footerY - 1, kFooter);
    if (face.icon != Icon::Absent)
        DrawIcon(canvas, face.icon, kMargin, face.iconY);
    for (std::size_t i = 0; i < face.lines.size(); ++i)
        text.draw(canvas, face.lines[i], face.textX,
                  face.textY + static_cast<int>(i) * face.lineHeight + text.ascent() + 1, kText);
    for (std::size_t i = 0; i < face.buttons.size(); ++i) {
        const Button& b = face.buttons[i];
        const bool focused = i == focus;
        canvas.fill(b.x, b.y, b.width, b.height, focused ? kFocus : kBorder);
        const int inset = focused ? 2 : 1; // the focused button wears a thicker, blue border
        // pressed is compared as a signed index, so -1 matches no button.
        canvas.fill(b.x + inset, b.y + inset, b.width - 2 * inset, b.height - 2 * inset,
                    static_cast<int>(i) == pressed ? kPressedFace : kFace);
        // The label is centred across; its baseline is where a line of text centred in the button
        // would put it.
        const int labelX = b.x + (b.width - text.width(b.label)) / 2;
        const int baseline = b.y + (b.height - text.lineHeight()) / 2 + text.ascent();
        text.draw(canvas, b.label, labelX, baseline, kText);
    }
}

} // namespace msgbox
} // namespace desktop
} // namespace nembra
