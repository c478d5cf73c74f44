// Bitmaps and regions from BMP files: the regions BITMAPTOREGION cuts from small pictures, the palettes
// LOADBMPFROMFILE makes, and, on real windows, window shapes and bitmaps copied onto the screen.
#include <nembra/nembra.h>

#include "nembra/platform/win.h"

#include "bmpfile.h"
#include "pump.h"
#include "regions.h"
#include "tempdir.h"
#include "driver.h"

// gtest before Xlib: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace nembra; // the desktop's names: nembra's own on Linux, the system's on Windows
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::BmpFile;
using testsupport::Bytes;

namespace {

constexpr std::uint32_t kMagenta = 0x00FF00FF; // COLORREF: red 255, green 0, blue 255

using testsupport::Box;
using testsupport::RectsOf;

// One region of all the rectangles, made in one ExtCreateRegion call.
HRGN RegionOf(const std::vector<Box>& boxes) {
    std::vector<std::uint8_t> bytes(sizeof(RGNDATAHEADER) + boxes.size() * sizeof(RECT));
    const RGNDATAHEADER header{sizeof header, RDH_RECTANGLES, static_cast<DWORD>(boxes.size()), 0, {}};
    std::memcpy(bytes.data(), &header, sizeof header);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const RECT r{boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
        std::memcpy(bytes.data() + sizeof header + i * sizeof r, &r, sizeof r);
    }
    return ExtCreateRegion(nullptr, static_cast<DWORD>(bytes.size()), reinterpret_cast<const RGNDATA*>(bytes.data()));
}

// How many GDI objects the process holds, where the desktop counts them (Wine's GetGuiResources
// answers 0 for every process). Compared as optionals, an uncounted desktop checks nothing.
std::optional<DWORD> GdiObjects() {
    const HRGN probe = CreateRectRgn(0, 0, 1, 1);
    const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    DeleteObject(probe);
    if (count == 0)
        return std::nullopt;
    return count - 1;
}

std::optional<DWORD> OneMore(std::optional<DWORD> count) {
    return count ? std::optional<DWORD>(*count + 1) : std::nullopt;
}

std::string WriteFixture(const std::string& name, const Bytes& bytes) {
    const fs::path path = testsupport::TempDir() / name;
    EXPECT_TRUE(testsupport::WriteFile(path.string(), bytes));
    return path.string();
}

// A 24-bit picture from rows of 0xRRGGBB colours, top row first; stored bottom-up, or top-down.
Bytes Picture24(const std::vector<std::vector<std::uint32_t>>& rows, bool topDown = false) {
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows.front().size());
    auto colour = [&](int x, int y) { return rows[static_cast<std::size_t>(topDown ? height - 1 - y : y)][x]; };
    return BmpFile{
        .width = width, .height = topDown ? -height : height, .pixels = testsupport::Rows24(width, height, colour)}
        .Build();
}

// A paletted picture of `bits` per pixel from rows of indices, top row first.
Bytes PicturePaletted(int bits, const std::vector<std::uint32_t>& palette, const std::vector<std::vector<int>>& rows) {
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows.front().size());
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    Bytes pixels(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            pixels[static_cast<std::size_t>(height - 1 - y) * stride + bit / 8] |=
                static_cast<std::uint8_t>(rows[y][x] << (8 - bits - bit % 8));
        }
    Bytes table;
    for (const std::uint32_t rgb : palette)
        table.insert(table.end(), {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                   static_cast<std::uint8_t>(rgb >> 16), 0});
    return BmpFile{.width = width,
                   .height = height,
                   .bits = static_cast<std::uint16_t>(bits),
                   .palette = table,
                   .pixels = pixels,
                   .colorsUsed = static_cast<std::uint32_t>(palette.size())}
        .Build();
}

constexpr std::uint32_t M = 0xFF00FF, W = 0xFFFFFF, K = 0x000000; // magenta, white, black (0xRRGGBB)

