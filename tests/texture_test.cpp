// Texture slots: BMP files as the GL holds them after the upload, binding, and sphere-map generation.
#include <nembra/nembra.h>

#include "bmpfile.h"
#include "driver.h"

#include "glwindow.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace nembra;
namespace fs = std::filesystem;

namespace {

// Root of the BMP corpus, fixed at build time; Files() lists its "good", "questionable" and "bad"
// folders, and the good files' PNG references sit in "good-reference".
const fs::path kSuite = NEMBRA_BMPSUITE_DIR;

// Tests call this before any GL call so that a context exists; the 64 x 64 size matches the
// viewport and the centre pixel (32, 32) used in BlueFileSamplesAsBlue.
void EnsureWindow() { testsupport::EnsureGlWindow("Nembra texture test", 64, 64); }

using testsupport::TempDir;

// A 24-bit bottom-up BMP whose pixel (x, y), y counted from the top, has colour rgb(x, y); its row
// padding holds bytes the reader must skip.
template <typename Colour>
fs::path WriteBmp24(const std::string& name, int width, int height, Colour rgb) {
    const fs::path path = TempDir() / name;
    testsupport::WriteFile(
        path.string(),
        testsupport::BmpFile{.width = width, .height = height, .pixels = testsupport::Rows24(width, height, rgb, 0xEE)}
            .Build());
    return path;
}

// Level 0 of whatever texture is bound to GL_TEXTURE_2D, read back as 8-bit RGB.
struct TexImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // texture row 0 (the picture's bottom row) first, tightly packed
};

TexImage BoundTexture() {
    TexImage image;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    // Three bytes a pixel and no row padding, e.g. 3 x 5 needs 45 bytes; the size_t cast keeps the
    // product from overflowing int.
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    // With the default pack alignment of 4, GL would pad each row, e.g. a 1-pixel row from 3 to 4
    // bytes, and write past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A zero width or height gives an empty vector, and then nothing is read.
    if (!image.rgb.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

// The name bound to GL_TEXTURE_2D; -1 remains only if the query writes nothing.
GLint BoundName() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

TEST(SwapRgb, ExchangesRedAndBlueOfEachPixel) {
    // Seven bytes: two 3-byte pixels plus one trailing byte that must stay 7, which shows the
    // count is in pixels, not bytes.
    std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    SWAPRGB(bytes, 2);
    const std::uint8_t swapped[] = {3, 2, 1, 6, 5, 4, 7};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 7), std::vector<std::uint8_t>(swapped, swapped + 7));
    // The bytes must still equal the swapped ones, so zero and negative counts must change
    // nothing.
    for (std::int32_t size : {0, -1, -100000}) {
        SWAPRGB(bytes, size);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 7), std::vector<std::uint8_t>(swapped, swapped + 7))
            << "size " << size;
    }
}

