// Bitmaps in memory: memory contexts, DIB sections, palettes, and BitBlt into memory or onto windows.
#include "nembra/platform/x11/x11.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nembra {
inline namespace desktop {

using namespace x11;

namespace {

// Only these depths carry a colour table; 24 and 32 hold their colour in the pixel bytes
// themselves.
bool IsIndexed(int bits) { return bits == 1 || bits == 4 || bits == 8; }

// Rows are padded to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes,
// width 10 at 1 bit gives 4 bytes. The width is widened to 64 bits so width * bits cannot overflow
// int.
std::size_t Stride(std::int64_t width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32 * 4); }

// Created on first use and kept for the process; a new memory context starts with it selected, as
// a 1x1 one-bit bitmap with a black and white table.
HBITMAP StockBitmap() {
    Platform& p = P();
    if (!p.stockBitmap) {
        Bitmap b;
        b.width = b.height = 1;
        b.bits = 1;
        // One row of one pixel at one bit still takes a full padded word of 4 bytes.
        b.pixels.assign(4, 0);
        b.colours = {{0, 0, 0}, {255, 255, 255}};
        p.stockBitmap = p.newHandle();
        p.bitmaps.emplace(p.stockBitmap, std::move(b));
    }
    return p.stockBitmap;
}

HPALETTE StockPalette() {
    Platform& p = P();
    if (!p.stockPalette) {
        p.stockPalette = p.newHandle();
        // A two-entry palette, black then white, shared by every context that has had no palette
        // selected.
        p.palettes[p.stockPalette] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    }
    return p.stockPalette;
}

// Null for an unknown handle; every caller checks before use.
DeviceContext* FindDc(HDC dc) {
    auto it = P().dcs.find(dc);
    return it == P().dcs.end() ? nullptr : &it->second;
}

Bitmap* FindBitmap(HBITMAP bitmap) {
    auto it = P().bitmaps.find(bitmap);
    return it == P().bitmaps.end() ? nullptr : &it->second;
}

// Only a memory context has a bitmap of its own; a window context, or a null context, gives null.
Bitmap* BitmapOf(const DeviceContext* dc) { return dc && dc->memory ? FindBitmap(dc->bitmap) : nullptr; }

// A window's context has the stock palette until one is selected into it.
HPALETTE PaletteOf(const DeviceContext& dc) { return dc.palette ? dc.palette : StockPalette(); }

// Row y of a bottom-up bitmap, counted from the top.
std::uint8_t* RowFromTop(Bitmap& b, int y) {
    // Storage is bottom-up, so with height 10 the top row (y 0) is stored row 9 and y 9 is stored
    // row 0.
    return b.pixels.data() + static_cast<std::size_t>(b.height - 1 - y) * b.stride();
}

// `count` pixels of row y (from the top) from x on, as blue-green-red triples.
void ReadBgr(Bitmap& b, int y, int x, int count, std::uint8_t* out) {
    const std::uint8_t* row = RowFromTop(b, y);
    switch (b.bits) {
    case 24: std::memcpy(out, row + static_cast<std::size_t>(x) * 3, static_cast<std::size_t>(count) * 3); return;
    case 32:
        for (int i = 0; i < count; ++i, out += 3)
            std::memcpy(out, row + static_cast<std::size_t>(x + i) * 4, 3);
        return;
    default: {
        // For indexed depths, pixels are packed leftmost in the high bits: at 4 bits perByte is 2
        // and the mask 0xF.
        const unsigned bits = static_cast<unsigned>(b.bits), perByte = 8 / bits, mask = (1u << bits) - 1;
        for (int i = 0; i < count; ++i, out += 3) {
            const unsigned px = static_cast<unsigned>(x + i);
            // Pixel 2 at 4 bits is byte 1 shifted by 8 - 4 * 1 = 4 (the high nibble); pixel 3 is
            // the same byte shifted by 0.
            const unsigned index = (row[px / perByte] >> (8 - bits * (px % perByte + 1))) & mask;
            std::memcpy(out, b.colours[index].data(), 3); // the table always holds 2^bits entries
        }
        return;
    }
    }
}

// Callers only pass 24- or 32-bit bitmaps: any other depth is written as if it were 32.
void WriteBgr(Bitmap& b, int y, int x, int count, const std::uint8_t* in) {
    std::uint8_t* row = RowFromTop(b, y);
    if (b.bits == 24) {
        std::memcpy(row + static_cast<std::size_t>(x) * 3, in, static_cast<std::size_t>(count) * 3);
        return;
    }
    std::uint8_t* dst = row + static_cast<std::size_t>(x) * 4;
    for (int i = 0; i < count; ++i, dst += 4, in += 3) {
        std::memcpy(dst, in, 3);
        // The fourth byte of a 32-bit pixel is always cleared, so copies never carry alpha.
        dst[3] = 0;
    }
}

// Narrows a copy of width x height from (srcX, srcY) to (x, y) to what lies inside both the source
// (srcW x srcH) and the destination (dstW x dstH). False when nothing is left.
bool Clip(int& x, int& y, int& width, int& height, int& srcX, int& srcY, int srcW, int srcH, int dstW, int dstH) {
    // Per axis, the start is first moved right until neither the destination nor the source offset
    // is negative, then the length is cut to what remains in both.
    auto clipAxis = [](int& d, int& s, int& length, int sLimit, int dLimit) {
        const int shift = std::max({0, -d, -s});
        d += shift;
        s += shift;
        length -= shift;
        // Example: d = -3, s = 2, length 10, sLimit 8, dLimit 5 gives shift 3, so d 0, s 5, and
        // length min(7, 3, 5) = 3.
        length = std::min({length, sLimit - s, dLimit - d});
    };
    clipAxis(x, srcX, width, srcW, dstW);
    clipAxis(y, srcY, height, srcH, dstH);
    return width > 0 && height > 0;
}

// Pixel values of a window's visual: from its channel masks on a true-colour visual, through the
// colormap (once per colour) on any other.
class VisualPixels {
public:
    // `rec`, when there is one, gives the colormap of a visual that is not true-colour.
    VisualPixels(Visual* v, int depth, WindowRecord* rec) : rec_(rec) {
        // DirectColor is treated like TrueColor here: channels come straight from the masks, with
        // no colormap lookup.
        trueColour_ = v && (v->c_class == TrueColor || v->c_class == DirectColor);
        if (!trueColour_)
            return;
        masks_[0] = v->red_mask;
        masks_[1] = v->green_mask;
        masks_[2] = v->blue_mask;
        // The remaining bits of a 32-bit visual are alpha: opaque.
        if (depth == 32)
            rest_ = 0xFFFFFFFFul & ~(v->red_mask | v->green_mask | v->blue_mask);
    }
    // Takes 0x00RRGGBB; a visual that is not true-colour asks PixelOf once per distinct colour and
    // reuses the cached answer afterwards.
    unsigned long operator()(std::uint32_t rgb) {
        if (!trueColour_) {
            auto it = cache_.find(rgb);
            if (it == cache_.end())
                it = cache_.emplace(rgb, PixelOf(rec_, rgb)).first;
            return it->second;
        }
        return Channel(masks_[0], (rgb >> 16) & 0xFF) | Channel(masks_[1], (rgb >> 8) & 0xFF) |
               Channel(masks_[2], rgb & 0xFF) | rest_;
    }

private:
    // Scales an 8-bit channel to the mask's width with rounding: for mask 0xF800 the shift is 11
    // and max 31, so 255 gives 31 and 128 gives (3968 + 127) / 255 = 16.
    static unsigned long Channel(unsigned long mask, unsigned value) {
        if (!mask)
            return 0;
        const int shift = std::countr_zero(mask);
        const unsigned long max = mask >> shift;
        return ((value * max + 127) / 255) << shift;
    }
    WindowRecord* rec_;
    bool trueColour_ = false;
    unsigned long masks_[3] = {};
    unsigned long rest_ = 0;
    // Lives as long as one VisualPixels, which is one PutWindowPixels call, so colormap answers
    // are not kept between calls.
    std::unordered_map<std::uint32_t, unsigned long> cache_;
};

// A copy into a window's context: the picture's rows as XRGB, shown by the presenter in use.
BOOL BlitToWindow(WindowRecord* rec, int x, int y, int width, int height, Bitmap& src, int srcX, int srcY) {
    // The client rectangle's right and bottom serve as the window's width and height for clipping.
    RECT client;
    if (!GetClientRect(rec->handle, &client))
        return 0;
    // A copy clipped to nothing still counts as done.
    if (!Clip(x, y, width, height, srcX, srcY, src.width, src.height, client.right, client.bottom))
        return 1;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int r = 0; r < height; ++r) {
        ReadBgr(src, srcY + r, srcX, width, row.data());
        for (int i = 0; i < width; ++i) {
            const std::uint8_t* bgr = &row[static_cast<std::size_t>(i) * 3];
            // Each pixel is packed as 0x00RRGGBB, the form ShowPixels takes; a 24-bit row of blue,
            // green, red reverses its byte order here.
            pixels[static_cast<std::size_t>(r) * width + i] =
                std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
        }
    }
    return ShowPixels(rec, x, y, width, height, pixels.data(), width);
}

} // namespace

