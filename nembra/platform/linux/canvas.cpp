/*
 * Draws in process memory. Canvas holds a width x height buffer of XRGB pixels and one clip
 * rectangle, which fill, frame, shape and glyph all respect. Text opens the sans-serif face that
 * fontconfig resolves with FreeType at 15 pixels and renders Latin-1 strings through
 * Canvas::glyph. UiText shares one Text, built on first use. Without a face, Text keeps working:
 * width returns 0, draw does nothing, and the metrics fall back to the pixel size.
 */
#include "nembra/platform/linux/canvas.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace nembra {
inline namespace desktop {
namespace model {
namespace {

// Also the fallback for lineHeight and ascent when no face loaded.
constexpr int kPixelSize = 15;

// Returns an empty string when nothing matches. The path points into `match`, so it is copied
// before that pattern is destroyed.
std::string UiFontFile() {
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

} // namespace

// The size is multiplied as size_t so large sides cannot overflow int.
Canvas::Canvas(int width, int height, std::uint32_t fill)
    : width_(width), height_(height), clipRight_(width), clipBottom_(height),
      pixels_(static_cast<std::size_t>(width) * height, fill) {}

// Replaces the clip rather than intersecting it with the old one, clamped to the canvas. On a 100
// x 50 canvas, clip(-5, 10, 20, 30) gives left 0, top 10, right 15, bottom 40. A negative width or
// height leaves nothing drawable.
void Canvas::clip(int x, int y, int w, int h) {
    clipLeft_ = std::max(0, x);
    clipTop_ = std::max(0, y);
    clipRight_ = std::min(width_, x + w);
    clipBottom_ = std::min(height_, y + h);
}

void Canvas::fill(int x, int y, int w, int h, std::uint32_t rgb) {
    for (int j = std::max(clipTop_, y); j < std::min(clipBottom_, y + h); ++j)
        for (int i = std::max(clipLeft_, x); i < std::min(clipRight_, x + w); ++i)
            pixels_[static_cast<std::size_t>(j) * width_ + i] = rgb;
}

// A border one pixel wide made of four fills. The corners are painted twice, which changes nothing
// for an opaque colour.
void Canvas::frame(int x, int y, int w, int h, std::uint32_t rgb) {
    fill(x, y, w, 1, rgb);
    fill(x, y + h - 1, w, 1, rgb);
    fill(x, y, 1, h, rgb);
    fill(x + w - 1, y, 1, h, rgb);
}

// `inside` gets canvas coordinates, not coordinates relative to x and y. For example, pixel (3, 4)
// is tested at (3.5, 4.5).
void Canvas::shape(int x, int y, int w, int h, std::uint32_t rgb, const std::function<bool(double, double)>& inside) {
    for (int j = std::max(clipTop_, y); j < std::min(clipBottom_, y + h); ++j)
        for (int i = std::max(clipLeft_, x); i < std::min(clipRight_, x + w); ++i)
            if (inside(i + 0.5, j + 0.5))
                pixels_[static_cast<std::size_t>(j) * width_ + i] = rgb;
}

void Canvas::glyph(const FT_Bitmap& bitmap, int left, int top, std::uint32_t rgb) {
    for (unsigned j = 0; j < bitmap.rows; ++j) {
        for (unsigned i = 0; i < bitmap.width; ++i) {
            const int x = left + static_cast<int>(i), y = top + static_cast<int>(j);
            if (x < clipLeft_ || y < clipTop_ || x >= clipRight_ || y >= clipBottom_)
                continue;
            // Reads one coverage byte per pixel, with rows `pitch` bytes apart.
            const unsigned a = bitmap.buffer[j * static_cast<unsigned>(bitmap.pitch) + i];
            std::uint32_t& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
            std::uint32_t out = 0;
            // Blends blue, green and red separately, leaving the top byte zero. For s = 255, b = 0
            // and a = 128: 32640 / 255 = 128.
            for (int shift = 0; shift <= 16; shift += 8) {
                const unsigned s = (rgb >> shift) & 0xFF, b = (d >> shift) & 0xFF;
                out |= ((s * a + b * (255 - a)) / 255) << shift;
            }
            d = out;
        }
    }
}

Text::Text() {
    if (FT_Init_FreeType(&library_) != 0)
        return;
    const std::string file = UiFontFile();
    // face_ is reset so that ok() and the destructor both see no face after a failed load.
    if (file.empty() || FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
        face_ = nullptr;
        return;
    }
    // A width of 0 asks FreeType for the same size as the height.
    FT_Set_Pixel_Sizes(face_, 0, kPixelSize);
}

Text::~Text() {
    if (face_)
        FT_Done_Face(face_);
    if (library_)
        FT_Done_FreeType(library_);
}

// FreeType metrics are 26.6 fixed point, so shifting by 6 drops the fraction; 1152 becomes 18.
int Text::lineHeight() const { return face_ ? static_cast<int>(face_->size->metrics.height >> 6) : kPixelSize; }
int Text::ascent() const { return face_ ? static_cast<int>(face_->size->metrics.ascender >> 6) : kPixelSize; }

// Sums the same advances draw moves by, so a measured width matches what is drawn. Characters that
// fail to load add nothing.
int Text::width(const std::string& latin1) const {
    int w = 0;
    if (!face_)
        return w;
    for (unsigned char ch : latin1)
        if (FT_Load_Char(face_, ch, FT_LOAD_DEFAULT) == 0)
            w += static_cast<int>(face_->glyph->advance.x >> 6);
    return w;
}

void Text::draw(Canvas& canvas, const std::string& latin1, int x, int baseline, std::uint32_t rgb) const {
    if (!face_)
        return;
    for (unsigned char ch : latin1) {
        if (FT_Load_Char(face_, ch, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face_->glyph;
        // bitmap_top counts upward from the baseline, so the glyph's top row lies at baseline -
        // bitmap_top.
        canvas.glyph(g->bitmap, x + g->bitmap_left, baseline - g->bitmap_top, rgb);
        x += static_cast<int>(g->advance.x >> 6);
    }
}

const Text& UiText() {
    static const Text text;
    return text;
}

} // namespace model
} // namespace desktop
} // namespace nembra
