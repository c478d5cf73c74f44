// Feeds arbitrary bytes to the cursor and icon reader, PNG entries going through libpng as in the
// stand-in; the sanitizers catch stray memory access, the checks below a decoded file that breaks the
// File contract or a refusal that leaves something behind.
#include "nembra/platform/common/curfile.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Prints the broken rule and aborts, so the fuzzer reports the current input as a crash.
void Fail(const char* what) {
    std::fprintf(stderr, "curfile_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace win::curfile;
    File file;
    std::string reason;
    // DecodePng is passed so that PNG entries are decoded as well; on refusal, the reason must not
    // be empty and frames and steps must be empty.
    if (!Decode(data, size, file, reason, &DecodePng)) {
        if (reason.empty())
            Fail("refused without a reason");
        if (!file.frames.empty() || !file.steps.empty())
            Fail("refusal left something behind");
        return 0;
    }
    if (file.frames.empty() || file.steps.empty())
        Fail("decoded file without frames or steps");
    // Only an animated file may hold more than one frame or step.
    if (file.kind != Kind::Animated && (file.frames.size() != 1 || file.steps.size() != 1))
        Fail("still file with more than one frame or step");
    if (file.frames.size() > kMaxFrames || file.steps.size() > kMaxSteps)
        Fail("frame or step count above the limit");
    // Bytes of all decoded images at four per ARGB pixel (one 32 x 32 image adds 4,096), compared
    // with kMaxTotalBytes once every frame is counted.
    std::int64_t total = 0;
    for (const Frame& frame : file.frames) {
        if (frame.images.empty())
            Fail("frame without images");
        for (const Image& image : frame.images) {
            if (image.width <= 0 || image.width > kMaxSide || image.height <= 0 || image.height > kMaxSide)
                Fail("side out of range");
            if (image.argb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
                Fail("pixel count does not match the size");
            if (image.hotX < 0 || image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height)
                Fail("hot spot outside the image");
            total += static_cast<std::int64_t>(image.argb.size()) * 4;
        }
        // Choose is asked for sizes from 0 to well above common icon sizes, and each answer must
        // index an image of this frame.
        for (int size : {0, 16, 32, 48, 1024})
            if (Choose(frame, size) >= frame.images.size())
                Fail("chosen entry out of range");
    }
    if (total > kMaxTotalBytes)
        Fail("images above the total limit");
    // Each step must name an existing frame, and in an animated file it needs nonzero jiffies and
    // delayMs.
    for (const Step& step : file.steps) {
        if (step.frame >= file.frames.size())
            Fail("step names a missing frame");
        if (file.kind == Kind::Animated && (step.jiffies == 0 || step.delayMs == 0))
            Fail("animation step without a delay");
    }
    return 0;
}