// False for a window with no X side; otherwise the window's own visual and depth are used.
bool x11::PutPixels(WindowRecord* rec, int x, int y, int width, int height, const std::uint32_t* xrgb, int stride) {
    return rec->x &&
           PutWindowPixels(rec->x->xid, rec->x->visual, rec->x->depth, rec, x, y, width, height, xrgb, stride);
}

bool x11::PutWindowPixels(::Window xid, Visual* visual, int depth, WindowRecord* rec, int x, int y, int width,
                          int height, const std::uint32_t* xrgb, int stride) {
    Display* dpy = X().display;
    if (!dpy || !xid)
        return false;
    ErrorTrap trap;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, xid, &attributes))
        return false;
    int srcX = 0, srcY = 0;
    // The source is the caller's buffer itself, width by height at stride, and the destination is
    // the window's current size, so srcX and srcY pick where reading starts in the buffer.
    if (!Clip(x, y, width, height, srcX, srcY, width, height, attributes.width, attributes.height))
        return true;
    XImage* image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        return false;
    // The pixel memory is allocated with malloc because XDestroyImage later releases it together
    // with the image.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return false;
    }
    VisualPixels pixelOf(visual, depth, rec);
    // When the image stores 32-bit pixels with the least significant byte first, each value is
    // stored as a whole word instead of going through XPutPixel.
    const bool direct32 = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int r = 0; r < height; ++r) {
        const std::uint32_t* in = xrgb + static_cast<std::size_t>(srcY + r) * stride + srcX;
        auto* line =
            reinterpret_cast<std::uint32_t*>(image->data + static_cast<std::size_t>(r) * image->bytes_per_line);
        for (int i = 0; i < width; ++i) {
            // Only the low 24 bits are colour; whatever the top byte of the input holds is
            // dropped.
            const unsigned long pixel = pixelOf(in[i] & 0xFFFFFF);
            if (direct32)
                line[i] = static_cast<std::uint32_t>(pixel);
            else
                XPutPixel(image, i, r, pixel);
        }
    }
    GC gc = XCreateGC(dpy, xid, 0, nullptr);
    XPutImage(dpy, xid, gc, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(dpy, gc);
    XDestroyImage(image); // frees the pixels too
    // Success only when the trap reports no X error up to this point, so a request the server
    // rejected returns false.
    return trap.sync() == 0;
}

