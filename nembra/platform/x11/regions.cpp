// Region handles over the banded regions of region.h, and window shapes through the X Shape extension.
#include "nembra/platform/x11/x11.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace nembra {
inline namespace desktop {

using namespace x11;

namespace {

// Returns nullptr for a handle not in P().regions. The pointer stays valid only until that handle
// is erased.
rgn::Region* FindRegion(HRGN region) {
    auto it = P().regions.find(region);
    return it == P().regions.end() ? nullptr : &it->second;
}

// For example, one rectangle gives SIMPLEREGION and two give COMPLEXREGION.
int KindOf(const rgn::Region& r) { return r.Empty() ? NULLREGION : r.RectCount() == 1 ? SIMPLEREGION : COMPLEXREGION; }

// The region moves into P().regions, which owns it under the fresh handle.
HRGN NewRegion(rgn::Region region) {
    Platform& p = P();
    const HRGN handle = p.newHandle();
    p.regions.emplace(handle, std::move(region));
    return handle;
}

bool HaveShape(Display* dpy) {
    // A negative value means not asked yet; after one query the answer is cached as 1 or 0.
    if (X().shapeExtension < 0) {
        int eventBase = 0, errorBase = 0;
        X().shapeExtension = XShapeQueryExtension(dpy, &eventBase, &errorBase) ? 1 : 0;
    }
    return X().shapeExtension == 1;
}

// X rectangles hold 16-bit coordinates: the part of a region they can say.
std::vector<XRectangle> ShapeRectangles(const rgn::Region& region, int dx, int dy) {
    // The clip box is shifted back by the offset, so every coordinate fits a short once dx and dy
    // are added. With dx = 10, left is -32778 and becomes -32768.
    constexpr std::int32_t kLow = std::numeric_limits<short>::min(), kHigh = std::numeric_limits<short>::max();
    const rgn::Region sayable = rgn::Region::Combine(
        region, rgn::Region::FromRect({kLow - dx, kLow - dy, kHigh - dx, kHigh - dy}), rgn::Op::And);
    std::vector<XRectangle> rects;
    rects.reserve(sayable.RectCount());
    for (const rgn::Rect& r : sayable.Rects())
        rects.push_back({static_cast<short>(r.left + dx), static_cast<short>(r.top + dy),
                         static_cast<unsigned short>(r.right - r.left), static_cast<unsigned short>(r.bottom - r.top)});
    return rects;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return NewRegion(rgn::Region::FromRect({left, top, right, bottom}));
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
    // The identity transform is as good as none; other transforms are not supported.
    const bool identity = !xform || (xform->eM11 == 1 && xform->eM12 == 0 && xform->eM21 == 0 && xform->eM22 == 1 &&
                                     xform->eDx == 0 && xform->eDy == 0);
    // The size must cover at least the header before the header is read.
    if (!identity || !data || size < sizeof(RGNDATAHEADER))
        return 0;
    const RGNDATAHEADER header = data->rdh;
    // The product is taken in 64 bits, so a huge nCount can't wrap and pass the check against the
    // bytes left after the header.
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES ||
        std::uint64_t{header.nCount} * sizeof(RECT) > size - sizeof(RGNDATAHEADER))
        return 0;
    try {
        // The rectangles are copied out as bytes, because the caller's buffer need not be aligned
        // for rgn::Rect.
        std::vector<rgn::Rect> rects(header.nCount);
        if (!rects.empty())
            std::memcpy(static_cast<void*>(rects.data()), reinterpret_cast<const std::uint8_t*>(data) + sizeof header,
                        rects.size() * sizeof(rgn::Rect));
        return NewRegion(rgn::Region::FromRects(rects.data(), rects.size()));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
// The byte copies in ExtCreateRegion and GetRegionData rely on the two layouts matching.
static_assert(sizeof(rgn::Rect) == sizeof(RECT));

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    rgn::Region* target = FindRegion(dst);
    const rgn::Region* a = FindRegion(src1);
    // RGN_COPY never looks up src2, so a 0 or stale src2 is accepted for a copy.
    const rgn::Region* b = mode == RGN_COPY ? a : FindRegion(src2);
    // dst may be the same handle as either source.
    if (!target || !a || !b)
        return ERROR;
    try {
        switch (mode) {
        case RGN_COPY: *target = *a; break;
        case RGN_OR:
            // In place, a region grown batch by batch keeps the bands above the new batch untouched.
            if (target == a)
                target->UnionWith(*b);
            else if (target == b)
                target->UnionWith(*a);
            else
                *target = rgn::Region::Combine(*a, *b, rgn::Op::Or);
            break;
        // The result is built apart and then assigned, so an allocation failure leaves dst as it
        // was.
        case RGN_AND: *target = rgn::Region::Combine(*a, *b, rgn::Op::And); break;
        case RGN_XOR: *target = rgn::Region::Combine(*a, *b, rgn::Op::Xor); break;
        case RGN_DIFF: *target = rgn::Region::Combine(*a, *b, rgn::Op::Diff); break;
        default: return ERROR;
        }
    } catch (const std::bad_alloc&) {
        return ERROR;
    }
    return KindOf(*target);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    const rgn::Region* r = FindRegion(region);
    return r && r->Contains(x, y);
}

int GetRgnBox(HRGN region, RECT* box) {
    const rgn::Region* r = FindRegion(region);
    if (!r || !box)
        return ERROR;
    const rgn::Rect bounds = r->Bounds();
    *box = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    return KindOf(*r);
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
    const rgn::Region* r = FindRegion(region);
    if (!r)
        return 0;
    // Computed in 64 bits; a size that can't fit a DWORD makes the call fail with 0.
    const std::uint64_t needed = sizeof(RGNDATAHEADER) + std::uint64_t{r->RectCount()} * sizeof(RECT);
    if (needed > std::numeric_limits<DWORD>::max())
        return 0;
    // With no buffer, the call only reports the bytes needed.
    if (!data)
        return static_cast<DWORD>(needed);
    if (size < needed)
        return 0;
    const rgn::Rect bounds = r->Bounds();
    const RGNDATAHEADER header{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(r->RectCount()),
                               static_cast<DWORD>(r->RectCount() * sizeof(RECT)),
                               RECT{bounds.left, bounds.top, bounds.right, bounds.bottom}};
    data->rdh = header;
    const std::vector<rgn::Rect> rects = r->Rects();
    if (!rects.empty())
        std::memcpy(reinterpret_cast<std::uint8_t*>(data) + sizeof header, static_cast<const void*>(rects.data()),
                    rects.size() * sizeof(RECT));
    // On success the call returns the caller's size, not the bytes written.
    return size;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    const rgn::Region* ra = FindRegion(a);
    const rgn::Region* rb = FindRegion(b);
    // An unknown handle on either side makes the regions unequal.
    return ra && rb && *ra == *rb;
}

// On success the window owns the region: its handle is erased when a later call replaces it. A
// null region removes the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    WindowRecord* rec = FindWindow(hwnd);
    Display* dpy = X().display;
    const rgn::Region* shape = region ? FindRegion(region) : nullptr;
    if (!rec || (region && !shape))
        return 0;
    // One region can't shape two windows, since each would erase it on replacement.
    for (const auto& [handle, other] : P().windows)
        if (region && other->shape == region && other.get() != rec)
            return 0; // another window's region
#ifdef NEMBRA_WAYLAND
    if (rec->wl) {
        // Region coordinates start at the outer corner, which on Wayland is the client area's.
        const HRGN previous = rec->shape;
        rec->shape = region;
        // Passing the window's current region again keeps it alive.
        if (previous && previous != region)
            P().regions.erase(previous);
        wayland::ApplyShape(rec);
        if (redraw)
            rec->invalid = true;
        return 1;
    }
#endif
    // Without a display or the Shape extension the call fails, and the shape stays as it was.
    if (!dpy || !HaveShape(dpy))
        return 0;
    ErrorTrap trap;
    if (shape) {
        // Region coordinates start at the outer corner; the X window is the client area inside the frame.
        int dx = 0, dy = 0;
        RECT outer{};
        // Child windows keep offset 0. For a top-level window with its frame at 100 and its client
        // area at 104, dx = -4, so region x 4 lands on client x 0.
        if (!(rec->style & WS_CHILD) && GetWindowRect(hwnd, &outer)) {
            ::Window child = 0;
            int clientX = 0, clientY = 0;
            XTranslateCoordinates(dpy, rec->x->xid, X().root, 0, 0, &clientX, &clientY, &child);
            dx = outer.left - clientX;
            dy = outer.top - clientY;
        }
        std::vector<XRectangle> rects = ShapeRectangles(*shape, dx, dy);
        // The rectangles come from a banded region, so they are handed over with the YXBanded
        // ordering hint.
        XShapeCombineRectangles(dpy, rec->x->xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, YXBanded);
    } else {
        // A None mask drops the shape, and the window goes back to its plain rectangle.
        XShapeCombineMask(dpy, rec->x->xid, ShapeBounding, 0, 0, XNone, ShapeSet);
    }
    // On an X error the window keeps its old region and the caller still owns the new one.
    if (trap.sync() != 0)
        return 0;
    const HRGN previous = rec->shape;
    rec->shape = region;
    if (previous && previous != region)
        P().regions.erase(previous);
    if (redraw)
        rec->invalid = true;
    return 1;
}

// Copies the window's shape into the caller's region, which stays the caller's. A window without a
// shape gives ERROR.
int GetWindowRgn(HWND hwnd, HRGN region) {
    const WindowRecord* rec = FindWindow(hwnd);
    rgn::Region* target = FindRegion(region);
    const rgn::Region* shape = rec && rec->shape ? FindRegion(rec->shape) : nullptr;
    if (!target || !shape)
        return ERROR;
    // Asking with the window's own region handle just reports its kind.
    if (target != shape)
        *target = *shape;
    return KindOf(*target);
}

} // namespace desktop
} // namespace nembra
