// Writes the region fuzzer's seeds into the directory given (made if missing): short programs in region_fuzz's input
// form that build overlapping, touching and nested rectangle lists, combine them with every operation,
// unite in place (with itself too), and do the same at the ends of the int32 range.
//   region_seeds DIRECTORY
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fuzzer reads the opcode byte modulo 4 as its Kind, so these values pick FromRects, FromRect,
// Combine and UnionWith in that order.
enum : std::uint8_t { kFromRects = 0, kFromRect = 1, kCombine = 2, kUnionWith = 3 };
// The fuzzer reads this byte modulo 4 and casts it to its Op, so each value names one of the four
// operations.
enum : std::uint8_t { kAnd = 0, kOr = 1, kXor = 2, kDiff = 3 };

// Small coordinates: v in -16..16.
std::uint8_t C(int v) { return static_cast<std::uint8_t>(v + 16); }
// Extreme coordinates by index into the fuzzer's table: 0 is INT32_MIN, 27 is INT32_MAX, 17 is 32767.
std::uint8_t X(int index) { return static_cast<std::uint8_t>(0xE0 + index); }

// Each method appends one step in region_fuzz's input form and returns the program, so a seed is
// one chained expression.
struct Program {
    Bytes bytes;
    Program& rects(std::uint8_t slot, std::initializer_list<std::array<std::uint8_t, 4>> list) {
        // The fuzzer takes the count byte modulo 8 and caps it by its budget of 24 rectangles, so
        // a list here should hold at most 7; each rectangle then follows as left, top, right,
        // bottom bytes.
        bytes.insert(bytes.end(), {kFromRects, slot, static_cast<std::uint8_t>(list.size())});
        for (const auto& r : list)
            bytes.insert(bytes.end(), r.begin(), r.end());
        return *this;
    }
    Program& combine(std::uint8_t a, std::uint8_t b, std::uint8_t op, std::uint8_t into) {
        // The operands go a, b, op, into, which is the order region_fuzz reads them for Combine.
        bytes.insert(bytes.end(), {kCombine, a, b, op, into});
        return *this;
    }
    Program& unite(std::uint8_t into, std::uint8_t other) {
        bytes.insert(bytes.end(), {kUnionWith, into, other});
        return *this;
    }
    // All four results land in slot 2 and the reversed difference in slot 3, so a and b should be
    // other slots or later steps read an overwritten result.
    Program& everyOp(std::uint8_t a, std::uint8_t b) {
        for (std::uint8_t op : {kAnd, kOr, kXor, kDiff})
            combine(a, b, op, 2);
        combine(b, a, kDiff, 3);
        // The second unite passes one slot as both operands, the in-place union of a region with
        // itself.
        return unite(a, b).unite(a, a);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: region_seeds DIRECTORY\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error); // a failure shows as files that cannot be written
    int failures = 0;
    auto write = [&](const char* name, const Program& p) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
        // A stream that failed to open or to write counts once per file.
        failures += !out;
    };
    write("overlap.rgn", Program{}
                             .rects(0, {{C(0), C(0), C(8), C(8)}, {C(4), C(4), C(12), C(12)}})
                             .rects(1, {{C(2), C(-4), C(6), C(16)}})
                             .everyOp(0, 1));
    write("touching.rgn", Program{}
                              .rects(0, {{C(0), C(0), C(4), C(4)}, {C(4), C(0), C(8), C(4)}, {C(0), C(4), C(8), C(8)}})
                              .rects(1, {{C(8), C(0), C(12), C(8)}, {C(-4), C(8), C(0), C(12)}})
                              .everyOp(0, 1));
    // The second list has a rectangle with left 6 past right 3 and one of zero width; the fuzzer's
    // model orders each rectangle's edges, so the first still covers cells and the second none.
    write("nested.rgn",
          Program{}
              .rects(0, {{C(-16), C(-16), C(16), C(16)}})
              .rects(1, {{C(-2), C(-2), C(2), C(2)}, {C(6), C(-9), C(3), C(-3)}, {C(5), C(5), C(5), C(9)}})
              .everyOp(0, 1)
              .everyOp(1, 0));
    write("comb.rgn", Program{}
                          .rects(0, {{C(0), C(0), C(1), C(16)},
                                     {C(2), C(0), C(3), C(16)},
                                     {C(4), C(0), C(5), C(16)},
                                     {C(6), C(0), C(7), C(16)}})
                          .rects(1, {{C(0), C(1), C(16), C(2)}, {C(0), C(3), C(16), C(4)}, {C(0), C(5), C(16), C(6)}})
                          .everyOp(0, 1));
    // Slot 1 first starts at y 4, where slot 0 ends, then overlaps slot 0's lower band, both
    // united in place.
    write("below.rgn", Program{}
                           .rects(0, {{C(0), C(0), C(8), C(2)}, {C(0), C(2), C(4), C(4)}})
                           .rects(1, {{C(0), C(4), C(8), C(6)}})
                           .unite(0, 1)
                           .rects(1, {{C(0), C(3), C(4), C(8)}})
                           .unite(0, 1));
    // Index 0 and 27 span the whole int32 range, so widths and heights here exceed what an int32
    // can hold.
    write("extremes.rgn", Program{}
                              .rects(0, {{X(0), X(0), X(27), X(27)}})
                              .rects(1, {{X(1), X(2), X(26), X(25)}, {X(17), X(0), X(18), X(27)}})
                              .everyOp(0, 1));
    write("edges.rgn", Program{}
                           .rects(0, {{X(0), C(0), C(0), C(4)}, {C(0), X(0), X(27), C(0)}})
                           .rects(1, {{X(16), X(16), X(19), X(19)}, {X(27), C(0), X(26), C(8)}})
                           .everyOp(0, 1)
                           .everyOp(1, 0));
    // Exit 1 when any seed could not be written, whatever else was written.
    return failures ? 1 : 0;
}