// A null dc is accepted; a non-null handle that names no context is refused.
HDC CreateCompatibleDC(HDC dc) {
    if (dc && !FindDc(dc))
        return 0;
    Platform& p = P();
    // The new context starts with the stock bitmap and stock palette selected and no window.
    DeviceContext context;
    context.memory = true;
    context.bitmap = StockBitmap();
    context.palette = StockPalette();
    const HDC handle = p.newHandle();
    p.dcs.emplace(handle, context);
    return handle;
}

// Only the context is removed; a bitmap or palette selected into it stays in its table under its
// own handle.
BOOL DeleteDC(HDC dc) {
    const DeviceContext* context = FindDc(dc);
    if (!context || !context->memory)
        return 0; // window contexts go back with ReleaseDC
    P().dcs.erase(dc);
    return 1;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    const DeviceContext* context = FindDc(dc);
    if (!context)
        return 0;
    switch (type) {
    case OBJ_BITMAP: return context->bitmap;
    // Goes through PaletteOf, so a context with no palette reports the stock one rather than 0.
    case OBJ_PAL: return PaletteOf(*context);
    case OBJ_FONT: return context->font;
    default: return 0;
    }
}

// Only an uncompressed, RGB-coloured, bottom-up section in ordinary memory is made; every other
// request gives 0.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE32 section, DWORD offset) {
    // Cleared first so every failure path leaves the caller's pointer null.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section != 0 || offset != 0)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int depth = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (!IsIndexed(depth) && depth != 24 && depth != 32))
        return 0;
    // Bottom-up only; the size limits are the decoder's.
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > bmp::kMaxSide || h.biHeight > bmp::kMaxSide ||
        static_cast<std::int64_t>(Stride(h.biWidth, depth)) * h.biHeight > bmp::kMaxPixelBytes)
        return 0;
    Bitmap b;
    try {
        b.width = h.biWidth;
        b.height = h.biHeight;
        b.bits = depth;
        // Every pixel starts at 0, which is black in a true-colour bitmap and entry 0 of the table
        // in an indexed one.
        b.pixels.assign(b.stride() * static_cast<std::size_t>(b.height), 0);
        if (IsIndexed(depth)) {
            const std::size_t full = std::size_t{1} << depth;
            // biClrUsed 0 means a full table of 2^depth; a larger number is cut to that, so at
            // most 2^depth entries are read.
            const std::size_t given = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, full) : full;
            // The colour table follows the header at biSize bytes, four bytes per entry as blue,
            // green, red, reserved; only the first three are kept.
            const auto* table = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
            // The table always gets 2^depth entries, black beyond those given, so any index read
            // from the pixels has an entry.
            b.colours.assign(full, bmp::Colour{0, 0, 0});
            for (std::size_t i = 0; i < given; ++i)
                b.colours[i] = {table[i * 4], table[i * 4 + 1], table[i * 4 + 2]};
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Platform& p = P();
    const HBITMAP handle = p.newHandle();
    // The caller's pointer goes to the pixels of the stored bitmap, not to the local one whose
    // contents were moved.
    Bitmap& stored = p.bitmaps.emplace(handle, std::move(b)).first->second;
    if (bits)
        *bits = stored.pixels.data();
    return handle;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    Bitmap* b = FindBitmap(bitmap);
    if (!FindDc(dc) || !b || !info || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // With no buffer only the header is filled, describing the bitmap at its own depth, and the
    // height is returned.
    if (!bits) {
        h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                             b->width,
                             b->height,
                             1,
                             static_cast<std::uint16_t>(b->bits),
                             BI_RGB,
                             static_cast<DWORD>(b->pixels.size()),
                             0,
                             0,
                             0,
                             0};
        return b->height;
    }
    // Rows can be delivered only as 24 or 32 bits and at the bitmap's own width, whatever the
    // bitmap's depth.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth != b->width || h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (h.biBitCount != 24 && h.biBitCount != 32))
        return 0;
    if (start >= static_cast<UINT>(b->height))
        return 0;
    const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(b->height) - start));
    const bool topDown = h.biHeight < 0;
    const std::size_t stride = Stride(b->width, h.biBitCount);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(b->width) * 3);
    for (int i = 0; i < count; ++i) {
        // Height 10, start 2, count 3: bottom-up output row 0 is row 2 from the bottom (row 7 from
        // the top); a negative biHeight asks for top-down order, so output row 0 is then row 4
        // from the bottom.
        const int fromBottom = static_cast<int>(start) + (topDown ? count - 1 - i : i);
        ReadBgr(*b, b->height - 1 - fromBottom, 0, b->width, row.data());
        std::uint8_t* dst = static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(i) * stride;
        if (h.biBitCount == 24) {
            std::memcpy(dst, row.data(), row.size());
            // The padding at the end of each 24-bit row is zeroed rather than left as the caller's
            // bytes.
            std::memset(dst + row.size(), 0, stride - row.size());
        } else {
            for (int x = 0; x < b->width; ++x) {
                std::memcpy(dst + x * 4, &row[static_cast<std::size_t>(x) * 3], 3);
                dst[x * 4 + 3] = 0;
            }
        }
    }
    return count;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
    const Bitmap* b = BitmapOf(FindDc(dc));
    // The table comes from the bitmap selected into a memory context; a true-colour bitmap has an
    // empty table and gives 0.
    if (!b || !colours || b->colours.size() <= start)
        return 0;
    const UINT copied = std::min<UINT>(count, static_cast<UINT>(b->colours.size()) - start);
    for (UINT i = 0; i < copied; ++i) {
        const bmp::Colour& c = b->colours[start + i];
        // Entries are stored blue, green, red, matching RGBQUAD's field order, so they copy
        // straight across.
        colours[i] = RGBQUAD{c[0], c[1], c[2], 0};
    }
    return copied;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // 0x300 is the only palette version accepted, and an empty palette is refused.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return 0;
    std::vector<PALETTEENTRY> entries(palette->palNumEntries);
    // Exactly palNumEntries entries are read from the caller's trailing array.
    std::memcpy(entries.data(), palette->palPalEntry, entries.size() * sizeof(PALETTEENTRY));
    Platform& p = P();
    const HPALETTE handle = p.newHandle();
    p.palettes.emplace(handle, std::move(entries));
    return handle;
}

