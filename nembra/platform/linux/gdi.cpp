// GDI objects: bitmaps loaded from files, selection into contexts, object queries and deletion.
#include "nembra/platform/common/fileimage.h"
#include "nembra/platform/linux/model.h"

#include <cstring>

namespace nembra {
inline namespace desktop {

using namespace model;

namespace {

// Scans the font, bitmap and palette slots of every device context, so DeleteObject can refuse an
// object that is still selected somewhere.
bool SelectedAnywhere(HGDIOBJ object) {
    for (const auto& [handle, dc] : P().dcs)
        if (dc.font == object || dc.bitmap == object || dc.palette == object)
            return true;
    return false;
}

// True when some window record uses this region as its shape; DeleteObject keeps such regions.
bool OwnedByWindow(HRGN region) {
    for (const auto& [handle, rec] : P().windows)
        if (rec->shape == region)
            return true;
    return false;
}

} // namespace

// Only plain BMP file loads pass IsBmpFileLoad. The decoded image goes into the bitmap table under
// a fresh handle, and any failure returns 0.
HANDLE32 LoadImageA(HINSTANCE, const char* name, UINT type, int cx, int cy, UINT flags) {
    if (!IsBmpFileLoad(type, name, cx, cy, flags))
        return 0; // cursor and icon files, resources and scaled loads are not offered
    bmp::Image image;
    if (!DecodeBmpFile(name, flags, image))
        return 0;
    Platform& p = P();
    const HBITMAP handle = p.newHandle();
    p.bitmaps.emplace(handle, std::move(image));
    return handle;
}

// A bitmap fills a whole BITMAP record and needs room for all of it. A palette writes only its
// 16-bit entry count, so it needs 2 bytes. Any other handle, a null buffer or a short buffer gives
// 0.
int GetObjectA(HGDIOBJ object, int size, void* out) {
    Platform& p = P();
    if (auto it = p.bitmaps.find(object); it != p.bitmaps.end()) {
        if (!out || size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        Bitmap& b = it->second;
        BITMAP record{};
        record.bmWidth = b.width;
        record.bmHeight = b.height;
        record.bmWidthBytes = static_cast<std::int32_t>(b.stride());
        record.bmPlanes = 1;
        record.bmBitsPixel = static_cast<std::uint16_t>(b.bits);
        // This points into the stored pixel vector, so it stays valid only while that bitmap is
        // alive and its pixels keep their size.
        record.bmBits = b.pixels.data();
        std::memcpy(out, &record, sizeof record);
        return sizeof record;
    }
    if (auto it = p.palettes.find(object); it != p.palettes.end()) {
        if (!out || size < 2)
            return 0;
        const auto count = static_cast<std::uint16_t>(it->second.size());
        std::memcpy(out, &count, sizeof count);
        return sizeof count;
    }
    return 0;
}

// Any context takes a font, but only a memory context takes a bitmap. On success the call returns
// what it replaced, and on failure it returns 0.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Platform& p = P();
    auto it = p.dcs.find(dc);
    if (it == p.dcs.end())
        return 0;
    DeviceContext& context = it->second;
    if (p.fonts.count(object)) {
        const HGDIOBJ previous = context.font;
        context.font = object;
        return previous;
    }
    if (p.bitmaps.count(object) && context.memory) {
        // The stock bitmap may sit in several contexts at once, and reselecting a context's own
        // bitmap is allowed. Any other bitmap already held by another context is refused.
        if (object != p.stockBitmap && object != context.bitmap)
            for (const auto& [handle, other] : p.dcs)
                if (other.bitmap == object)
                    return 0; // a bitmap draws into one memory context at a time
        const HGDIOBJ previous = context.bitmap;
        context.bitmap = object;
        return previous;
    }
    return 0; // palettes go through SelectPalette; window contexts take no bitmap
}

BOOL DeleteObject(HGDIOBJ object) {
    Platform& p = P();
    // An object still selected into a context, a window's own region and the stock objects stay, as on
    // the desktop.
    if (!object || object == p.stockBitmap || object == p.stockPalette || SelectedAnywhere(object))
        return 0;
    if (p.regions.count(object) && OwnedByWindow(object))
        return 0;
    // Each erase returns how many entries it removed, so the sum is nonzero when any of the four
    // tables held the handle.
    return p.bitmaps.erase(object) + p.fonts.erase(object) + p.palettes.erase(object) + p.regions.erase(object) > 0;
}

HGDIOBJ GetStockObject(int index) {
    switch (index) {
    // Made on first request and then reused, so repeated calls return the same handle.
    case NULL_BRUSH: {
        Platform& p = P();
        if (!p.nullBrush)
            p.nullBrush = p.newHandle();
        return p.nullBrush;
    }
    case DEFAULT_PALETTE: {
        // The default palette is whatever a fresh memory context starts with, so a throwaway
        // context is opened just to read it.
        const HDC dc = CreateCompatibleDC(0);
        const HGDIOBJ palette = GetCurrentObject(dc, OBJ_PAL);
        DeleteDC(dc);
        return palette;
    }
    default: return 0;
    }
}

HANDLE32 GetCurrentProcess() { return 0xFFFFFFFF; }

DWORD GetGuiResources(HANDLE32 process, DWORD flags) {
    const Platform& p = P();
    if (process != GetCurrentProcess() || flags != GR_GDIOBJECTS)
        return 0;
    std::size_t count = p.bitmaps.size() + p.palettes.size() + p.regions.size() + p.fonts.size();
    // Subtracts one for each stock handle that is set, then adds one per memory context. With 3
    // bitmaps, 1 palette, 1 font, both stock handles set and 2 memory contexts, that is 5 - 2 + 2
    // = 5.
    count -= (p.stockBitmap != 0) + (p.stockPalette != 0);
    for (const auto& [handle, dc] : p.dcs)
        count += dc.memory;
    return static_cast<DWORD>(count);
}

} // namespace desktop
} // namespace nembra
