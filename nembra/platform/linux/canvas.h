// Drawing in the program's own memory, for the controls the stand-in draws itself: a canvas of
// XRGB pixels and the user interface face (FreeType) that the status bar and the Wayland message box
// write with. Each presenter shows the pixels in its own way.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace model {

class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill);
    int width() const { return width_; }
    int height() const { return height_; }
    void fill(int x, int y, int w, int h, std::uint32_t rgb);
    void frame(int x, int y, int w, int h, std::uint32_t rgb);
    // Fills the pixels of the rectangle whose centre (px + 0.5, py + 0.5) is `inside`.
    void shape(int x, int y, int w, int h, std::uint32_t rgb, const std::function<bool(double, double)>& inside);
    // Blends a glyph's coverage over the canvas in `rgb`, inside the clip rectangle.
    void glyph(const FT_Bitmap& bitmap, int left, int top, std::uint32_t rgb);
    // Drawing stays inside this rectangle until the clip is set again (at first: the whole canvas).
    void clip(int x, int y, int w, int h);
    const std::uint32_t* data() const { return pixels_.data(); }

private:
    int width_, height_;
    int clipLeft_ = 0, clipTop_ = 0, clipRight_, clipBottom_;
    std::vector<std::uint32_t> pixels_;
};

// The user interface face, as fontconfig resolves "sans-serif", at 15 pixels.
class Text {
public:
    Text();
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    bool ok() const { return face_ != nullptr; }
    int lineHeight() const;
    int ascent() const;
    // Latin-1 text: each byte is its own code point.
    int width(const std::string& latin1) const;
    void draw(Canvas& canvas, const std::string& latin1, int x, int baseline, std::uint32_t rgb) const;

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// One face for the whole program, loaded on first use.
const Text& UiText();

} // namespace model
} // namespace desktop
} // namespace nembra