HPALETTE CreateHalftonePalette(HDC dc) {
    if (!FindDc(dc))
        return 0;
    std::vector<PALETTEENTRY> entries;
    entries.reserve(256);
    // A 6x6x6 cube in steps of 51 (216 entries) plus 40 greys gives 256 entries.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                entries.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                                   static_cast<std::uint8_t>(b * 51), 0});
    // Greys between the cube's own six, evenly spread; none repeats a cube grey.
    for (int k = 1; k <= 40; ++k) {
        // k 1 gives 275 / 41 = 6 and k 40 gives 249, spreading the greys across the range.
        const auto grey = static_cast<std::uint8_t>((255 * k + 20) / 41);
        entries.push_back({grey, grey, grey, 0});
    }
    Platform& p = P();
    const HPALETTE handle = p.newHandle();
    p.palettes.emplace(handle, std::move(entries));
    return handle;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto it = P().palettes.find(palette);
    if (it == P().palettes.end())
        return 0;
    const std::vector<PALETTEENTRY>& all = it->second;
    // With no buffer the call reports how many entries the palette has.
    if (!entries)
        return static_cast<UINT>(all.size());
    if (start >= all.size())
        return 0;
    const UINT copied = std::min<UINT>(count, static_cast<UINT>(all.size()) - start);
    std::copy_n(all.begin() + start, copied, entries);
    return copied;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    DeviceContext* context = FindDc(dc);
    // An unknown palette leaves the context as it was.
    if (!context || !P().palettes.count(palette))
        return 0;
    // The previous palette is reported through PaletteOf, so the stock palette comes back if none
    // had been selected.
    const HPALETTE previous = PaletteOf(*context);
    context->palette = palette;
    return previous;
}