struct RegionCase {
    const char* name;
    Bytes file;
    std::uint32_t transColor;
    std::uint8_t tolerance;
    std::vector<Box> region; // as rectangles in any order; empty: an empty region
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class BitmapToRegion : public testing::TestWithParam<RegionCase> {};

TEST_P(BitmapToRegion, CoversTheOpaquePixels) {
    const RegionCase& c = GetParam();
    const std::string file = WriteFixture(std::string(c.name) + ".bmp", c.file);
    const std::optional<DWORD> objects = GdiObjects();
    const HRGN region = nembra::BITMAPTOREGION(file.c_str(), c.transColor, c.tolerance);
    ASSERT_NE(region, HRGN{}) << "an empty region is still a region";
    EXPECT_EQ(GdiObjects(), OneMore(objects)) << "everything but the result is deleted";
    const HRGN expected = RegionOf(c.region);
    EXPECT_TRUE(EqualRgn(region, expected)) << testing::PrintToString(RectsOf(region));
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box) == NULLREGION, c.region.empty());
    DeleteObject(expected);
    DeleteObject(region);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BitmapToRegion,
    testing::Values(
        RegionCase{"AllTransparent", Picture24({{M, M, M}, {M, M, M}}), kMagenta, 1, {}},
        RegionCase{"NoTransparentPixel", Picture24({{W, K, W}, {K, W, K}}), kMagenta, 1, {{0, 0, 3, 2}}},
        RegionCase{"RunsAroundATransparentPixel",
                   Picture24({{W, W, W, W}, {W, W, M, W}, {W, W, W, W}}),
                   kMagenta,
                   0,
                   {{0, 0, 4, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}, {0, 2, 4, 3}}},
        // Magenta with tolerance 1: green 0 and 1 are transparent, green 2 and one step below red or
        // blue are not.
        RegionCase{"ButtonTolerance",
                   Picture24({{0xFF00FF, 0xFF01FF, 0xFF02FF, 0xFE00FF, 0xFF00FE, 0xFF00FF}}),
                   kMagenta,
                   1,
                   {{2, 0, 5, 1}}},
        RegionCase{"ToleranceZero", Picture24({{0xFF00FF, 0xFF01FF, 0xFF00FF}}), kMagenta, 0, {{1, 0, 2, 1}}},
        // Red 250, green 0x20, blue 0x10, tolerance 10: each from its value up to ten above (red capped
        // at 255), never below.
        RegionCase{"ToleranceRangeUpwardsOnly",
                   Picture24({{0xFA2010, 0xFF2A1A, 0xF92010, 0xFA1F10, 0xFA200F, 0xFA2B10, 0xFA2A1B, 0xFF2010}}),
                   0x001020FA,
                   10,
                   {{2, 0, 7, 1}}},
        RegionCase{"TopRowIsYZeroBottomUp",
                   Picture24({{M, W, W}, {W, W, W}, {W, W, W}}),
                   kMagenta,
                   1,
                   {{1, 0, 3, 1}, {0, 1, 3, 3}}},
        RegionCase{"TopRowIsYZeroTopDown",
                   Picture24({{M, W, W}, {W, W, W}, {W, W, W}}, true),
                   kMagenta,
                   1,
                   {{1, 0, 3, 1}, {0, 1, 3, 3}}},
        // Paletted pictures are judged by their colour table; an index past a short table is black.
        RegionCase{
            "EightBitThroughItsTable", PicturePaletted(8, {W, M}, {{1, 0, 200, 1}}), kMagenta, 0, {{1, 0, 3, 1}}},
        RegionCase{"IndexPastTheTableIsBlack",
                   PicturePaletted(8, {W, M}, {{1, 0, 200, 1}}),
                   0x000000,
                   0,
                   {{0, 0, 2, 1}, {3, 0, 4, 1}}},
        RegionCase{"FourBit",
                   PicturePaletted(4, {M, W, K}, {{0, 1, 2, 0, 1}, {2, 2, 0, 0, 0}}),
                   kMagenta,
                   0,
                   {{1, 0, 3, 1}, {4, 0, 5, 1}, {0, 1, 2, 2}}},
        RegionCase{"OneBit",
                   PicturePaletted(1, {W, M}, {{1, 0, 1, 1, 0, 0, 0, 0, 0, 1}}),
                   kMagenta,
                   0,
                   {{1, 0, 2, 1}, {4, 0, 9, 1}}}),
    [](const testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

#ifndef _WIN32 // GlobalUsage is the stand-in's count of its global memory; Windows keeps none
// 2,500 runs (50 rows of 50, a checkerboard, so no two rows coalesce) go through the rectangle buffer in batches: the
// same region as all runs given at once, from a buffer that grew to 2,000 rectangles and no further, and was freed.
TEST(BitmapToRegionBatches, SameRegionAsOneBatchFromABoundedBuffer) {
    constexpr int kSide = 100;
    const Bytes bytes = BmpFile{
        .width = kSide,
        .height = kSide / 2,
        .pixels = testsupport::Rows24(kSide, kSide / 2, [](int x, int y) {
            return (x + y) % 2 ? M : 0x123456u;
        })}.Build();
    const std::string file = WriteFixture("runs2500.bmp", bytes);
    std::vector<Box> runs;
    for (int y = 0; y < kSide / 2; ++y)
        for (int x = y % 2; x < kSide; x += 2)
            runs.push_back({x, y, x + 1, y + 1});
    ASSERT_EQ(runs.size(), 2500u);

    win::GlobalUsage(true);
    const HRGN region = nembra::BITMAPTOREGION(file.c_str(), kMagenta, 1);
    const win::GLOBALUSAGE usage = win::GlobalUsage(false);
    ASSERT_NE(region, HRGN{});
    const HRGN whole = RegionOf(runs);
    EXPECT_TRUE(EqualRgn(region, whole));
    EXPECT_EQ(RectsOf(region).size(), 2500u);
    EXPECT_EQ(usage.largest, sizeof(RGNDATAHEADER) + 2000 * sizeof(RECT));
    EXPECT_EQ(usage.blocks, 0u);
    DeleteObject(whole);
    DeleteObject(region);
}

#endif

TEST(BitmapToRegionDeath, TransColorWithBit31StopsWithTheBoundCheck) {
    const std::string file = WriteFixture("white.bmp", Picture24({{W, W}}));
    EXPECT_EXIT(nembra::BITMAPTOREGION(file.c_str(), 0x80000000u, 1), testing::ExitedWithCode(201),
                "range check error: TRANSCOLOR\\[2147483648\\]");
}

TEST(BitmapFiles, MissingFileGivesNothingAndLeavesThePalette) {
    const std::optional<DWORD> objects = GdiObjects();
    const std::string missing = (testsupport::TempDir() / "missing.bmp").string();
    HPALETTE pal = win::HandleFromBits<HPALETTE>(0xDEAD);
    EXPECT_EQ(nembra::LOADBMPFROMFILE(missing.c_str(), pal), HBITMAP{});
    EXPECT_EQ(win::HandleBits(pal), 0xDEADu);
    EXPECT_EQ(nembra::BITMAPTOREGION(missing.c_str(), kMagenta, 1), HRGN{});
    EXPECT_EQ(GdiObjects(), objects);
}

struct PaletteCase {
    const char* name;
    Bytes file;
    int bits;                           // of the loaded bitmap
    std::vector<std::uint32_t> leading; // the palette's first entries (0xRRGGBB); the rest are black
    bool halftone;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class LoadBmpFromFile : public testing::TestWithParam<PaletteCase> {};

TEST_P(LoadBmpFromFile, KeepsTheDepthAndMakesAFittingPalette) {
    const PaletteCase& c = GetParam();
    const std::string file = WriteFixture(std::string(c.name) + ".bmp", c.file);
    HPALETTE pal{};
    const HBITMAP bitmap = nembra::LOADBMPFROMFILE(file.c_str(), pal);
    ASSERT_NE(bitmap, HBITMAP{});
    ASSERT_NE(pal, HPALETTE{});
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, c.bits);
    EXPECT_EQ(bm.bmWidthBytes, (bm.bmWidth * c.bits + 31) / 32 * 4);

    std::vector<PALETTEENTRY> entries(300, PALETTEENTRY{1, 2, 3, 4});
    ASSERT_EQ(GetPaletteEntries(pal, 0, 300, entries.data()), 256u);
    auto rgb = [&](int i) {
        const PALETTEENTRY& e = entries[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.peFlags, 0) << "entry " << i;
        return std::uint32_t{e.peRed} << 16 | std::uint32_t{e.peGreen} << 8 | e.peBlue;
    };
    if (c.halftone) {
        // The stand-in's halftone palette: the colour cube, index 36 r + 6 g + b at steps of 51, then greys.
        // (The system's has a layout of its own, with its static colours first.)
#ifndef _WIN32
        for (const int i : {0, 5, 30, 180, 215})
            EXPECT_EQ(rgb(i), (i / 36 * 51u) << 16 | (i / 6 % 6 * 51u) << 8 | (i % 6 * 51u)) << "entry " << i;
        for (int i = 216; i < 256; ++i) {
            const std::uint32_t grey = rgb(i) & 0xFF;
            EXPECT_EQ(rgb(i), grey * 0x010101u) << "entry " << i;
            EXPECT_NE(grey % 51, 0u) << "entry " << i << " repeats a cube grey";
        }
#endif
    } else {
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(rgb(i), i < static_cast<int>(c.leading.size()) ? c.leading[static_cast<std::size_t>(i)] : 0u)
                << "entry " << i;
    }
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, LoadBmpFromFile,
    testing::Values(
        PaletteCase{
            "EightBit", PicturePaletted(8, {0x102030, M, 0xABCDEF}, {{0, 1, 2}}), 8, {0x102030, M, 0xABCDEF}, false},
        PaletteCase{"FourBit", PicturePaletted(4, {W, 0x405060}, {{1, 0}}), 4, {W, 0x405060}, false},
        PaletteCase{"TwentyFourBit", Picture24({{W, M}}), 24, {}, true}),
    [](const testing::TestParamInfo<PaletteCase>& info) { return info.param.name; });

// A bitmap goes into one memory context at a time, and neither it nor the palette is deleted while
// selected, as the desktop API documents. (Wine deletes a selected object later, when it is taken out,
// and answers TRUE at once; so this is the stand-in's own rule.)
#ifndef _WIN32
TEST(MemoryContexts, SelectionRulesAndDeletion) {
    const std::string file = WriteFixture("select.bmp", PicturePaletted(8, {W, M}, {{0, 1}}));
    HPALETTE pal{};
    const HBITMAP bitmap = nembra::LOADBMPFROMFILE(file.c_str(), pal);
    ASSERT_NE(bitmap, HBITMAP{});
    const HDC first = CreateCompatibleDC(0), second = CreateCompatibleDC(0);
    const HGDIOBJ stock = SelectObject(first, bitmap);
    EXPECT_NE(stock, HGDIOBJ{}) << "a new memory context holds a stock bitmap";
    EXPECT_EQ(SelectObject(second, bitmap), HGDIOBJ{});
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), bitmap);
    EXPECT_NE(SelectPalette(first, pal, 0), HPALETTE{});
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(pal));
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_EQ(SelectObject(second, bitmap), stock);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(pal));
}
#endif

