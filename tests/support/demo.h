// The demonstration program as the end-to-end suites drive it: started on a server, its question
// answered with a real key press, its window found; and what a viewer sees of the frames it draws.
#pragma once

#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace demotest {

inline constexpr const char* kTitle = "Dimostrazione di FX_TextureBumpMap e FX_Cartoon";

// The demo of this build tree.
inline std::string Demo() { return driver::buildDir() + "/nembra-demo"; }

// Answers the question of a demo started on x's display with `key` ("y" full screen, "n" windowed) and
// returns the window it opened, or 0 (with a failure) when the question or the window did not come.
inline unsigned long StartAndAnswer(driver::ChildProcess& demo, driver::Desktop& x, const char* key) {
    const unsigned long question = x.waitForWindow("Video!", std::chrono::seconds(30));
    if (!question) {
        ADD_FAILURE() << "no question box; stderr: " << demo.stderrText();
        return 0;
    }
    x.setInputFocus(question);
    x.tapKey(key);
    const unsigned long window = x.waitForWindow(kTitle, std::chrono::seconds(30));
    if (!window)
        ADD_FAILURE() << "no demo window; stderr: " << demo.stderrText();
    return window;
}

// The demo of `program` (this build's by default) started on a private server of the given size,
// with `answer` given to its question. `env` entries are added to what reaches the server; `workdir` empty keeps the
// test's. `window` is 0, with a failure added, when the question or the window did not come.
// On Windows there is one desktop, of its own size: the demo starts there.
struct RunningDemo {
#ifdef _WIN32
    RunningDemo(int /*screenWidth*/, int /*screenHeight*/, const char* answer, std::vector<std::string> env = {},
                const std::string& program = Demo(), const std::string& workdir = {})
        : process({program}, std::move(env), workdir), window(StartAndAnswer(process, x, answer)) {}
#else
    RunningDemo(int screenWidth, int screenHeight, const char* answer, std::vector<std::string> env = {},
                const std::string& program = Demo(), const std::string& workdir = {})
        : server(screenWidth, screenHeight), process({program}, WithServer(std::move(env), server), workdir),
          x(server.display()), window(StartAndAnswer(process, x, answer)) {}

    driver::PrivateServer server;
#endif
    driver::ChildProcess process;
    driver::Desktop x; // the test's own connection
    unsigned long window;

#ifndef _WIN32
private:
    static std::vector<std::string> WithServer(std::vector<std::string> env, const driver::PrivateServer& server) {
        for (const std::string& entry : server.environment())
            env.push_back(entry);
        return env;
    }
#endif
};

inline bool AllPixels(const std::vector<std::uint8_t>& rgb, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != r || rgb[i + 1] != g || rgb[i + 2] != b)
            return false;
    return !rgb.empty();
}

// True when the picture shows a frame the demo drew: before its first swap the window shows its class
// background, the button face, all over; every frame of the scene has the black of the sky and of the
// cartoon columns' outlines (on Windows the frame's top rows, the sky, lie outside a framed client
// area, but the outlines show).
inline bool ShowsADrawnFrame(const std::vector<std::uint8_t>& rgb) {
    std::size_t black = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        black += rgb[i] < 40 && rgb[i + 1] < 40 && rgb[i + 2] < 40;
    return black >= 1000;
}

// True once the window shows a swapped frame. Polls for about five seconds.
inline bool ShowsSwappedFrames(driver::Desktop& x, unsigned long window) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int width = 0, height = 0;
        if (ShowsADrawnFrame(x.captureRgb(window, width, height)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Where a scene point lands in the 800 x 600 window at the navigation's starting values: the camera
// puts the scene origin 40 ahead of the eye and 12 below, with the scene's z axis up, under a 45 degree
// perspective. Returns window pixels, top row 0.
struct Pixel {
    int x, y;
};
inline Pixel Project(double x, double y, double z) {
    const double eyeX = x, eyeY = z - 12, eyeZ = -y - 40;
    const double f = 1 / std::tan(22.5 * 3.141592653589793 / 180);
    const double ndcX = f / (800.0 / 600.0) * eyeX / -eyeZ, ndcY = f * eyeY / -eyeZ;
    return {static_cast<int>(std::lround((ndcX + 1) * 400)), static_cast<int>(std::lround((1 - ndcY) * 300))};
}

// Scene x of the four columns, left to right.
inline constexpr double kColumnX[4] = {-15, -5, 5, 15};

struct Picture {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    int top = 0; // rows of the frame above the picture: at() takes frame rows
    // A point outside the picture is a fault of the test's arithmetic, not a pixel to read.
    std::array<int, 3> at(int x, int frameY) const {
        const int y = frameY - top;
        if (x < 0 || y < 0 || x >= width || y >= height)
            throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(frameY) + ") outside the " +
                                    std::to_string(width) + "x" + std::to_string(height) + " picture");
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

inline bool Black(const std::array<int, 3>& c) { return c[0] < 40 && c[1] < 40 && c[2] < 40; }
inline bool Greyish(const std::array<int, 3>& c) {
    return !Black(c) && std::abs(c[0] - c[1]) < 25 && std::abs(c[1] - c[2]) < 25;
}

// Distinct colours along a run of pixels: a textured surface has many, a flat-shaded one few.
inline std::size_t Colours(const Picture& p, Pixel from, Pixel to) {
    std::set<std::array<int, 3>> seen;
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 0; i <= steps; ++i)
        seen.insert(p.at(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    return seen.size();
}

// How many pixels two pictures of the same size differ in.
inline std::size_t Changed(const Picture& a, const Picture& b) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
        changed += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return changed;
}

// A picture taken once two consecutive captures of drawn frames agree (the scene is still).
// `capture(width, height)` reads the window's pixels, whatever the desktop.
template <typename Capture>
Picture SettledPicture(Capture capture) {
    Picture last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Picture now;
        now.rgb = capture(now.width, now.height);
        if (ShowsADrawnFrame(now.rgb) && now.rgb == last.rgb)
            return now;
        last = std::move(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
}

inline Picture Settled(driver::Desktop& x, unsigned long window) {
    return SettledPicture([&](int& width, int& height) { return x.captureRgb(window, width, height); });
}

// A settled picture once it differs from `before` in more than `least` pixels: input the program has
// not handled yet leaves the picture still and unchanged for a while on a busy machine. Gives the last
// settled picture when no such change came within about 30 seconds.
template <typename Capture>
Picture ChangedPicture(Capture capture, const Picture& before, std::size_t least) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Picture now = SettledPicture(capture);
    while (Changed(before, now) <= least && std::chrono::steady_clock::now() < deadline)
        now = SettledPicture(capture);
    return now;
}

inline Picture SettledChange(driver::Desktop& x, unsigned long window, const Picture& before, std::size_t least) {
    return ChangedPicture([&](int& width, int& height) { return x.captureRgb(window, width, height); }, before, least);
}

} // namespace demotest
