// Image hover buttons as a user meets them: real windows, real pointer input from outside the program
// (XTest under Xvfb, SendInput on Windows), pictures read back from the screen, clicks as the parent
// window receives them.
#include <nembra/nembra.h>

#include "nembra/platform/win.h"

#include "bmpfile.h"
#include "glwindow.h"
#include "messages.h"
#include "pump.h"
#include "tempdir.h"
#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace nembra;
using namespace std::chrono_literals;
using testsupport::MessageLog;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

constexpr const char* kTitle = "Nembra button test";
constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr int kCorner = 8; // the normal picture's top-left kCorner x kCorner pixels are magenta
constexpr std::uint32_t kNormal = 0x2040C0;
constexpr std::uint32_t kHover = 0x20C040;
constexpr std::uint32_t kPressed = 0xC02020;
constexpr int kId = 4321;

// The GL window, the buttons' parent, with what reaches its procedure recorded from its creation on.
void EnsureParent() {
    const bool first = HWINDOW == 0;
    testsupport::EnsureGlWindow(kTitle, 320, 240);
    if (first)
        MessageLog::Record(HWINDOW);
}

// The three pictures of a button, under `prefix` + N/H/P + ".BMP".
void WritePictures(const std::string& prefix, bool withHover = true) {
    auto write = [&](const char* letter, std::uint32_t colour, bool corner) {
        testsupport::WriteFile(prefix + letter + ".BMP",
                               testsupport::BmpFile{.width = kWidth,
                                                    .height = kHeight,
                                                    .pixels = testsupport::Rows24(kWidth, kHeight,
                                                                                  [&](int x, int y) {
                                                                                      return corner && x < kCorner &&
                                                                                                     y < kCorner
                                                                                                 ? 0xFF00FFu
                                                                                                 : colour;
                                                                                  })}
                                   .Build());
    };
    write("N", kNormal, true);
    if (withHover)
        write("H", kHover, false);
    write("P", kPressed, false);
}

// A button of the test, destroyed when the test is done with it: every button stands at the same
// place, so one left behind would take the pointer from the next test's.
class Button {
public:
    explicit Button(HWND hwnd) : hwnd_(hwnd) {}
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;
    ~Button() {
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_);
    }
    operator HWND() const { return hwnd_; }

private:
    HWND hwnd_;
};

bool PicturesOnScreen();

Button MakeButton(const std::string& bmpType, int width = 10, int height = 10) {
    EnsureParent();
    PicturesOnScreen(); // probed before the test's own windows and input
    BMPTYPE = bmpType;
    const HWND button = CreateWindowExA(0, SZHOVERCLASS, "", WS_CHILD | WS_VISIBLE, 50, 60, width, height, HWINDOW,
                                        win::HandleFromBits<HMENU>(kId), GetModuleHandleA(nullptr), nullptr);
    PumpFor(100ms);
    return Button(button);
}

std::uintptr_t State(HWND button) { return win::GetPropA(button, HOVERMODE); }

struct Screen {
    driver::Desktop x;

    // A child of the GL window as the screen shows it. On X (and Windows) the desktop's own child window
    // of the child's size; on Wayland, where a program's subsurfaces cannot be seen from outside, the GL
    // window with the child's place in it as the program gives it.
    struct Child {
        unsigned long window = 0;
        int left = 0, top = 0; // of the child within `window`
        explicit operator bool() const { return window != 0; }
    };
    Child ChildOf(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        const unsigned long top = x.waitForWindow(kTitle, 30s);
        if (x.wayland()) // the tests' bare sway puts the GL window at the origin of the program's screen
            return {top, static_cast<int>(r.left), static_cast<int>(r.top)};
        for (unsigned long child : x.children(top)) {
            const auto g = x.geometry(child);
            if (g && g->width == r.right - r.left && g->height == r.bottom - r.top)
                return {child, 0, 0};
        }
        return {};
    }