// ---------------------------------------------------------------------------------------------------
// Real windows: a parent and a child, their messages, and what the X server holds of them.

struct Clicks {
    std::map<HWND, int> downs;
};
Clicks g_clicks;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN)
        ++g_clicks.downs[hwnd];
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowFixture : public testing::Test {
protected:
    static constexpr const char* kTitle = "Finestra delle regioni";

    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RegionTestWindow";
        static const ATOM atom = RegisterClassA(&wc);
        ASSERT_NE(atom, 0);
        parent_ = CreateWindowExA(0, wc.lpszClassName, kTitle, WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, 0, 0,
                                  wc.hInstance, nullptr);
        ASSERT_NE(parent_, HWND{});
        child_ = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 20, 30, 40, 40, parent_,
                                 win::HandleFromBits<HMENU>(7), wc.hInstance, nullptr);
        ASSERT_NE(child_, HWND{});
        client_ = std::make_unique<driver::Desktop>();
        parentXid_ = client_->waitForWindow(kTitle, 30s);
        ASSERT_NE(parentXid_, 0u);
        // A Wayland program's subsurfaces cannot be seen from outside: there the child is the part of the
        // parent where it was put.
        if (!client_->wayland()) {
            const std::vector<unsigned long> children = client_->children(parentXid_);
            ASSERT_EQ(children.size(), 1u);
            childXid_ = children.front();
        }
        testsupport::DispatchFor(100ms);
    }

    // The child's top-left corner on the screen.
    std::optional<driver::Desktop::Geometry> ChildOnScreen() {
        if (!client_->wayland())
            return client_->geometry(childXid_);
        const auto parent = client_->geometry(parentXid_);
        if (!parent)
            return std::nullopt;
        return driver::Desktop::Geometry{parent->x + 20, parent->y + 30, 40, 40};
    }

    // The child's pixels as the screen shows them.
    std::vector<std::uint8_t> CaptureChild(int& width, int& height) {
        if (!client_->wayland())
            return client_->captureRgb(childXid_, width, height);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> parent = client_->captureRgb(parentXid_, w, h);
        width = height = 0;
        if (w < 60 || h < 70)
            return {};
        std::vector<std::uint8_t> rgb;
        for (int y = 30; y < 70; ++y) {
            const auto row = parent.begin() + (static_cast<std::ptrdiff_t>(y) * w + 20) * 3;
            rgb.insert(rgb.end(), row, row + 40 * 3);
        }
        width = height = 40;
        return rgb;
    }

    void TearDown() override {
        if (parent_)
            DestroyWindow(parent_);
    }

    std::vector<Box> ShapeRects() {
        std::vector<Box> boxes;
        for (const driver::Desktop::Geometry& r : client_->shapeRectangles(childXid_))
            boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
        return boxes;
    }

    HWND parent_{}, child_{};
    std::unique_ptr<driver::Desktop> client_;
    unsigned long parentXid_ = 0, childXid_ = 0;
};

