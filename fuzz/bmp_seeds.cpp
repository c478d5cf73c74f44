// Writes the BMP fuzzer's own seeds into the directory given (made if missing), beside the corpus files
// that fuzz/run.sh copies: the RLE streams common writers produce and the odd ones the decoder clips
// or cuts short (runs past their row, rows padded to the stored stride, deltas off the picture,
// streams without an end mark, cut inside a run), in RLE8, RLE4 and OS/2's RLE24, and 64-bit pixels.
//   bmp_seeds DIRECTORY
#include "bmpfile.h"

#include <cstdio>
#include <filesystem>
#include <string>

using testsupport::BmpFile;
using testsupport::Bytes;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bmp_seeds DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error); // a failure shows as files that cannot be written
    int failures = 0;
    const Bytes palette = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    auto rle = [&](const std::string& name, std::uint16_t bits, std::int32_t width, std::int32_t height, Bytes stream) {
        const bool os2 = bits == 24;
        const BmpFile file{.width = width,
                           .height = height,
                           .bits = bits,
                           .compression = os2         ? 4u
                                          : bits == 4 ? 2u
                                                      : 1u,
                           .palette = os2 ? Bytes{} : palette,
                           .pixels = std::move(stream),
                           .colorsUsed = os2 ? 0u : 4u,
                           .headerSize = os2 ? 64u : 40u};
        failures += !testsupport::WriteFile(dir + "/" + name + ".bmp", file.Build());
    };
    rle("rle8-padded-rows", 8, 5, 3, {5, 1, 3, 0, 0, 0, 0, 3, 1, 2, 3, 0, 5, 0, 0, 0, 2, 2, 6, 3, 0, 0, 0, 1});
    rle("rle8-run-past-row", 8, 4, 2, {9, 1, 0, 0, 0, 7, 1, 2, 3, 1, 2, 3, 1, 0, 0, 1});
    rle("rle4-run-past-row", 4, 3, 2, {7, 0x12, 0, 0, 0, 6, 0x12, 0x31, 0x23, 0, 0, 1});
    rle("rle8-delta-off-right", 8, 4, 3, {2, 1, 0, 2, 200, 0, 3, 2, 0, 0, 4, 3, 0, 1});
    rle("rle8-delta-off-top", 8, 4, 3, {4, 1, 0, 2, 0, 9, 4, 2, 0, 1});
    rle("rle8-data-past-top", 8, 2, 1, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1});
    rle("rle8-no-end-mark", 8, 4, 3, {4, 1, 0, 0, 2, 2});
    rle("rle8-cut-in-absolute-run", 8, 8, 2, {8, 1, 0, 0, 0, 6, 1, 2, 3});
    rle("rle4-cut-in-delta", 4, 8, 2, {8, 0x12, 0, 2, 3});
    rle("rle24-runs", 24, 5, 2, {2, 1, 2, 3, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 9, 13, 14, 15, 0, 1});
    rle("rle24-cut-in-colour", 24, 3, 2, {3, 1, 2, 3, 0, 0, 2, 4});
    Bytes wide(2 * 8 * 2, 0); // 2 x 2 pixels of 16-bit channels: black, over-range, negative, one
    const std::uint8_t channels[] = {0, 0, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x20};
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = channels[i % 8];
    failures += !testsupport::WriteFile(dir + "/rgba64.bmp",
                                        BmpFile{.width = 2, .height = 2, .bits = 64, .pixels = wide}.Build());
    return failures ? 1 : 0;
}