    // The colour of a child's pixel as the screen holds it.
    std::uint32_t PixelOf(const Child& child, int px, int py) {
        int w = 0, h = 0;
        const auto rgb = x.captureRgb(child.window, w, h);
        px += child.left;
        py += child.top;
        if (rgb.empty() || px < 0 || py < 0 || px >= w || py >= h)
            return 0xFFFFFFFF;
        const std::size_t i = (static_cast<std::size_t>(py) * w + px) * 3;
        return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }

    void MoveTo(HWND button, int cx, int cy) {
        RECT r{};
        GetWindowRect(button, &r);
        // A move to where the pointer already stands (an earlier test may have left it there) reports
        // nothing: it comes from a pixel aside then.
        const auto at = x.pointer();
        if (at.x == r.left + cx && at.y == r.top + cy) {
            x.movePointer(r.left + cx - 1, r.top + cy);
            x.sync();
        }
        x.movePointer(r.left + cx, r.top + cy);
        x.sync();
    }
};

std::string Prefix(const std::string& name) { return (testsupport::TempDir() / name).string(); }

// Whether what a child of the GL window paints reaches the screen, where the pictures are read back.
// Under Wine it does not: a child that copies a picture into itself (or fills itself with FillRect)
// leaves the parent's background on the screen. There the pictures go unread; the states that choose
// them are still checked.
HDC g_probePicture = 0;

bool PicturesOnScreen() {
    static const bool onScreen = [] {
        constexpr std::uint32_t kProbe = 0x123456; // 0xRRGGBB
        EnsureParent();
        // A 20 x 20 picture of the probe colour, copied into the window as the buttons copy theirs.
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, 20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        g_probePicture = CreateCompatibleDC(0);
        const HBITMAP picture = CreateDIBSection(g_probePicture, &info, DIB_RGB_COLORS, &bits, 0, 0);
        std::fill_n(static_cast<std::uint32_t*>(bits), 20 * 20, kProbe);
        const HGDIOBJ before = SelectObject(g_probePicture, picture);
        WNDCLASSA wc{};
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message != WM_PAINT)
                return DefWindowProcA(hwnd, message, wParam, lParam);
            PAINTSTRUCT ps;
            BitBlt(BeginPaint(hwnd, &ps), 0, 0, 20, 20, g_probePicture, 0, 0, SRCCOPY);
            EndPaint(hwnd, &ps);
            return 0;
        };
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ButtonTestProbe";
        RegisterClassA(&wc);
        const HWND probe = CreateWindowExA(0, wc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 200, 150, 20, 20, HWINDOW,
                                           HMENU{}, wc.hInstance, nullptr);
        Screen screen;
        const Screen::Child child = screen.ChildOf(probe);
        const bool shown = child && PumpUntil([&] { return screen.PixelOf(child, 10, 10) == kProbe; }, 5000ms);
        DestroyWindow(probe);
        SelectObject(g_probePicture, before);
        DeleteObject(picture);
        DeleteDC(g_probePicture);
        if (!shown)
            std::fprintf(stderr, "note: a child of the GL window does not show its painting on this desktop; "
                                 "the pictures are not read back\n");
        return shown;
    }();
    return onScreen;
}