// The child takes the shape of the region: the X server reports its rectangles, a click on a cut-away
// pixel reaches the parent and one inside the shape the child (on Wayland too, where the input region
// is the shape). The window owns the region until it is
// replaced or removed.
TEST_F(WindowFixture, WindowRegionShapesTheChildAndItsInput) {
    const std::vector<Box> shape = {{0, 0, 40, 20}, {0, 20, 20, 40}}; // an L: the lower right quarter is cut
    const std::optional<DWORD> objects = GdiObjects();
    const HRGN region = RegionOf(shape);
    ASSERT_TRUE(SetWindowRgn(child_, region, 1));
    EXPECT_FALSE(DeleteObject(region)) << "the window owns its region";
    client_->sync();
    if (!client_->wayland()) { // a Wayland compositor does not tell a window's shape; the clicks below show it
        EXPECT_EQ(ShapeRects(), shape);
    }
    // The handle is the window's now (the system may even have let it go), so the copy is compared with
    // a region of the same shape.
    const HRGN copy = CreateRectRgn(0, 0, 0, 0), same = RegionOf(shape);
    EXPECT_EQ(GetWindowRgn(child_, copy), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(copy, same));
    DeleteObject(copy);
    DeleteObject(same);

    const std::optional<driver::Desktop::Geometry> where = ChildOnScreen();
    ASSERT_TRUE(where);
    g_clicks = {};
    auto clicksSeen = [] {
        int total = 0;
        for (const auto& [window, downs] : g_clicks.downs)
            total += downs;
        return total;
    };
    client_->click(where->x + 30, where->y + 30); // cut away
    ASSERT_TRUE(testsupport::DispatchUntil([&] { return clicksSeen() >= 1; })) << "the click never arrived";
    EXPECT_EQ(g_clicks.downs[parent_], 1);
    EXPECT_EQ(g_clicks.downs[child_], 0);
    client_->click(where->x + 10, where->y + 30); // inside the L
    ASSERT_TRUE(testsupport::DispatchUntil([&] { return clicksSeen() >= 2; })) << "the click never arrived";
    EXPECT_EQ(g_clicks.downs[child_], 1);
    EXPECT_EQ(g_clicks.downs[parent_], 1);

    // A new region frees the old one; removing the shape frees that one and gives the whole window back.
    ASSERT_TRUE(SetWindowRgn(child_, CreateRectRgn(0, 0, 10, 10), 0));
    EXPECT_EQ(GdiObjects(), OneMore(objects));
    ASSERT_TRUE(SetWindowRgn(child_, 0, 0));
    EXPECT_EQ(GdiObjects(), objects);
    client_->sync();
    if (!client_->wayland()) {
        EXPECT_EQ(ShapeRects(), (std::vector<Box>{{0, 0, 40, 40}}));
    }

    ASSERT_TRUE(SetWindowRgn(child_, CreateRectRgn(0, 0, 5, 5), 0));
    DestroyWindow(parent_);
    parent_ = {};
    EXPECT_EQ(GdiObjects(), objects) << "the region goes with its window";
}

