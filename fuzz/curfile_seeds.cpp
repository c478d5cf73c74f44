// Writes the cursor fuzzer's seeds into the directory given (made if missing): small .ico, .cur and .ani files of every
// entry kind the reader knows, made with the cursor suite's builder, so no binary seed is committed.
// Given a BMP folder too, every .bmp below it becomes a one-entry .ico or .cur, so the DIB reader
// starts from the depths, sizes and oddities of the BMP corpus.
//   curfile_seeds DIRECTORY [BMP_FOLDER]
#include "curfiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace testsupport::cur;

namespace {

std::uint32_t U32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// The DIB of a BMP file as an icon entry: the file header dropped, the height doubled and an opaque
// AND mask after the pixels (short pixel data padded, so a truncated file still reaches the mask).
// Files the icon reader cannot take (OS/2 headers, top-down, compressed) are kept as they are: the
// reader's refusals are worth seeding too.
Bytes IconDib(const Bytes& file) {
    if (file.size() < 18 || file[0] != 'B' || file[1] != 'M')
        return file;
    Bytes dib(file.begin() + 14, file.end());
    const std::uint32_t headerSize = U32(file, 14);
    if (headerSize < 40 || file.size() < 14 + std::size_t{headerSize})
        return dib;
    const auto width = static_cast<std::int32_t>(U32(file, 18));
    const auto height = static_cast<std::int32_t>(U32(file, 22));
    const std::uint32_t bits = file[28] | file[29] << 8;
    if (width <= 0 || width > 1024 || height <= 0 || height > 1024 || bits == 0 || bits > 32)
        return dib;
    for (int i = 0; i < 4; ++i)
        dib[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height * 2) >> (8 * i));
    const std::size_t pixelsAt = std::clamp<std::size_t>(U32(file, 10), 14 + headerSize, file.size()) - 14;
    const std::size_t xorBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4 * height;
    const std::size_t andBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4 * height;
    dib.resize(std::max(dib.size(), pixelsAt + xorBytes) + andBytes, 0);
    return dib;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: curfile_seeds DIRECTORY [BMP_FOLDER]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error); // a failure shows as files that cannot be written
    int failures = 0;
    auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        failures += !out;
    };
    const std::vector<std::uint32_t> grey16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                               0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const std::vector<std::uint8_t> mask = {0, 1, 1, 0, 0, 0, 1, 0, 1};
    const std::vector<std::uint32_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::uint32_t> argb = {0xFFFF0000, 0x80FF0000, 0,          0x01020304, 0xFFFFFFFF,
                                             0x7F00FF00, 0xFF0000FF, 0x10101010, 0xC0C0C0C0};
    write("mono.cur",
          Directory(kCursor,
                    {Entry{Dib{3, 3, 1, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 1, 0, 1, 0, 1}, mask}.Build(), 1, 1}}));
    write("4bit.ico", Directory(kIcon, {Entry{Dib{3, 3, 4, grey16, pixels, mask}.Build()}}));
    write("8bit.ico", Directory(kIcon, {Entry{Dib{3, 3, 8, grey16, pixels, mask, true, 16}.Build()}}));
    write("16bit.ico", Directory(kIcon, {Entry{Dib{3, 3, 16, {}, {0x7C00, 0x03E0, 0x001F, 0x7FFF}, mask}.Build()}}));
    write("24bit.cur", Directory(kCursor, {Entry{Dib{3, 3, 24, {}, argb, mask}.Build(), 2, 0}}));
    write("32bit-mask.ico", Directory(kIcon, {Entry{Dib{3, 3, 32, {}, {0x123456, 0xABCDEF}, mask}.Build()}}));
    write("32bit-alpha.ico", Directory(kIcon, {Entry{Dib{3, 3, 32, {}, argb, mask}.Build()}}));
    write("v5.ico", Directory(kIcon, {Entry{Dib{2, 2, 24, {}, argb, {}, true, 0, {}, 0, 124}.Build()}}));
    write("png.ico", Directory(kIcon, {Entry{Png(3, 3, argb)}}));
    write("several.ico", Directory(kIcon, {Entry{Dib{2, 2, 4, grey16, pixels}.Build()}, Entry{Png(3, 3, argb)},
                                           Entry{Dib{4, 4, 32, {}, argb}.Build()}}));
    Ani ani;
    ani.frames = {Directory(kCursor, {Entry{Dib{2, 2, 32, {}, argb}.Build(), 1, 0}}),
                  Directory(kIcon, {Entry{Dib{3, 3, 8, grey16, pixels, mask, true, 16}.Build()}})};
    write("plain.ani", ani.Build());
    ani.flags |= kAnihSequence;
    ani.steps = 3;
    ani.seq = {{1, 0, 1}};
    ani.rate = {{5, 0, 20}};
    ani.extra = Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'});
    write("sequenced.ani", ani.Build());

    if (argc == 3) {
        namespace fs = std::filesystem;
        std::vector<fs::path> bmps;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(argv[2]))
            if (entry.is_regular_file() && entry.path().extension() == ".bmp")
                bmps.push_back(entry.path());
        std::sort(bmps.begin(), bmps.end());
        for (std::size_t i = 0; i < bmps.size(); ++i) {
            std::ifstream in(bmps[i], std::ios::binary);
            const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const bool cursor = i % 2 == 1;
            const std::string name = bmps[i].parent_path().filename().string() + "-" + bmps[i].stem().string();
            write("bmp-" + name + (cursor ? ".cur" : ".ico"),
                  Directory(cursor ? kCursor : kIcon,
                            {Entry{IconDib(file), std::uint16_t(cursor), std::uint16_t(cursor)}}));
        }
        if (bmps.empty()) {
            std::fprintf(stderr, "curfile_seeds: no .bmp file below %s\n", argv[2]);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