TEST(HoverButton, TakesItsPictureSizeAndTheShapeOfItsOpaquePixels) {
    WritePictures(Prefix("ok"));
    const Button button = MakeButton(Prefix("ok"));
    ASSERT_NE(button, HWND{});
    RECT r{};
    GetWindowRect(button, &r);
    EXPECT_EQ(r.right - r.left, kWidth);
    EXPECT_EQ(r.bottom - r.top, kHeight);
    EXPECT_EQ(State(button), 1u);
    for (const char* name : {NORMALBMP, HOVERBMP, PRESSBMP, BUTTONRGN})
        EXPECT_NE(win::GetPropA(button, name), 0u) << name;

    Screen screen;
    const Screen::Child child = screen.ChildOf(button);
    ASSERT_TRUE(child);
    if (screen.x.wayland()) {
        // The shape cannot be read back from a Wayland compositor: it shows as the picture on the opaque
        // pixels and what lies below (never the magenta) on the cut-away corner.
        ASSERT_TRUE(PumpUntil([&] { return screen.PixelOf(child, kWidth / 2, kHeight / 2) == kNormal; }));
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3) {
                const std::uint32_t pixel = screen.PixelOf(child, x, y);
                if (x < kCorner && y < kCorner)
                    ASSERT_NE(pixel, 0xFF00FFu) << "pixel " << x << ", " << y;
                else
                    ASSERT_EQ(pixel, kNormal) << "pixel " << x << ", " << y;
            }
    } else {
        // The bounding shape, as the desktop reports it, covers exactly the opaque pixels.
        std::vector<int> covered(kWidth * kHeight, 0);
        for (const driver::Desktop::Geometry& r : screen.x.shapeRectangles(child.window))
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x)
                    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
                        ++covered[y * kWidth + x];
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(covered[y * kWidth + x], x < kCorner && y < kCorner ? 0 : 1) << "pixel " << x << ", " << y;
    }
    if (PicturesOnScreen()) {
        EXPECT_TRUE(PumpUntil([&] { return screen.PixelOf(child, kWidth / 2, kHeight / 2) == kNormal; }));
    }

    // With BMPTYPE empty the pictures come from the current directory.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(testsupport::TempDir());
    testsupport::WriteFile("N.BMP",
                           testsupport::BmpFile{.width = 24,
                                                .height = 12,
                                                .pixels = testsupport::Rows24(24, 12, [](int, int) { return kNormal; })}
                               .Build());
    const Button plain = MakeButton("");
    std::filesystem::current_path(cwd);
    GetWindowRect(plain, &r);
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.bottom - r.top, 12);

    // Made empty, as a control that sizes itself is on the desktop, it still takes its picture's size.
    const Button empty = MakeButton(Prefix("ok"), 0, 0);
    ASSERT_NE(empty, HWND{});
    RECT emptyRect{};
    GetWindowRect(empty, &emptyRect);
    EXPECT_EQ(emptyRect.right - emptyRect.left, kWidth);
    EXPECT_EQ(emptyRect.bottom - emptyRect.top, kHeight);
}

TEST(HoverButton, HoverShowsItsPictureAndLeavingReleasesTheCapture) {
    WritePictures(Prefix("hover"));
    const Button button = MakeButton(Prefix("hover"));
    Screen screen;
    const Screen::Child child = screen.ChildOf(button);
    ASSERT_TRUE(child);

    screen.MoveTo(button, kWidth / 2, kHeight / 2);
    ASSERT_TRUE(PumpUntil([&] { return State(button) == 2; }));
    EXPECT_EQ(GetCapture(), button);
    if (PicturesOnScreen()) {
        EXPECT_TRUE(PumpUntil([&] { return screen.PixelOf(child, 30, 20) == kHover; }));
    }

    screen.MoveTo(button, kWidth + 20, kHeight / 2); // over the parent
    ASSERT_TRUE(PumpUntil([&] { return State(button) == 1; }));
    EXPECT_EQ(GetCapture(), HWND{});
    if (PicturesOnScreen()) {
        EXPECT_TRUE(PumpUntil([&] { return screen.PixelOf(child, 30, 20) == kNormal; }));
    }

    // Coming back over the cut-away corner is not coming back over the button.
    screen.MoveTo(button, 2, 2);
    PumpFor(100ms);
    EXPECT_EQ(State(button), 1u);
}

