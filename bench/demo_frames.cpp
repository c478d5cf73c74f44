// The demo's frame rate, measured the same way on every platform (no benchmark library, so that the
// Windows build has it too): the window, lists and frame loop of nembra-demo at 800 x 600, windowed;
// a warm-up, then five runs of a fixed number of full frames, of which the median is printed. The last
// line is for scripts to read:
//     frames/s MEDIAN client WIDTHxHEIGHT
// scripts/bench-windows.sh runs it on Linux and, under Wine, as the Windows build, on one X server, and
// prints the ratio of the two.
// Usage: demo_frames [FRAMES_PER_RUN]   (default 500)
#include "scene.h"

#include <nembra/nembra.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace nembra;
using Clock = std::chrono::steady_clock;

namespace {

double FramesPerSecond(int frames) {
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        demo::FRAME();
    glFinish();
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    CREATEOGLWINDOW("Nembra demo frame rate", 800, 600, 32, false);
    demo::OPENGL_SETUP();
    demo::OPENGL_CREATELIST();
    RECT client{};
    GetClientRect(HWINDOW, &client);

    FramesPerSecond(frames / 5 + 1); // warm-up: shader compilation, the driver's first buffers
    std::array<double, 5> runs{};
    for (double& run : runs) {
        run = FramesPerSecond(frames);
        std::printf("%d full frames: %.1f frames/s\n", frames, run);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("frames/s %.1f client %ldx%ld\n", runs[runs.size() / 2], static_cast<long>(client.right),
                static_cast<long>(client.bottom));
    std::fflush(stdout);

    DELETEGLTEXT();
    DELETEOGLWINDOW();
    return 0;
}
