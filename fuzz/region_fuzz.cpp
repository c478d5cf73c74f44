// Runs a short program of region operations decoded from the input on win::rgn::Region and on a plain
// set of cells, and aborts on any disagreement or on a region that breaks the banded form of region.h.
//
// The model works on the grid that the program's own edges cut: every result of these operations has
// its edges among the input edges, so one cell per pair of neighbouring edges is exact, and the model
// stays small even for coordinates at the ends of the int32 range.
//
// Input: steps of one opcode byte and its operands, until the input or the rectangle budget runs out.
//   FromRects  slot, count (0..7), then count rectangles
//   FromRect   slot, one rectangle
//   Combine    slot a, slot b, op, slot into
//   UnionWith  slot into, slot other (it may be the same)
// A rectangle is four coordinates; a coordinate byte below 0xE0 is a small value (-16..16), the others
// pick an extreme value or, for 0xFF, the next four bytes as a raw int32.
#include "nembra/platform/linux/region.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using win::rgn::Op;
using win::rgn::Rect;
using win::rgn::Region;

constexpr std::size_t kSlots = 4;
constexpr std::size_t kMaxRects = 24;
constexpr std::size_t kMaxSteps = 24;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::array<std::int32_t, 31> kExtremes = {
    kMin,      kMin + 1, kMin + 2,     kMin / 2, -(1 << 24), -65537, -65536, -32769, -32768, -32767, -256,
    -255,      -17,      17,           255,      256,        32766,  32767,  32768,  32769,  65535,  65536,
    (1 << 24), kMax / 2, kMax / 2 + 1, kMax - 2, kMax - 1,   kMax,   -1,     0,      1};