UINT RealizePalette(HDC dc) {
    const DeviceContext* context = FindDc(dc);
    if (!context)
        return 0;
    // Returns the number of entries of the selected or stock palette; nothing is sent to the
    // display.
    auto it = P().palettes.find(PaletteOf(*context));
    return it == P().palettes.end() ? 0 : static_cast<UINT>(it->second.size());
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    DeviceContext* to = FindDc(dst);
    Bitmap* from = BitmapOf(FindDc(src));
    // Only a plain copy is done, and only from a memory context that has a bitmap.
    if (!to || !from || rop != SRCCOPY)
        return 0;
    // A window destination is drawn at once through BlitToWindow rather than into any bitmap.
    if (!to->memory) {
        WindowRecord* rec = FindWindow(to->hwnd);
        return rec ? BlitToWindow(rec, x, y, width, height, *from, srcX, srcY) : 0;
    }
    Bitmap* target = BitmapOf(to);
    // Writing is possible only into 24- or 32-bit bitmaps; the source may be indexed, being read
    // through its colour table.
    if (!target || (target->bits != 24 && target->bits != 32))
        return 0;
    // As for windows, a copy clipped to nothing returns success.
    if (!Clip(x, y, width, height, srcX, srcY, from->width, from->height, target->width, target->height))
        return 1;
    std::vector<std::uint8_t> rows;
    // Copying within one bitmap reads the whole area first, so source rows are not overwritten
    // before they are read.
    if (target == from) {
        // Within one bitmap the areas may overlap: read all of the source first.
        rows.resize(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
        for (int r = 0; r < height; ++r)
            ReadBgr(*from, srcY + r, srcX, width, &rows[static_cast<std::size_t>(r) * width * 3]);
        for (int r = 0; r < height; ++r)
            WriteBgr(*target, y + r, x, width, &rows[static_cast<std::size_t>(r) * width * 3]);
        return 1;
    }
    // Distinct bitmaps cannot overlap, so a single row buffer is reused for each row.
    rows.resize(static_cast<std::size_t>(width) * 3);
    for (int r = 0; r < height; ++r) {
        ReadBgr(*from, srcY + r, srcX, width, rows.data());
        WriteBgr(*target, y + r, x, width, rows.data());
    }
    return 1;
}

} // namespace desktop
} // namespace nembra
