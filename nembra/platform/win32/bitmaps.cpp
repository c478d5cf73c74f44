// BMP files on Windows: decoded by the library's own decoder into a DIB section, so that a file loads
// the same way, or is refused with the same reason, on both platforms. (The system's loader accepts
// some truncated and overrunning files and refuses 2-bit ones.)
#include "nembra/platform/common/fileimage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace nembra {
inline namespace desktop {

namespace {

// A bottom-up DIB section holding `image`: its own depth and colour table at 1, 4 or 8 bits.
HBITMAP DibSectionOf(const bmp::Image& image) {
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + image.colours.size() * sizeof(RGBQUAD));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = image.width;
    header->biHeight = image.height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(image.bits);
    header->biCompression = BI_RGB;
    header->biClrUsed = static_cast<DWORD>(image.colours.size());
    auto* colours = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (std::size_t i = 0; i < image.colours.size(); ++i)
        colours[i] = RGBQUAD{image.colours[i][0], image.colours[i][1], image.colours[i][2], 0};
    void* bits = nullptr;
    const HBITMAP bitmap =
        ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits)
        std::memcpy(bits, image.pixels.data(), image.pixels.size()); // the same 4-byte row padding
    return bitmap;
}

} // namespace

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags) {
    if (!IsBmpFileLoad(type, name, cx, cy, flags))
        return ::LoadImageA(instance, name, type, cx, cy, flags);
    bmp::Image image;
    if (!DecodeBmpFile(name, flags, image))
        return nullptr;
    const HBITMAP bitmap = DibSectionOf(image);
    if (!bitmap)
        std::fprintf(stderr, "nembra: cannot load image \"%s\": no memory for a %dx%d bitmap\n",
                     Latin1ToUtf8(name).c_str(), image.width, image.height);
    return bitmap;
}

} // namespace desktop
} // namespace nembra