TEST(HoverButton, ClickOnACutAwayCornerReachesTheParent) {
    WritePictures(Prefix("corner"));
    const Button button = MakeButton(Prefix("corner"));
    Screen screen;
    MessageLog::Clear();
    screen.MoveTo(button, 2, 2);
    screen.x.buttonDown(1);
    screen.x.buttonUp(1);
    screen.x.sync();
    ASSERT_TRUE(PumpUntil([] { return !MessageLog::Of(WM_LBUTTONUP).empty(); }));
    EXPECT_EQ(MessageLog::Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(MessageLog::Of(WM_COMMAND).empty());
    EXPECT_EQ(State(button), 1u);
}

TEST(HoverButton, AClickIsAPressAndAReleaseOverTheButton) {
    WritePictures(Prefix("click"));
    const Button button = MakeButton(Prefix("click"));
    Screen screen;
    const Screen::Child child = screen.ChildOf(button);
    auto settle = [] { PumpFor(150ms); };

    // Press, drag off, release elsewhere: nothing is reported.
    MessageLog::Clear();
    screen.MoveTo(button, 20, 15);
    settle();
    screen.x.buttonDown(1);
    screen.x.sync();
    ASSERT_TRUE(PumpUntil([&] { return State(button) == 3; }));
    if (PicturesOnScreen()) {
        EXPECT_TRUE(PumpUntil([&] { return screen.PixelOf(child, 30, 20) == kPressed; }));
    }
    screen.MoveTo(button, kWidth + 30, 15);
    ASSERT_TRUE(PumpUntil([&] { return State(button) == 1; }));
    EXPECT_EQ(GetCapture(), HWND{});
    screen.x.buttonUp(1);
    screen.x.sync();
    settle();
    EXPECT_TRUE(MessageLog::Of(WM_COMMAND).empty());

    // Press and release over the button: exactly one WM_COMMAND with the identifier and lParam 0.
    MessageLog::Clear();
    screen.MoveTo(button, 20, 15);
    settle();
    screen.x.buttonDown(1);
    screen.x.buttonUp(1);
    screen.x.sync();
    ASSERT_TRUE(PumpUntil([] { return !MessageLog::Of(WM_COMMAND).empty(); }));
    settle();
    ASSERT_EQ(MessageLog::Of(WM_COMMAND).size(), 1u);
    EXPECT_EQ(MessageLog::Of(WM_COMMAND)[0].wParam, static_cast<WPARAM>(kId));
    EXPECT_EQ(MessageLog::Of(WM_COMMAND)[0].lParam, 0);
    // Released, the button shows its normal picture although the cursor is still over it. Windows then
    // sends a mouse move of its own, as it does when the capture ends, and that one hovers again.
#ifdef _WIN32
    EXPECT_EQ(State(button), 2u);
#else
    EXPECT_EQ(State(button), 1u);
#endif
    if (PicturesOnScreen()) {
        EXPECT_TRUE(PumpUntil([&] { return screen.PixelOf(child, 30, 20) == kNormal; }));
    }

    // A press that begins over the GL window starts its drag: the window holds the mouse capture, so
    // the button carried over stays normal and the release there is no click.
    MessageLog::Clear();
    screen.MoveTo(button, kWidth + 30, 15);
    settle();
    screen.x.buttonDown(1);
    screen.x.sync();
    settle();
    ASSERT_TRUE(LEFTMOUSEDOWN);
    MessageLog::Clear();
    screen.MoveTo(button, 20, 15);
    ASSERT_TRUE(PumpUntil([] { return !MessageLog::Of(WM_MOUSEMOVE).empty(); }))
        << "the move over the button went elsewhere";
    settle();
    EXPECT_EQ(State(button), 1u);
    screen.x.buttonUp(1);
    screen.x.sync();
    ASSERT_TRUE(PumpUntil([] { return !LEFTMOUSEDOWN; }));
    settle();
    EXPECT_TRUE(MessageLog::Of(WM_COMMAND).empty());
}

// What the button holds is released with it; the properties are checked from inside its own
// WM_DESTROY, once the button's procedure has handled it, while the window still exists.
WNDPROC g_buttonProc = nullptr;
std::vector<std::string> g_leftAfterDestroy;

LRESULT DestroySpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcA(g_buttonProc, hwnd, message, wParam, lParam);
    if (message == WM_DESTROY)
        for (const char* name : {NORMALBMP, HOVERBMP, PRESSBMP, BUTTONRGN, HOVERMODE})
            if (win::GetPropA(hwnd, name) != 0)
                g_leftAfterDestroy.push_back(name);
    return result;
}

