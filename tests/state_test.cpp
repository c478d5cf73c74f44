// The library's state: the fatal bound check of its tables, and OGLWINDOWSETTING before a window.
#include <nembra/nembra.h>

#include "nembra/platform/win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace nembra;

namespace {

struct BoundCase {
    const char* name;
    std::function<void()> access;
    const char* message; // regular expression for standard error
};

class BoundCheck : public testing::TestWithParam<BoundCase> {};

} // namespace

// Each table accepts its declared bounds and stops the program just past them.
TEST_P(BoundCheck, StopsWithTheTableAndIndex) {
    EXPECT_EXIT(GetParam().access(), testing::ExitedWithCode(201), GetParam().message);
}

// A table indexed directly names the table and the index; a slot number passed to a routine also
// names the routine, the slot and the slots there are.
INSTANTIATE_TEST_SUITE_P(
    Tables, BoundCheck,
    testing::Values(
        BoundCase{"SetkeyPastEnd", [] { SETKEY[501] = LONGTRUE; }, "^nembra: range check error: SETKEY\\[501\\]\n$"},
        BoundCase{"SetkeyNegative", [] { (void)SETKEY[-1]; }, "nembra: range check error: SETKEY\\[-1\\]"},
        BoundCase{"StatusItemZero", [] { STATUSITEM[0] = 1; }, "nembra: range check error: STATUSITEM\\[0\\]"},
        BoundCase{"EdgesPastEnd", [] { EDGES[21] = 1; }, "nembra: range check error: EDGES\\[21\\]"},
        BoundCase{"TexturePastEnd", [] { (void)TEXTUREID2[501]; }, "nembra: range check error: TEXTUREID2\\[501\\]"},
        BoundCase{"TorusPastEnd", [] { (void)TORUS[101]; }, "nembra: range check error: TORUS\\[101\\]"},
        BoundCase{"GlyphMetricsNegative", [] { (void)GMF[-1]; }, "nembra: range check error: GMF\\[-1\\]"},
        BoundCase{"TextureLoadPastEnd", [] { TEXTURELOADID("any.bmp", 501); },
                  "nembra: TEXTURELOADID: slot 501 is not one of 0\\.\\.500 \\(range check error: "
                  "TEXTUREID2\\[501\\]\\)\n$"},
        BoundCase{
            "TextureLoadNegative", [] { TEXTURELOADID("any.bmp", -1); },
            "nembra: TEXTURELOADID: slot -1 is not one of 0\\.\\.500 \\(range check error: TEXTUREID2\\[-1\\]\\)"},
        BoundCase{
            "TextureSelectPastEnd", [] { TEXTURESELECTID(501); },
            "nembra: TEXTURESELECTID: slot 501 is not one of 0\\.\\.500 \\(range check error: TEXTUREID2\\[501\\]\\)"},
        BoundCase{"TorusBuildPastEnd", [] { TOROIDEPROP(101, 1, 2, 4, 4); },
                  "nembra: TOROIDEPROP: slot 101 is not one of 0\\.\\.100 \\(range check error: TORUS\\[101\\]\\)"},
        BoundCase{"TorusDrawNegative", [] { TOROIDE(-1, true); },
                  "nembra: TOROIDE: slot -1 is not one of 0\\.\\.100 \\(range check error: TORUS\\[-1\\]\\)"},
        BoundCase{"BumpLoadPastEnd", [] { INITFX_TEXTUREBUMPMAP("bump.bmp", "colour.bmp", 501); },
                  "nembra: INITFX_TEXTUREBUMPMAP: slot 501 .*TEXTUREBUMPMAP\\[501\\]"},
        BoundCase{"BumpLoadNegative", [] { INITFX_TEXTUREBUMPMAP("bump.bmp", "colour.bmp", -1); },
                  "nembra: INITFX_TEXTUREBUMPMAP: slot -1 .*TEXTUREBUMPMAP\\[-1\\]"},
        BoundCase{"BumpDrawPastEnd", [] { FX_TEXTUREBUMPMAP(0, 0, 0, 1, 501); },
                  "nembra: FX_TEXTUREBUMPMAP: slot 501 .*TEXTUREBUMPMAP\\[501\\]"},
        BoundCase{"BumpDrawNegative", [] { FX_TEXTUREBUMPMAP(0, 0, 0, 1, -1); },
                  "nembra: FX_TEXTUREBUMPMAP: slot -1 .*TEXTUREBUMPMAP\\[-1\\]"},
        BoundCase{"PixelFormatBits", [] { CREATEOGLWINDOW("bits", 320, 240, 256, false); },
                  "nembra: range check error: BITS\\[256\\]"}),
    [](const testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

TEST(BoundCheck, DeclaredBoundsAreUsable) {
    SETKEY[0] = LONGTRUE;
    SETKEY[500] = LONGTRUE;
    STATUSITEM[1] = 1;
    STATUSITEM[20] = 20;
    TORUS[100] = 7;
    EXPECT_EQ(SETKEY[500], -1);
    EXPECT_EQ(SETKEY.size, 501u);
    EXPECT_EQ(STATUSITEM[20], 20);
    EXPECT_EQ(EDGES.size, 20u);
    EXPECT_EQ(TORUS[100], 7u);
    // The status bar receives the address of the first edge.
    EXPECT_EQ(&EDGES[1], EDGES.data());
}

TEST(WindowSetting, BeforeAnyWindowRecordsTheChoiceAndMakesNoList) {
    static const char cursorFile[] = "pointer.cur";
    MOUSEFREE = false;
    START = 12345;
    OGLWINDOWSETTING(CROSS, cursorFile, FILEICON, "");
    EXPECT_EQ(SETTYPECURSOR, CROSS);
    EXPECT_EQ(CURSORFILE, cursorFile); // the pointer itself is kept
    EXPECT_EQ(SETTYPEICON, FILEICON);
    EXPECT_TRUE(FOGONOFF);
    EXPECT_EQ(OBJNULL, 0u);
    EXPECT_EQ(START, 12345u); // free look is off: neither the tick count nor the cursor is touched
}

TEST(WindowSetting, FreeLookTakesTheTickAndCentresTheCursor) {
    // A Wayland program cannot warp the pointer: there free look locks it over the window and moves
    // its own position (a pointer there is needed first), which wayland_test's drag exercises instead.
    if (const char* backend = std::getenv("NEMBRA_TEST_BACKEND"); backend && std::string(backend) == "wayland")
        GTEST_SKIP() << "the pointer is warped only on X11";
    win::SetCursorPos(300, 200);
    MOUSEFREE = true;
    WIDTH = 640;
    HEIGHT = 481;
    const DWORD before = win::GetTickCount();
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    EXPECT_GE(START, before);
    EXPECT_LE(START, win::GetTickCount());
    POINT cursor;
    ASSERT_TRUE(win::GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 320);
    EXPECT_EQ(cursor.y, 240);
}

// Calls that need the GL window, made before it exists, each say so once and change nothing: the view
// set-up as well as the drawing, or a program that set up its view too early gets a black window and no word.
TEST(BeforeTheWindow, CallsThatNeedItSaySoOnce) {
    testing::internal::CaptureStderr();
    for (int twice = 0; twice < 2; ++twice) {
        OPENGL_INIT(100.0, 0.0, 0.2, 0.3, 0.5);
        SETGLREFRACTIVE();
        SETGLLIGHT(GL_LIGHT0, 1.0f, 1.0f, 1.0f, 0.0f);
        SETGLFOG(0.01f, 0.5f, 0.5f, 0.5f, 1.0f);
        CUBO(0, 0, 0, 1, 1, 1);
        TOROIDEPROP(3, 0.5f, 1.5f, 8, 8);
        TEXTURELOADID("nembra-no-such.bmp", 4);
        FX_CARTOON(0, 0, 0, 1, 0, false);
        SETGLMSG();
        EXPECT_FALSE(SwapBuffers(DCWINDOW));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<const char*> routines = {"OPENGL_INIT", "SETGLREFRACTIVE", "SETGLLIGHT", "SETGLFOG", "CUBO",
                                         "TOROIDEPROP", "TEXTURELOADID",   "FX_CARTOON", "SETGLMSG"};
#ifndef _WIN32
    routines.push_back("SwapBuffers"); // the X11 stand-in's own says so too; the system's only fails
#endif
    for (const char* routine : routines) {
        const std::string line = std::string("nembra: ") + routine + ": no GL window yet\n";
        const auto at = err.find(line);
        EXPECT_NE(at, std::string::npos) << line << "in:\n" << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said twice: " << line;
    }
    EXPECT_EQ(TORUS[3], 0u);
    EXPECT_EQ(TEXTUREID2[4], 0u);
}