void Fail(const char* what) {
    std::fprintf(stderr, "region_fuzz: %s\n", what);
    std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::int32_t coordinate() {
        const std::uint8_t b = byte();
        if (b < 0xE0)
            return static_cast<std::int32_t>(b % 33) - 16;
        if (b < 0xFF)
            return kExtremes[b - 0xE0];
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{byte()} << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    Rect rect() {
        Rect r;
        r.left = coordinate();
        r.top = coordinate();
        r.right = coordinate();
        r.bottom = coordinate();
        return r;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

enum class Kind { FromRects, FromRect, Combine, UnionWith };

struct Step {
    Kind kind = Kind::FromRects;
    std::size_t into = 0, a = 0, b = 0;
    Op op = Op::Or;
    std::vector<Rect> rects;
};

// The edges of the program cut the plane into cells; column i is [xs[i], xs[i+1]).
struct Grid {
    std::vector<std::int64_t> xs, ys;
    std::size_t columns() const { return xs.size() - 1; }
    std::size_t rows() const { return ys.size() - 1; }
    std::size_t cells() const { return columns() * rows(); }
};

using Cells = std::vector<bool>;

Cells ModelOf(const Grid& g, const std::vector<Rect>& rects) {
    Cells cells(g.cells(), false);
    for (const Rect& r : rects) {
        const std::int64_t l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
        const std::int64_t t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
        for (std::size_t y = 0; y < g.rows(); ++y)
            for (std::size_t x = 0; x < g.columns(); ++x)
                if (l <= g.xs[x] && g.xs[x + 1] <= rt && t <= g.ys[y] && g.ys[y + 1] <= b)
                    cells[y * g.columns() + x] = true;
    }
    return cells;
}

bool Keeps(Op op, bool a, bool b) {
    switch (op) {
    case Op::And: return a && b;
    case Op::Or: return a || b;
    case Op::Xor: return a != b;
    case Op::Diff: return a && !b;
    }
    return false;
}

// The banded form: bands top to bottom, apart and not empty; spans sorted, apart and not touching;
// two bands that touch never hold the same spans.
void CheckForm(const Region& r) {
    const auto& bands = r.bands();
    const auto& spans = r.spans();
    if (bands.empty() != spans.empty() || r.Empty() != bands.empty())
        Fail("bands and spans disagree on emptiness");
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const std::size_t end = i + 1 < bands.size() ? bands[i + 1].first : spans.size();
        if (bands[i].top >= bands[i].bottom)
            Fail("band without rows");
        if ((i == 0 && bands[i].first != 0) || bands[i].first >= end || end > spans.size())
            Fail("band without spans or with spans out of order");
        if (i > 0 && bands[i - 1].bottom > bands[i].top)
            Fail("bands overlap or are out of order");
        for (std::size_t s = bands[i].first; s < end; ++s) {
            if (spans[s].left >= spans[s].right)
                Fail("span without columns");
            if (s > bands[i].first && spans[s - 1].right >= spans[s].left)
                Fail("spans overlap, touch or are out of order");
        }
        if (i > 0 && bands[i - 1].bottom == bands[i].top) {
            const std::size_t above = bands[i - 1].first, count = end - bands[i].first;
            if (bands[i].first - above == count &&
                std::equal(spans.begin() + static_cast<std::ptrdiff_t>(above),
                           spans.begin() + static_cast<std::ptrdiff_t>(bands[i].first),
                           spans.begin() + static_cast<std::ptrdiff_t>(bands[i].first)))
                Fail("touching bands with the same spans are not coalesced");
        }
    }
    if (r.RectCount() != spans.size())
        Fail("RectCount is not the number of spans");
    const std::vector<Rect> rects = r.Rects();
    if (rects.size() != spans.size())
        Fail("Rects does not give one rectangle per span");
    Rect bounds{};
    for (std::size_t i = 0, band = 0; i < rects.size(); ++i) {
        while (band + 1 < bands.size() && bands[band + 1].first <= i)
            ++band;
        const Rect expected{spans[i].left, bands[band].top, spans[i].right, bands[band].bottom};
        if (!(rects[i] == expected))
            Fail("Rects out of step with the bands");
        bounds = i == 0 ? rects[i]
                        : Rect{std::min(bounds.left, rects[i].left), std::min(bounds.top, rects[i].top),
                               std::max(bounds.right, rects[i].right), std::max(bounds.bottom, rects[i].bottom)};
    }
    if (!(r.Bounds() == bounds))
        Fail("Bounds is not the box of the rectangles");
    // The same rectangles build the same region (the round trip of region data).
    if (!(Region::FromRects(rects.data(), rects.size()) == r))
        Fail("the region's own rectangles build another region");
}

// The region covers exactly the model's cells: asked at both corners of every cell and just outside
// its box, and built again from the cells it is the same representation.
void CheckAgainstModel(const Region& r, const Grid& g, const Cells& cells) {
    std::vector<Rect> rects;
    for (std::size_t y = 0; y < g.rows(); ++y)
        for (std::size_t x = 0; x < g.columns(); ++x) {
            const bool in = cells[y * g.columns() + x];
            if (r.Contains(g.xs[x], g.ys[y]) != in || r.Contains(g.xs[x + 1] - 1, g.ys[y + 1] - 1) != in)
                Fail("Contains disagrees with the model");
            if (in)
                rects.push_back({static_cast<std::int32_t>(g.xs[x]), static_cast<std::int32_t>(g.ys[y]),
                                 static_cast<std::int32_t>(g.xs[x + 1]), static_cast<std::int32_t>(g.ys[y + 1])});
        }
    for (std::int64_t x : {g.xs.front() - 1, g.xs.back()})
        for (std::int64_t y : {g.ys.front() - 1, g.ys.front(), g.ys.back() - 1, g.ys.back()})
            if (r.Contains(x, y))
                Fail("Contains outside every rectangle");
    if (!(Region::FromRects(rects.data(), rects.size()) == r))
        Fail("the region differs from the model's cells");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    std::vector<Step> steps;
    std::size_t rectCount = 0;
    while (in.more() && steps.size() < kMaxSteps && rectCount < kMaxRects) {
        Step step;
        step.kind = static_cast<Kind>(in.byte() % 4);
        switch (step.kind) {
        case Kind::FromRects: {
            step.into = in.byte() % kSlots;
            const std::size_t n = std::min<std::size_t>(in.byte() % 8, kMaxRects - rectCount);
            for (std::size_t i = 0; i < n; ++i)
                step.rects.push_back(in.rect());
            break;
        }
        case Kind::FromRect:
            step.into = in.byte() % kSlots;
            step.rects.push_back(in.rect());
            break;
        case Kind::Combine:
            step.a = in.byte() % kSlots;
            step.b = in.byte() % kSlots;
            step.op = static_cast<Op>(in.byte() % 4);
            step.into = in.byte() % kSlots;
            break;
        case Kind::UnionWith:
            step.into = in.byte() % kSlots;
            step.a = in.byte() % kSlots;
            break;
        }
        rectCount += step.rects.size();
        steps.push_back(std::move(step));
    }

    Grid grid;
    for (const Step& step : steps)
        for (const Rect& r : step.rects) {
            grid.xs.insert(grid.xs.end(), {r.left, r.right});
            grid.ys.insert(grid.ys.end(), {r.top, r.bottom});
        }
    for (auto* axis : {&grid.xs, &grid.ys}) {
        axis->push_back(0); // so the empty program still has one cell
        axis->push_back(1);
        std::sort(axis->begin(), axis->end());
        axis->erase(std::unique(axis->begin(), axis->end()), axis->end());
    }

    std::array<Region, kSlots> regions;
    std::array<Cells, kSlots> models;
    models.fill(Cells(grid.cells(), false));
    for (const Step& step : steps) {
        switch (step.kind) {
        case Kind::FromRects:
            regions[step.into] = Region::FromRects(step.rects.data(), step.rects.size());
            models[step.into] = ModelOf(grid, step.rects);
            break;
        case Kind::FromRect:
            regions[step.into] = Region::FromRect(step.rects[0]);
            models[step.into] = ModelOf(grid, step.rects);
            if (!(regions[step.into] == Region::FromRects(step.rects.data(), 1)))
                Fail("FromRect and FromRects of one rectangle differ");
            break;
        case Kind::Combine: {
            Cells cells(grid.cells());
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i] = Keeps(step.op, models[step.a][i], models[step.b][i]);
            regions[step.into] = Region::Combine(regions[step.a], regions[step.b], step.op);
            models[step.into] = std::move(cells);
            break;
        }
        case Kind::UnionWith: {
            const Region expected = Region::Combine(regions[step.into], regions[step.a], Op::Or);
            regions[step.into].UnionWith(regions[step.a]);
            if (!(regions[step.into] == expected))
                Fail("UnionWith in place differs from Combine with Or");
            for (std::size_t i = 0; i < models[step.into].size(); ++i)
                models[step.into][i] = models[step.into][i] || models[step.a][i];
            break;
        }
        }
        CheckForm(regions[step.into]);
        CheckAgainstModel(regions[step.into], grid, models[step.into]);
    }
    return 0;
}