TEST(HoverButton, DestructionReleasesPicturesAndPropertiesAndRegion) {
    WritePictures(Prefix("gone"));
    const Button button = MakeButton(Prefix("gone"));
    const auto normal = win::HandleFromBits<HDC>(win::GetPropA(button, NORMALBMP));
    const HGDIOBJ bitmap = GetCurrentObject(normal, OBJ_BITMAP);
    const HGDIOBJ palette = GetCurrentObject(normal, OBJ_PAL);
    const auto region = win::HandleFromBits<HRGN>(win::GetPropA(button, BUTTONRGN));
    BITMAP bm{};
    ASSERT_NE(GetObjectA(bitmap, sizeof bm, &bm), 0);
    ASSERT_NE(GetPaletteEntries(static_cast<HPALETTE>(palette), 0, 0, nullptr), 0u);
    ASSERT_TRUE(PtInRegion(region, 20, 15));

    g_buttonProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LRESULT>(&DestroySpy)));
    ASSERT_TRUE(DestroyWindow(button));
    EXPECT_TRUE(g_leftAfterDestroy.empty()) << "left: " << g_leftAfterDestroy.front();
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), 0) << "the normal picture's bitmap is freed";
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(palette), 0, 0, nullptr), 0u) << "and its palette";
    EXPECT_FALSE(PtInRegion(region, 20, 15)) << "and the hit-test region";
}

// Without its normal picture the button keeps its size, has no shape, never hovers and still clicks;
// a missing hover picture shows the normal one.
TEST(HoverButton, MissingPicturesKeepTheButtonUsable) {
    Screen screen;
    const Button bare = MakeButton(Prefix("nothing-here"), 30, 20);
    RECT r{};
    GetWindowRect(bare, &r);
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(win::GetPropA(bare, BUTTONRGN), 0u);
    PumpFor(100ms);
    MSG waiting;
    EXPECT_FALSE(PeekMessageA(&waiting, bare, WM_PAINT, WM_PAINT, PM_NOREMOVE))
        << "painting nothing still validates the window";

    MessageLog::Clear();
    screen.MoveTo(bare, 10, 10);
    PumpFor(100ms);
    EXPECT_EQ(State(bare), 1u) << "no region, no hover";
    screen.x.buttonDown(1);
    screen.x.buttonUp(1);
    screen.x.sync();
    ASSERT_TRUE(PumpUntil([] { return !MessageLog::Of(WM_COMMAND).empty(); }));
    // A release over it that follows a press elsewhere is no click.
    MessageLog::Clear();
    screen.MoveTo(bare, 40, 10);
    screen.x.buttonDown(1);
    screen.x.sync();
    PumpFor(100ms);
    screen.MoveTo(bare, 10, 10);
    screen.x.buttonUp(1);
    screen.x.sync();
    PumpFor(200ms);
    EXPECT_TRUE(MessageLog::Of(WM_COMMAND).empty());
    DestroyWindow(bare);

    WritePictures(Prefix("nohover"), false);
    const Button button = MakeButton(Prefix("nohover"));
    const Screen::Child child = screen.ChildOf(button);
    screen.MoveTo(button, 20, 15);
    ASSERT_TRUE(PumpUntil([&] { return State(button) == 2; }));
    PumpFor(100ms);
    if (PicturesOnScreen()) {
        EXPECT_EQ(screen.PixelOf(child, 30, 20), kNormal);
    }
}

} // namespace