// Pictures of two depths copied into the child with BitBlt: the X server holds their colours, the second
// one clipped at the window's edge.
TEST_F(WindowFixture, BitBltPutsTheBitmapIntoTheWindow) {
    auto colourA = [](int x, int y) { return static_cast<std::uint32_t>((x * 6) << 16 | (y * 6) << 8 | 0x80); };
    const std::string fileA = WriteFixture(
        "blitA.bmp", BmpFile{.width = 40, .height = 40, .pixels = testsupport::Rows24(40, 40, colourA)}.Build());
    const std::vector<std::uint32_t> table = {0x112233, 0xFFEE00};
    std::vector<std::vector<int>> indices(30, std::vector<int>(30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            indices[y][x] = (x + y) % 2;
    const std::string fileB = WriteFixture("blitB.bmp", PicturePaletted(4, table, indices));

    HPALETTE palA{}, palB{};
    const HBITMAP a = nembra::LOADBMPFROMFILE(fileA.c_str(), palA);
    const HBITMAP b = nembra::LOADBMPFROMFILE(fileB.c_str(), palB);
    ASSERT_NE(a, HBITMAP{});
    ASSERT_NE(b, HBITMAP{});
    const HDC memA = CreateCompatibleDC(0), memB = CreateCompatibleDC(0);
    const HGDIOBJ oldA = SelectObject(memA, a), oldB = SelectObject(memB, b);
    // Painted as a WM_PAINT would: BeginPaint draws only where the window waits for its paint.
    ASSERT_TRUE(InvalidateRect(child_, nullptr, 0));
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(child_, &ps);
    ASSERT_NE(dc, HDC{});
    EXPECT_TRUE(BitBlt(dc, 0, 0, 40, 40, memA, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, 25, 20, 30, 30, memB, 2, 0, SRCCOPY)); // runs past the window's edges
    EndPaint(child_, &ps);
    client_->sync();

    // What the screen shows, read until it is the picture: the system may put a window's drawing on the
    // screen a little later (Wine does, while the program works off its messages).
    auto wrongPixels = [&](bool report) {
        int width = 0, height = 0;
        const std::vector<std::uint8_t> rgb = CaptureChild(width, height);
        if (width != 40 || height != 40) {
            if (report)
                ADD_FAILURE() << "captured " << width << "x" << height;
            return 40 * 40;
        }
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool fromB = x >= 25 && y >= 20;
                const std::uint32_t want =
                    fromB ? table[static_cast<std::size_t>((x - 25 + 2 + y - 20) % 2)] : colourA(x, y);
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 40 + x) * 3];
                const std::uint32_t got = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                if (got != want && wrong++ < 5 && report)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << want;
            }
        return wrong;
    };
    testsupport::DispatchUntil([&] { return wrongPixels(false) == 0; }, 10s);
    EXPECT_EQ(wrongPixels(true), 0);

    SelectObject(memA, oldA);
    SelectObject(memB, oldB);
    DeleteDC(memA);
    DeleteDC(memB);
    for (const HGDIOBJ object : std::initializer_list<HGDIOBJ>{a, b, palA, palB})
        DeleteObject(object);
}

} // namespace