// A file pixel of blue 255 shows as pure blue when the texture is drawn.
TEST(TextureSlots, BlueFileSamplesAsBlue) {
    EnsureWindow();
    const fs::path file = WriteBmp24("blue.bmp", 8, 8, [](int, int) { return 0x0000FFu; });
    // Texturing is switched off first, so the next check proves the load turns it on.
    glDisable(GL_TEXTURE_2D);
    TEXTURELOADID(file.string().c_str(), 7);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "loading switches 2D texturing on";
    EXPECT_NE(TEXTUREID2[7], 0u);
    EXPECT_EQ(BoundName(), static_cast<GLint>(TEXTUREID2[7]));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The load must leave unpack alignment at GL's default of 4.
    EXPECT_EQ(alignment, 4);

    // Identity matrices map the quad's corners (-1, -1) to (1, 1) onto the whole viewport, so
    // every pixel is textured.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // A grey background shows up if the quad is missing; lighting off and a white colour leave the
    // texel unmodulated.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(-1, 1);
    glEnd();
    std::uint8_t pixel[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Alignment 1 again, since the buffer holds exactly one 3-byte pixel.
    glReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

// Widths whose rows are padded: every row keeps its colours, and the picture's bottom row is texture row 0.
TEST(TextureSlots, PaddedRowsKeepTheirColours) {
    EnsureWindow();
    // Rows of 3, 6 and 9 bytes pad to 4, 8 and 12; width 127 gives 381 bytes padded to 384.
    for (int width : {1, 2, 3, 127}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 5;
        // Red 2x and green 40y stay below 256 for x up to 126 and y up to 4; blue is fixed at
        // 0x11.
        auto colour = [](int x, int y) { return static_cast<std::uint32_t>((x * 2) << 16 | (y * 40) << 8 | 0x11); };
        const fs::path file = WriteBmp24("padded" + std::to_string(width) + ".bmp", width, height, colour);
        TEXTURELOADID(file.string().c_str(), 1);
        const TexImage tex = BoundTexture();
        ASSERT_EQ(tex.width, width);
        ASSERT_EQ(tex.height, height);
        int wrong = 0;
        for (int t = 0; t < height; ++t)
            for (int x = 0; x < width; ++x) {
                // Texture row t holds picture row height - 1 - t; with height 5, t = 0 is y = 4.
                const std::uint32_t c = colour(x, height - 1 - t);
                const std::uint8_t* p = &tex.rgb[(static_cast<std::size_t>(t) * width + x) * 3];
                // Mismatches are counted rather than asserted one by one, so each width reports
                // once.
                wrong += p[0] != (c >> 16 & 0xFF) || p[1] != (c >> 8 & 0xFF) || p[2] != (c & 0xFF);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// An RLE8 file as ImageMagick writes it (every row padded to the uncompressed stride by a run past the
// picture's edge) fills the slot with that tool's own decode of it.
TEST(TextureSlots, RleFileFromImageMagickShowsItsOwnDecode) {
#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick is run in the Linux build; the decoder it checks is the same code";
#endif
    EnsureWindow();
    // 129 palette indices make a row that the uncompressed stride pads to 132 bytes.
    const int width = 129, height = 9;
    const fs::path source = TempDir() / "im-source.bmp", rle = TempDir() / "im-rle.bmp", raw = TempDir() / "im.rgb";
    // The expected bytes come from ImageMagick's own decode of the RLE file, so any colour change
    // from "-colors 200" does not enter the comparison.
    auto colour = [](int x, int y) { return static_cast<std::uint32_t>((x / 4 * 8) << 16 | (y * 25) << 8 | 0x40); };
    testsupport::WriteFile(
        source.string(),
        testsupport::BmpFile{.width = width, .height = height, .pixels = testsupport::Rows24(width, height, colour, 0)}
            .Build());
    // The first command writes an 8-bit RLE BMP in the BMP3 format, and the second decodes that
    // file to raw 8-bit RGB; the second runs only if the first succeeds.
    const std::string im = "convert '" + source.string() +
                           "' -colors 200 -type Palette -compress RLE 'BMP3:" + rle.string() + "' && convert '" +
                           rle.string() + "' -depth 8 'rgb:" + raw.string() + "'";
    ASSERT_EQ(std::system(im.c_str()), 0) << im << " (ImageMagick: scripts/setup.sh)";
    std::ifstream in(raw, std::ios::binary);
    const std::vector<std::uint8_t> theirs{std::istreambuf_iterator<char>(in), {}}; // top row first
    // The raw dump must hold exactly 129 x 9 x 3 = 3483 bytes.
    ASSERT_EQ(theirs.size(), std::size_t{width * height * 3});

    TEXTURELOADID(rle.string().c_str(), 1);
    const TexImage tex = BoundTexture();
    ASSERT_EQ(tex.width, width);
    ASSERT_EQ(tex.height, height);
    // Each texture row is compared with raw row height - 1 - t, because the raw dump runs top row
    // first.
    for (int t = 0; t < height; ++t)
        ASSERT_TRUE(std::equal(tex.rgb.begin() + t * width * 3, tex.rgb.begin() + (t + 1) * width * 3,
                               theirs.begin() + (height - 1 - t) * width * 3))
            << "texture row " << t;
}

TEST(TextureSlots, LoadingTwiceGivesTwoNames) {
    EnsureWindow();
    const fs::path file = WriteBmp24("twice.bmp", 4, 4, [](int x, int y) { return 0x102030u * (x + y); });
    TEXTURELOADID(file.string().c_str(), 3);
    const GLuint first = TEXTUREID2[3];
    TEXTURELOADID(file.string().c_str(), 3);
    // Reloading the same slot gives it a new name, and the first name is still a texture
    // afterwards.
    EXPECT_NE(TEXTUREID2[3], first);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(TEXTUREID2[3]));
}

TEST(TextureSlots, SelectBindsTheSlotAndUnloadedSlotsBindZero) {
    EnsureWindow();
    const fs::path file = WriteBmp24("select.bmp", 2, 2, [](int, int) { return 0xFF0000u; });
    TEXTURELOADID(file.string().c_str(), 500);
    // Unbinding first shows that the select does the binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    TEXTURESELECTID(500);
    EXPECT_EQ(BoundName(), static_cast<GLint>(TEXTUREID2[500]));
    // Slot 0 is forced to 0 so that selecting it binds the default texture.
    TEXTUREID2[0] = 0; // as a slot never loaded holds
    TEXTURESELECTID(0);
    EXPECT_EQ(BoundName(), 0);

    TEXTUREOFF();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    TEXTUREON();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// A file that cannot be loaded leaves the slot and the GL alone and says why, naming the file.
TEST(TextureSlots, UnloadableFileLeavesTheSlot) {
    EnsureWindow();
    const fs::path good = WriteBmp24("keep.bmp", 2, 2, [](int, int) { return 0x00FF00u; });
    TEXTURELOADID(good.string().c_str(), 9);
    const GLuint kept = TEXTUREID2[9];
    const fs::path truncated = TempDir() / "truncated.bmp";
    {
        std::ifstream in(good, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        // Only the first 60 bytes are kept, so the file ends before its full contents.
        bytes.resize(60);
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Three failures: a path that does not exist, the truncated file, and a directory.
    for (const fs::path& bad : {TempDir() / "missing.bmp", truncated, TempDir()}) {
        SCOPED_TRACE(bad.string());
        // Texturing is off before each attempt, so the check below shows a failed load does not
        // turn it on.
        glDisable(GL_TEXTURE_2D);
        testing::internal::CaptureStderr();
        TEXTURELOADID(bad.string().c_str(), 9);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TEXTUREID2[9], kept);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_NE(err.find(bad.string()), std::string::npos) << err;
        // Each failure prints exactly one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(TextureSlots, SphereMapGenerationOnAndOff) {
    EnsureWindow();
    // Flat shading beforehand shows that EFFECTREALWATER sets smooth shading.
    glShadeModel(GL_FLAT);
    EFFECTREALWATER();
    GLint mode[3] = {};
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode[0]);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode[1]);
    glGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, &mode[2]);
    EXPECT_EQ(mode[0], GL_SPHERE_MAP);
    EXPECT_EQ(mode[1], GL_SPHERE_MAP);
    // R gets reflection mapping because GL does not accept sphere mapping for the R coordinate.
    EXPECT_EQ(mode[2], static_cast<GLint>(GL_MAP_REFLECTION));
    for (GLenum coord : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        EXPECT_TRUE(glIsEnabled(coord));
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);

    // Flat again, to show that turning the effect off also leaves smooth shading.
    glShadeModel(GL_FLAT);
    EFFECTREALWATEROFF();
    for (GLenum coord : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
        EXPECT_FALSE(glIsEnabled(coord));
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);
    // The whole sequence must raise no GL error, such as one from an invalid generation mode.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- The BMP corpus ---

std::vector<fs::path> Files(const char* folder) {
    // Only .bmp entries are kept, and they are sorted because directory_iterator's order is
    // unspecified; this keeps the run order and the failure reports stable.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSuite / folder))
        if (entry.path().extension() == ".bmp")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// 16-bit files hold 5- or 6-bit channels; scaling them to 0..255 by rounding or by bit replication
// differs by at most 1.
int Tolerance(const fs::path& file) { return file.filename().string().rfind("rgb16", 0) == 0 ? 1 : 0; }

TEST(BmpCorpus, GoodFilesShowTheirReferenceColours) {
    EnsureWindow();
    const auto files = Files("good");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::vector<std::uint8_t> reference;
        int width = 0, height = 0;
        // The reference PNG has the same stem; it is read as 3 bytes a pixel, top row first.
        ASSERT_TRUE(
            driver::readPng((kSuite / "good-reference" / file.stem()).string() + ".png", reference, width, height));
        // Clearing the slot first means a non-zero name afterwards can only come from this load.
        TEXTUREID2[0] = 0;
        TEXTURELOADID(file.string().c_str(), 0);
        ASSERT_NE(TEXTUREID2[0], 0u);
        const TexImage tex = BoundTexture();
        ASSERT_EQ(tex.width, width);
        ASSERT_EQ(tex.height, height);
        int worst = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < height; ++y) // PNG rows run top down, texture rows bottom up
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int want = reference[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                    const int got = tex.rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3 + c];
                    // Keeps the largest channel difference and its position, so one message
                    // reports the worst pixel.
                    if (std::abs(want - got) > worst)
                        worst = std::abs(want - got), worstX = x, worstY = y;
                }
        // The allowed difference is 1 for names starting with "rgb16" and 0 for the rest.
        EXPECT_LE(worst, Tolerance(file)) << "at (" << worstX << ", " << worstY << ")";
    }
}

// Files that stretch or break the format are either loaded or refused with a message; the process
// stays sound (this suite also runs under AddressSanitizer).
TEST(BmpCorpus, QuestionableAndBadFilesLoadOrAreRefused) {
    EnsureWindow();
    for (const char* folder : {"questionable", "bad"}) {
        for (const fs::path& file : Files(folder)) {
            SCOPED_TRACE(file.filename().string());
            // After the load, a non-zero name means the file loaded and 0 means it was refused.
            TEXTUREID2[0] = 0;
            testing::internal::CaptureStderr();
            TEXTURELOADID(file.string().c_str(), 0);
            const std::string err = testing::internal::GetCapturedStderr();
            if (TEXTUREID2[0] == 0) {
                EXPECT_NE(err.find(file.string()), std::string::npos) << "a refusal names the file";
            } else {
                // A file that loads must print nothing to standard error.
                EXPECT_EQ(err, "");
                const TexImage tex = BoundTexture();
                EXPECT_GT(tex.width, 0);
                EXPECT_GT(tex.height, 0);
            }
        }
    }
}

} // namespace
