// The demo on Wayland, end to end, under a private sway: the question answered both ways, the four
// columns drawn, a drag, Escape and the close request; a compositor that dies mid-frame; and how a
// program picks its backend.
#include "curfiles.h"
#include "demo.h"
#include "driver.h"
#include "tempdir.h"
#include "wayland/session.h"

#include "nembra/platform/win.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace demotest;
namespace cur = testsupport::cur;

constexpr const char* kQuestion = "Video!";

// The demo started on a private sway of the given size with its question answered by `key`.
struct WaylandDemo {
    WaylandDemo(int width, int height, const char* key) : sway(width, height), process({Demo()}, Environment(sway)) {
        const auto question = sway.waitForWindow(kQuestion, 30s);
        if (!question) {
            ADD_FAILURE() << "no question box; stderr: " << process.stderrText();
            return;
        }
        sway.tapKey(key);
        window = sway.waitForWindow(kTitle, 30s);
        if (!window)
            ADD_FAILURE() << "no demo window; stderr: " << process.stderrText();
    }

    static std::vector<std::string> Environment(const driver::SwaySession& sway) {
        std::vector<std::string> env = sway.environment();
        env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        return env;
    }

    auto capture() {
        return [this](int& width, int& height) {
            width = window->width;
            height = window->height;
            return sway.captureRgb(window->x, window->y, width, height);
        };
    }
    Picture settled() { return SettledPicture(capture()); }
    // A settled picture that differs from `before` in more than `least` pixels (see ChangedPicture).
    Picture changed(const Picture& before, std::size_t least) { return ChangedPicture(capture(), before, least); }

    driver::SwaySession sway;
    driver::ChildProcess process;
    std::optional<driver::SwaySession::Window> window;
};

struct AnswerCase {
    const char* name;
    const char* key;
    bool fullScreen;
};

class WaylandDemoAnswered : public testing::TestWithParam<AnswerCase> {};

// "No" gives an 800 x 600 window with sway's frame around it, "Yes" covers the output; both draw
// frames and end with exit code 0 when the compositor asks them to close.
TEST_P(WaylandDemoAnswered, OpensTheWindowDrawsFramesAndEndsOnTheCloseRequest) {
    const AnswerCase& c = GetParam();
    WaylandDemo demo(1024, 768, c.key);
    ASSERT_TRUE(demo.window);
    EXPECT_EQ(demo.window->fullscreen, c.fullScreen);
    EXPECT_EQ(demo.window->width, c.fullScreen ? 1024 : 800);
    EXPECT_EQ(demo.window->height, c.fullScreen ? 768 : 600);
    if (!c.fullScreen) {
        EXPECT_GT(demo.window->outerHeight, demo.window->height) << "no caption from the compositor";
    }
    EXPECT_EQ(demo.window->appId, "GLWindow"); // the window class, as WM_CLASS gives it on X11

    const Picture shot = demo.settled();
    EXPECT_TRUE(ShowsADrawnFrame(shot.rgb)) << "the window never showed a drawn frame";
    EXPECT_TRUE(demo.process.running());

    ASSERT_TRUE(demo.sway.closeWindow(kTitle));
    const auto code = demo.process.wait(60s);
    ASSERT_TRUE(code) << "the demo did not end after the close request";
    EXPECT_EQ(*code, 0) << demo.process.stderrText();
    EXPECT_TRUE(demo.sway.waitForWindowGone(kTitle, 30s));
}

INSTANTIATE_TEST_SUITE_P(Answers, WaylandDemoAnswered,
                         testing::Values(AnswerCase{"NoOpensTheWindowedKind", "n", false},
                                         AnswerCase{"YesCoversTheOutput", "y", true}),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The same scene as on X11: four columns where they project, the cartoon ones outlined in black, the
// fog-grey wall between them; a left drag turns it; Escape ends the program with 0.
TEST(WaylandDemo, ShowsTheFourColumnsTurnsWithADragAndEndsOnEscape) {
    WaylandDemo demo(1024, 768, "n");
    ASSERT_TRUE(demo.window);
    const Picture shot = demo.settled();
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    if (const char* keep = std::getenv("NEMBRA_E2E_SCREENSHOT"))
        driver::writePng(keep, shot.rgb, shot.width, shot.height);
    const int midY = Project(0, 0, 11).y;
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c + 1);
        const Pixel centre = Project(kColumnX[c], 0, 11);
        const Pixel outside = Project(kColumnX[c] + 3.5, 0, 11);
        EXPECT_TRUE(Greyish(shot.at(outside.x, midY))) << "the wall behind the columns is fog grey";
        EXPECT_NE(shot.at(centre.x, midY), shot.at(outside.x, midY)) << "nothing stands at x " << kColumnX[c];
        if (c >= 2) {
            int blackAtEdges = 0;
            for (const int edge : {Project(kColumnX[c] - 1.5, 0, 11).x, Project(kColumnX[c] + 1.5, 0, 11).x})
                for (int dx = -4; dx <= 4; ++dx)
                    blackAtEdges += Black(shot.at(edge + dx, midY));
            EXPECT_GE(blackAtEdges, 4) << "no black outline";
        }
    }

    // A drag from the middle, 120 pixels to the right.
    const int x0 = demo.window->x + 400, y0 = demo.window->y + 300;
    demo.sway.movePointer(x0, y0);
    demo.sway.buttonDown(1);
    for (int step = 1; step <= 12; ++step)
        demo.sway.movePointer(x0 + 10 * step, y0);
    demo.sway.buttonUp(1);
    const Picture turned = demo.changed(shot, 10000);
    EXPECT_GT(Changed(shot, turned), 10000u) << "the drag did not turn the scene";

    demo.sway.tapKey("Escape");
    const auto code = demo.process.wait(60s);
    ASSERT_TRUE(code) << "the demo did not end on Escape";
    EXPECT_EQ(*code, 0) << demo.process.stderrText();
}

