// A long run of the demo's own frame loop: resident size, heap in use and open descriptors are read
// after the first 1,000 frames, at every tenth of the run and at the end, printed, and compared.
//
// NEMBRA_SOAK_FRAMES sets the length (default 100,000). The window is small (NEMBRA_SOAK_SIZE, default
// 200x150): what a frame allocates or opens does not depend on its pixel count, and a small window keeps
// 100,000 frames of the software rasteriser within minutes.
#include <nembra/nembra.h>

#include "glwindow.h"
#include "procstat.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace nembra;

namespace {

int FramesToRun() {
    const char* text = std::getenv("NEMBRA_SOAK_FRAMES");
    const int frames = text ? std::atoi(text) : 100000;
    return frames > 1000 ? frames : 1000;
}

void WindowSize(int& width, int& height) {
    width = 200;
    height = 150;
    if (const char* text = std::getenv("NEMBRA_SOAK_SIZE"))
        std::sscanf(text, "%dx%d", &width, &height);
}

struct Reading {
    int frames;
    long residentKb;
    long long heapBytes;
    int descriptors;
};

Reading Read(int frames) {
    return {frames, testsupport::ResidentKb(), static_cast<long long>(mallinfo2().uordblks),
            testsupport::OpenDescriptors()};
}

} // namespace

TEST(Soak, TheDemoFrameLeavesMemoryAndDescriptorsFlat) {
    const int total = FramesToRun();
    int width = 0, height = 0;
    WindowSize(width, height);

    // The demo's start-up after its question, then its loop with readings between frames.
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    testsupport::EnsureGlWindow("Nembra soak", width, height);
    demo::OPENGL_SETUP();
    demo::OPENGL_CREATELIST();

    std::vector<Reading> readings;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= total && ACTIVE; ++frame) {
        demo::FRAME();
        if (frame == 1000 || frame % (total / 10) == 0)
            readings.push_back(Read(frame));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ACTIVE) << "the window went away during the run";
    ASSERT_GE(readings.size(), 2u);
    ASSERT_EQ(readings.back().frames, total);

    std::printf("soak: %d frames of %dx%d in %.1f s (%.2f ms a frame)\n", total, width, height, seconds,
                seconds * 1000 / total);
    for (const Reading& r : readings)
        std::printf("soak: after %6d frames: resident %7ld kB, heap in use %11s bytes, %d descriptors\n", r.frames,
                    r.residentKb,
                    testsupport::kMemoryFiguresMeanSomething ? std::to_string(r.heapBytes).c_str() : "(ASan's)",
                    r.descriptors);

    // Mesa's rasteriser takes and gives back scene buffers of about a megabyte between frames, and in
    // a small window its working set is still settling after 1,000 frames (up to 3 MB more by 10,000
    // seen here), so heap and resident size get a margin of 5 MB: a leak of 53 bytes a frame is past it
    // at 100,000 frames. Descriptors must not change at all.
    const Reading& first = readings.front();
    const Reading& last = readings.back();
    if (testsupport::kMemoryFiguresMeanSomething) {
        EXPECT_LE(last.residentKb - first.residentKb, 5120) << "resident size grew";
        EXPECT_LE(last.heapBytes - first.heapBytes, 5120ll * 1024) << "heap in use grew";
    }
    EXPECT_EQ(last.descriptors, first.descriptors) << "descriptors were left open";

    DELETEGLTEXT();
}
