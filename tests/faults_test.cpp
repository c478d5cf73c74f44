// Faults a user of the demo can meet, each seen from outside a whole process on its own Xvfb: the X
// server going away, the window closed or destroyed in the middle of a frame, missing or broken
// images, no usable display, and a request that the X server refuses.
#include "backend.h"
#include "demo.h"
#include "procstat.h"
#include "scene.h"
#include "tempdir.h"
#include "driver.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using namespace demotest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The display server (X, or the Wayland compositor) killed while the demo draws: the library ends it at
// once, saying why.

struct KilledCase {
    const char* name;
    const char* answer;
};

class ServerKilled : public testing::TestWithParam<KilledCase> {};

TEST_P(ServerKilled, TheDemoEndsAtOnceSayingWhy) {
    RunningDemo demo(1024, 768, GetParam().answer);
    ASSERT_NE(demo.window, 0ul);
    ASSERT_TRUE(ShowsSwappedFrames(demo.x, demo.window));
    std::this_thread::sleep_for(200ms); // well into the frame loop

    demo.server.kill();
    // An end rather than a hang: a hang shows as a timeout, a death by a signal as 128 + signal.
    const auto code = demo.process.wait(60s);
    ASSERT_TRUE(code) << "the demo still runs a minute after its display server was killed";
    EXPECT_EQ(*code, 1);
    if (demo.server.wayland()) // the system's reason follows, which the moment of the kill decides
        EXPECT_EQ(demo.process.stderrText().rfind("nembra: the connection to the Wayland compositor was lost (", 0), 0u)
            << demo.process.stderrText();
    else
        EXPECT_EQ(demo.process.stderrText(), "nembra: the connection to the X server was lost\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerKilled,
                         testing::Values(KilledCase{"Windowed", "n"}, KilledCase{"FullScreen", "y"}),
                         [](const testing::TestParamInfo<KilledCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------------
// The window going away in the middle of a frame: closed by the window manager's request, or destroyed
// outright by another client (any X client may destroy any window).

enum class Ending { CloseRequest, DestroyedByAnotherClient };

// The ending, and its delay after the first swapped frame showed: odd numbers of milliseconds, so
// that it falls at different points of a frame.
class WindowGoesMidFrame : public testing::TestWithParam<std::tuple<Ending, int>> {};

// Either way the program takes the window as gone and ends with exit code 0. A close request is
// quiet; a destroyed window may leave a report of the requests of the frame in progress that found
// it gone, and nothing else.
TEST_P(WindowGoesMidFrame, TheDemoEndsWithExitCodeZero) {
    const auto [ending, delayMs] = GetParam();
    // No Wayland client can take another's window away: only the compositor's close request ends it.
    if (ending == Ending::DestroyedByAnotherClient && testsupport::OnWayland())
        GTEST_SKIP() << "a window destroyed by another client is an X11 matter";
    // Resident size is read below. Under AddressSanitizer freed memory waits in its quarantine, which
    // grows with every frame drawn, so the reading would depend on how long the ending takes; a small
    // quarantine keeps it a reading of the memory in use. (Other builds ignore the variable.)
    const char* asan = std::getenv("ASAN_OPTIONS");
    RunningDemo demo(
        1024, 768, "n",
        {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=4"});
    ASSERT_NE(demo.window, 0ul);
    ASSERT_TRUE(ShowsSwappedFrames(demo.x, demo.window));
    driver::ChildProcess& process = demo.process;
    const long residentBefore = testsupport::ResidentKb(process.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));

    if (ending == Ending::CloseRequest) {
        demo.x.sendCloseRequest(demo.window);
    } else {
        XDestroyWindow(static_cast<Display*>(demo.x.nativeDisplay()), demo.window);
        demo.x.sync();
    }
    // The memory is watched while the demo ends: a GL that goes on drawing into a vanished window can
    // size its buffers from a failed query.
    long residentMost = residentBefore;
    const auto deadline = Clock::now() + 60s;
    while (process.running() && Clock::now() < deadline) {
        residentMost = std::max(residentMost, testsupport::ResidentKb(process.pid()));
        std::this_thread::sleep_for(5ms);
    }
    const auto code = process.wait(0ms);
    ASSERT_TRUE(code) << "the demo still runs a minute after its window went";
    EXPECT_EQ(*code, 0) << process.stderrText();
    EXPECT_TRUE(demo.x.waitForWindowGone(kTitle, 30s));

    const std::string err = process.stderrText();
    const long grownKb = residentMost - residentBefore;
    if (ending == Ending::CloseRequest) {
        EXPECT_EQ(err, "");
        EXPECT_LT(grownKb, 100 * 1024) << "kB grown while ending";
        return;
    }
    // Mesa's software GLX asks the server for the window's size at the first drawing call after each
    // swap, and when that query fails it sizes the frame's buffers from values it never set (seen here:
    // over a gigabyte). A swap into a window already gone fails, and the program, which checks for the
    // window's end right after the swap, draws nothing more. But a window destroyed between that check and
    // the next query (about one time in fifty here) is a race no client can close: it shows as a failed
    // size query (GetGeometry) alone, and the memory that follows is the driver's. In every other case
    // the size query must not fail and the memory must stay flat.
    const std::string sizeQuery = "(request " + std::to_string(X_GetGeometry) + ".0, ";
    const std::vector<std::string> lines = Lines(err);
    const bool raced = lines.size() == 1 && lines[0].find(sizeQuery) != std::string::npos;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("nembra: X error: ", 0), 0u) << line;
        EXPECT_NE(line.find("resource " + Hex(demo.window) + ")"), std::string::npos) << line;
        if (!raced) {
            EXPECT_EQ(line.find(sizeQuery), std::string::npos) << "the GL asked the size of a window found gone:\n"
                                                               << err;
        }
    }
    if (!raced) {
        EXPECT_LT(grownKb, 100 * 1024) << "kB grown while ending";
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowGoesMidFrame,
                         testing::Combine(testing::Values(Ending::CloseRequest, Ending::DestroyedByAnotherClient),
                                          testing::Values(0, 7, 23, 61, 150)),
                         [](const testing::TestParamInfo<std::tuple<Ending, int>>& info) {
                             const bool closed = std::get<0>(info.param) == Ending::CloseRequest;
                             return std::string(closed ? "Closed" : "Destroyed") + "After" +
                                    std::to_string(std::get<1>(info.param)) + "ms";
                         });

// ---------------------------------------------------------------------------------------------------
// A missing or broken image: the demo says which and draws its scene without it.

constexpr const char* kImages[] = {demo::STONEBLOCKS_BMP, demo::STONEBLOCKS_BMAP_BMP, demo::PIETRE_BMP,
                                   demo::PIETRE_BMAP_BMP, demo::GRAY11_BMP,           demo::GRAY11_BMAP_BMP};

enum class ImageFault { Missing, Empty, Truncated };

struct ImageCase {
    const char* file;
    ImageFault fault;
};

std::string FaultName(ImageFault fault) {
    switch (fault) {
    case ImageFault::Missing: return "Missing";
    case ImageFault::Empty: return "Empty";
    case ImageFault::Truncated: return "Truncated";
    }
    return "";
}

class BadImage : public testing::TestWithParam<ImageCase> {
protected:
    // The demo and its images copied into a folder of their own, so that the faulty file is the one
    // the search finds: the current directory is the executable's, and ../share/nembra-demo from it
    // does not exist.
    fs::path Install() {
        const fs::path bin = testsupport::TempDir() / "demo" / "bin";
        fs::create_directories(bin);
        const fs::path built = driver::buildDir();
        fs::copy_file(built / "nembra-demo", bin / "nembra-demo", fs::copy_options::overwrite_existing);
        for (const char* image : kImages)
            fs::copy_file(built / image, bin / image, fs::copy_options::overwrite_existing);
        return bin;
    }
};

// The demo starts all the same, names the file and the loader's reason on standard error (nothing
// else), draws its four columns and ends on Escape with exit code 0.
TEST_P(BadImage, TheDemoNamesTheFileDrawsItsColumnsAndEndsOnEscape) {
    const ImageCase& c = GetParam();
    const fs::path bin = Install();
    const fs::path file = bin / c.file;
    std::string reason;
    switch (c.fault) {
    case ImageFault::Missing:
        fs::remove(file);
        reason = "cannot open: No such file or directory";
        break;
    case ImageFault::Empty:
        fs::resize_file(file, 0);
        reason = "truncated file header";
        break;
    case ImageFault::Truncated:
        // Cut in the middle of the pixel rows, as an interrupted copy leaves it.
        fs::resize_file(file, fs::file_size(file) / 2);
        reason = "truncated pixel data";
        break;
    }

    RunningDemo demo(1024, 768, "n", {}, (bin / "nembra-demo").string(), bin.string());
    ASSERT_NE(demo.window, 0ul);
    const Picture shot = Settled(demo.x, demo.window);
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);

    // Each column stands where it projects, against the fog-grey wall.
    const int midY = Project(0, 0, 11).y;
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(testing::Message() << "column " << column + 1);
        const Pixel centre = Project(kColumnX[column], 0, 11);
        const Pixel wall = Project(kColumnX[column] + 3.5, 0, 11);
        EXPECT_TRUE(Greyish(shot.at(wall.x, midY)));
        EXPECT_NE(shot.at(centre.x, midY), shot.at(wall.x, midY)) << "nothing stands at x " << kColumnX[column];
    }

    demo.x.setInputFocus(demo.window);
    demo.x.tapKey("Escape");
    const auto code = demo.process.wait(60s);
    ASSERT_TRUE(code) << "the demo did not end after Escape";
    EXPECT_EQ(*code, 0) << demo.process.stderrText();
    const std::string expected = std::string("nembra: cannot load image \"") + c.file + "\": " + reason;
    const std::vector<std::string> lines = Lines(demo.process.stderrText());
    EXPECT_FALSE(lines.empty()) << "nothing said of " << c.file;
    for (const std::string& line : lines)
        EXPECT_EQ(line, expected);
}

std::vector<ImageCase> ImageCases() {
    std::vector<ImageCase> cases;
    for (const char* file : kImages)
        for (const ImageFault fault : {ImageFault::Missing, ImageFault::Empty, ImageFault::Truncated})
            cases.push_back({file, fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SixImages, BadImage, testing::ValuesIn(ImageCases()),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '_');
                             return FaultName(info.param.fault) + "_" + name;
                         });

// ---------------------------------------------------------------------------------------------------
// No usable display: the question goes to standard error with its default answer (Yes), and window
// creation fails with the library's message and exit code 1.

// A local display no server listens on: neither its socket file nor its abstract socket exists.
std::string UnservedDisplay() {
    std::ifstream in("/proc/net/unix");
    const std::string sockets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int number = 4242;; ++number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(path) && sockets.find(path + "\n") == std::string::npos)
            return "unix:" + std::to_string(number); // "unix:" keeps Xlib off TCP
    }
}