// The compositor goes away while the demo draws: the demo says so and ends with a non-zero exit
// code, promptly, leaving nothing behind.
TEST(WaylandFaults, ACompositorThatDiesEndsTheDemoWithAMessage) {
    WaylandDemo demo(640, 480, "n");
    ASSERT_TRUE(demo.window);
    demo.sway.kill();
    const auto code = demo.process.wait(60s);
    ASSERT_TRUE(code) << "the demo hung after its compositor died";
    EXPECT_NE(*code, 0);
    EXPECT_NE(demo.process.stderrText().find("nembra: the connection to the Wayland compositor was lost"),
              std::string::npos)
        << demo.process.stderrText();
}

// How a program picks its backend, seen through a message box: shown on the compositor, or written
// to standard error when no desktop is reachable, with the reason on the line before.
TEST(BackendChoice, WaylandDisplayOrForcedPlatformDecides) {
    driver::SwaySession sway(640, 480);
    const std::string probe = driver::buildDir() + "/nembra-msgbox-probe";
    const std::vector<std::string> live = WaylandDemo::Environment(sway);

    // WAYLAND_DISPLAY naming a live compositor: the box is shown there.
    {
        driver::ChildProcess box({probe, "On Wayland", "Probe", "0"}, live);
        ASSERT_TRUE(sway.waitForWindow("Probe", 30s)) << box.stderrText();
        sway.tapKey("Return");
        ASSERT_EQ(box.wait(30s), 0);
        EXPECT_EQ(box.stdoutText(), "1\n");
        EXPECT_EQ(box.stderrText(), "");
    }
    // Otherwise X11, which has no display here: the box goes to standard error. Only a forced backend
    // that fails says why first.
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string stderrText;
    };
    const Case cases[] = {
        {"forced X11 beside a live compositor", {"NEMBRA_PLATFORM=x11"}, "Probe: Nowhere\n"},
        {"a WAYLAND_DISPLAY with no compositor behind it", {"WAYLAND_DISPLAY=nembra-nowhere"}, "Probe: Nowhere\n"},
        {"forced Wayland with no compositor behind WAYLAND_DISPLAY",
         {"NEMBRA_PLATFORM=wayland", "WAYLAND_DISPLAY=nembra-nowhere"},
         "nembra: cannot use Wayland (NEMBRA_PLATFORM=wayland): cannot connect to the compositor "
         "\"nembra-nowhere\": No such file or directory\nProbe: Nowhere\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = live;
        env.insert(env.end(), c.env.begin(), c.env.end());
        driver::ChildProcess box({probe, "Nowhere", "Probe", "0"}, env);
        ASSERT_EQ(box.wait(30s), 0);
        EXPECT_EQ(box.stdoutText(), "1\n");
        EXPECT_EQ(box.stderrText(), c.stderrText);
    }
}

// The library in this very process, on a private sway: for what only a program's own windows show.
struct InProcessWayland {
    InProcessWayland() : sway(640, 480) {
        sway.exportEnvironment();
        setenv("NEMBRA_PLATFORM", "wayland", 1);
    }

    // A plain pop-up window of a class of its own (button-face background), not yet shown.
    static win::HWND PlainWindow(const char* className, const char* title, win::HCURSOR cursor, int width, int height) {
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = win::DefWindowProcA;
        wc.hCursor = cursor;
        wc.hbrBackground = win::GetSysColorBrush(win::COLOR_BTNFACE);
        wc.lpszClassName = className;
        if (!win::RegisterClassA(&wc))
            return 0;
        return win::CreateWindowExA(0, className, title, win::WS_POPUP, 0, 0, width, height, 0, 0, 0, nullptr);
    }

    driver::SwaySession sway;
};

struct CursorCase {
    const char* name;
    const char* file;
    bool animated; // two steps, magenta then cyan, a tenth of a second each
};

class WaylandCursor : public testing::TestWithParam<CursorCase> {};