struct NoDisplayCase {
    const char* name;
    std::string (*environment)();
};

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, TheDemoSaysWhyAndFailsWithExitCodeOne) {
    const std::string environment = GetParam().environment();
    // Nothing else names a desktop either (the suites' Wayland run has the compositor in the environment).
    driver::ChildProcess demo({Demo()}, {environment, "WAYLAND_DISPLAY", "NEMBRA_PLATFORM"});
    const auto code = demo.wait(60s);
    ASSERT_TRUE(code) << "the demo hung with " << environment;
    EXPECT_EQ(*code, 1);
    const std::string err = demo.stderrText();
    EXPECT_NE(err.find("Video!: Settare lo schermo intero?  "), std::string::npos) << err;
    EXPECT_NE(err.find("Error: Impossibile creare la finestra per la rispettiva applicazione!"), std::string::npos)
        << err;
    // The library's own line says which display it could not open, or that none was named.
    const std::string value = environment.size() > 8 ? environment.substr(8) : "";
    const std::string why = value.empty() ? "nembra: cannot open the X display: DISPLAY is not set\n"
                                          : "nembra: cannot open the X display \"" + value + "\"\n";
    EXPECT_NE(err.find(why), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplay,
                         testing::Values(NoDisplayCase{"Unset", [] { return std::string("DISPLAY"); }},
                                         NoDisplayCase{"Empty", [] { return std::string("DISPLAY="); }},
                                         NoDisplayCase{"Malformed",
                                                       [] { return std::string("DISPLAY=no-display-here"); }},
                                         NoDisplayCase{"NoServer", [] { return "DISPLAY=" + UnservedDisplay(); }}),
                         [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------------
// A request the X server refuses, made on the GL window's own connection: the library's error handler
// reports it, and the program goes on drawing and ends normally.

TEST(XError, IsReportedAndTheProgramDrawsOn) {
    if (testsupport::OnWayland())
        GTEST_SKIP() << "protocol errors of the X server are an X11 matter; Wayland's end the connection";
    driver::XvfbServer server(640, 480);
    driver::ChildProcess probe({driver::buildDir() + "/nembra-window-probe", "xerror"},
                               {"DISPLAY=" + server.display()});
    driver::Desktop x(server.display());
    const unsigned long window = x.waitForWindow("nembra probe", 30s);
    ASSERT_NE(window, 0ul) << probe.stderrText();
    for (int i = 0; i < 200 && probe.stdoutText().find("bad request sent") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_NE(probe.stdoutText().find("bad request sent"), std::string::npos) << probe.stderrText();

    // Frames after the error are green.
    bool green = false;
    for (int attempt = 0; attempt < 100 && !green; ++attempt) {
        int width = 0, height = 0;
        const std::vector<std::uint8_t> rgb = x.captureRgb(window, width, height);
        green = AllPixels(rgb, 0, 255, 0);
        if (!green)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(green) << "no frame drawn after the error";
    const std::vector<std::string> lines = Lines(probe.stderrText());
    ASSERT_EQ(lines.size(), 1u) << probe.stderrText();
    EXPECT_EQ(lines[0].rfind("nembra: X error: BadWindow", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("resource 0x1fffffff"), std::string::npos) << lines[0];

    x.sendCloseRequest(window);
    const auto code = probe.wait(60s);
    ASSERT_TRUE(code) << "the probe did not end on the close request";
    EXPECT_EQ(*code, 0) << probe.stderrText();
    EXPECT_NE(probe.stdoutText().find("ended"), std::string::npos);
}