// A cursor file on the program's own window: the pointer shows its picture with the file's hot spot
// (read back from the output with the pointer drawn in), and an animation steps through its pictures.
TEST_P(WaylandCursor, AFileCursorShowsUnderThePointerWithItsHotSpot) {
    const CursorCase& c = GetParam();
    InProcessWayland desktop;
    driver::SwaySession& sway = desktop.sway;
    setenv("XCURSOR_SIZE", "32", 1);

    // Opaque, 32 x 32, pointing at (5, 7).
    auto picture = [](std::uint32_t argb) {
        return cur::Directory(
            cur::kCursor,
            {cur::Entry{cur::Dib{32, 32, 32, {}, std::vector<std::uint32_t>(32 * 32, argb)}.Build(), 5, 7}});
    };
    const cur::Bytes bytes =
        c.animated ? cur::Ani{.frames = {picture(0xFFFF00FF), picture(0xFF00FFFF)}}.Build() : picture(0xFFFF00FF);
    const std::string path = (testsupport::TempDir() / c.file).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const win::HCURSOR cursor = win::LoadCursorFromFileA(path.c_str());
    ASSERT_NE(cursor, 0u);
    const win::HWND hwnd = InProcessWayland::PlainWindow("CursorProbe", "Cursor probe", cursor, 200, 200);
    ASSERT_NE(hwnd, 0u);
    win::ShowWindow(hwnd, win::SW_SHOW);
    const auto window = sway.waitForWindow("Cursor probe", 30s);
    ASSERT_TRUE(window);

    // The pointer goes over the window; the cursor is set when the window hears of it.
    const int px = window->x + 100, py = window->y + 100;
    sway.movePointer(px, py);
    bool moved = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !moved && std::chrono::steady_clock::now() < deadline;) {
        win::MSG msg{};
        if (win::GetMessageA(&msg, 0, 0, 0) <= 0)
            break;
        moved = msg.message == win::WM_MOUSEMOVE && msg.hwnd == hwnd;
        win::DispatchMessageA(&msg);
    }
    ASSERT_TRUE(moved) << "the window never heard of the pointer";

    // The picture's corner stands at the pointer less the hot spot, the window's grey around it. The
    // program keeps taking its messages meanwhile, which steps an animation on.
    const int left = px - 5, top = py - 7;
    using Rgb = std::array<int, 3>;
    const Rgb grey{240, 240, 240}, magenta{255, 0, 255}, cyan{0, 255, 255};
    bool magentaSeen = false, cyanSeen = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         !(magentaSeen && (cyanSeen || !c.animated)) && std::chrono::steady_clock::now() < deadline;) {
        win::MSG msg{};
        while (win::PeekMessageA(&msg, 0, 0, 0, win::PM_REMOVE))
            win::DispatchMessageA(&msg);
        const std::vector<std::uint8_t> rgb = sway.captureRgb(left - 2, top - 2, 36, 36, true);
        if (rgb.empty())
            continue;
        auto at = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y + 2) * 36 + (x + 2)) * 3;
            return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
        };
        const bool framed = at(-1, -1) == grey && at(32, 32) == grey;
        for (const auto& [colour, seen] : {std::pair{magenta, &magentaSeen}, std::pair{cyan, &cyanSeen}})
            if (framed && at(0, 0) == colour && at(31, 31) == colour)
                *seen = true;
    }
    EXPECT_TRUE(magentaSeen) << "no 32 x 32 magenta picture at the pointer less its hot spot";
    if (c.animated) {
        EXPECT_TRUE(cyanSeen) << "the animation never showed its second picture";
    } else {
        EXPECT_FALSE(cyanSeen);
    }
    win::DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Files, WaylandCursor,
                         testing::Values(CursorCase{"Still", "magenta.cur", false},
                                         CursorCase{"Animated", "steps.ani", true}),
                         [](const testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

// Hidden, a window leaves the desktop; shown again it comes back, as the compositor's protocol asks
// (a new first configure before a buffer), and the connection stays up.
TEST(WaylandWindow, HiddenThenShownAgain) {
    InProcessWayland desktop;
    driver::SwaySession& sway = desktop.sway;
    const win::HWND hwnd = InProcessWayland::PlainWindow("HideProbe", "Hide probe", 0, 120, 80);
    ASSERT_NE(hwnd, 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round + 1);
        EXPECT_FALSE(win::ShowWindow(hwnd, win::SW_SHOW));
        ASSERT_TRUE(sway.waitForWindow("Hide probe", 30s));
        EXPECT_TRUE(win::ShowWindow(hwnd, win::SW_HIDE));
        win::MSG msg{};
        win::PeekMessageA(&msg, 0, 0, 0, win::PM_REMOVE); // a protocol error would end the process here
        EXPECT_TRUE(sway.waitForWindowGone("Hide probe", 30s));
    }
    win::DestroyWindow(hwnd);
}

} // namespace
