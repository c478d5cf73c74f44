// The demonstration program end to end, as a user runs it: the question answered with a real key
// press, the window it opens, the frames it shows, and the way it ends.
#include "demo.h"
#include "driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace demotest;

struct AnswerCase {
    const char* name;
    const char* key;               // the answer, as a real key press
    int screenWidth, screenHeight; // of the private server (on Windows the desktop's own)
    bool fullScreen;
};

class DemoAnswered : public testing::TestWithParam<AnswerCase> {};

// The window opens at (0, 0), 800 x 600 with its frame or covering the screen, shows swapped frames,
// and the close box ends the program with exit code 0.
TEST_P(DemoAnswered, OpensTheWindowDrawsFramesAndEndsOnTheCloseRequest) {
    const AnswerCase& c = GetParam();
    RunningDemo demo(c.screenWidth, c.screenHeight, c.key);
    driver::Desktop& x = demo.x;
    ASSERT_NE(demo.window, 0ul);
    const auto outer = x.frameGeometry(demo.window);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->x, 0);
    EXPECT_EQ(outer->y, 0);
    EXPECT_EQ(outer->width, c.fullScreen ? x.screenWidth() : 800);
    EXPECT_EQ(outer->height, c.fullScreen ? x.screenHeight() : 600);
    if (c.fullScreen) { // no caption: at most the style's thin border (Windows draws it; X has none)
        const auto client = x.geometry(demo.window);
        ASSERT_TRUE(client);
        EXPECT_GE(client->width, outer->width - 2);
        EXPECT_GE(client->height, outer->height - 2);
    }
    EXPECT_EQ(x.wmClassName(demo.window), "GLWindow");

    EXPECT_TRUE(ShowsSwappedFrames(x, demo.window)) << "the window never showed a swapped frame";
    EXPECT_TRUE(demo.process.running());

    x.sendCloseRequest(demo.window);
    const auto code = demo.process.wait(60s);
    ASSERT_TRUE(code) << "the demo did not end after the close request";
    EXPECT_EQ(*code, 0) << demo.process.stderrText();
    EXPECT_TRUE(x.waitForWindowGone(kTitle, 30s));
}

INSTANTIATE_TEST_SUITE_P(Answers, DemoAnswered,
                         testing::Values(AnswerCase{"NoOpensTheWindowedKind", "n", 1024, 768, false},
                                         AnswerCase{"YesCoversTheScreen", "y", 1280, 720, true}),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// What a viewer sees of the scene: four columns where their scene coordinates project, the first two
// textured, the last two outlined in black, the fourth flat; the grey floor and wall behind; the
// light's point near the top centre. A drag turns the scene, and Escape ends the program with 0.
// The frame is WIDTH x HEIGHT, 800 x 600, from the client area's bottom-left corner; where the
// system's frame takes part of the 800 x 600 (Windows), the client area shows less of its top and right.
TEST(Demo, ShowsTheFourColumnsAndAnswersTheMouseAndEscape) {
    RunningDemo running(1024, 768, "n");
    driver::Desktop& x = running.x;
    driver::ChildProcess& demo = running.process;
    const unsigned long window = running.window;
    ASSERT_NE(window, 0ul);
    const auto client = x.geometry(window);
    ASSERT_TRUE(client);
    Picture shot = Settled(x, window);
    ASSERT_GE(shot.width, 780);
    ASSERT_LE(shot.width, 800);
    ASSERT_GE(shot.height, 560);
    ASSERT_LE(shot.height, 600);
    shot.top = 600 - shot.height;
    if (const char* keep = std::getenv("NEMBRA_E2E_SCREENSHOT"))
        driver::writePng(keep, shot.rgb, shot.width, shot.height);

    const int midY = Project(0, 0, 11).y; // halfway up the shafts
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c + 1);
        const Pixel centre = Project(kColumnX[c], 0, 11);
        const Pixel left = Project(kColumnX[c] - 1.5, 0, 11), right = Project(kColumnX[c] + 1.5, 0, 11);
        const Pixel outside = Project(kColumnX[c] + 3.5, 0, 11); // between two columns: the wall
        ASSERT_GT(left.x, 0);
        ASSERT_LT(right.x, 800);
        EXPECT_TRUE(Greyish(shot.at(outside.x, midY))) << "the wall behind the columns is fog grey";
        EXPECT_NE(shot.at(centre.x, midY), shot.at(outside.x, midY)) << "nothing stands at x " << kColumnX[c];
        // A black outline just outside each silhouette edge.
        int blackAtEdges = 0;
        for (const int edge : {left.x, right.x})
            for (int dx = -4; dx <= 4; ++dx)
                blackAtEdges += Black(shot.at(edge + dx, midY));
        if (c >= 2) {
            EXPECT_GE(blackAtEdges, 4) << "no black outline";
        } else {
            EXPECT_EQ(blackAtEdges, 0) << "an outline where there should be none";
        }
        // Texture shows as many colours down the middle of the shaft; flat shading as few.
        const std::size_t colours = Colours(shot, Project(kColumnX[c], 0, 6), Project(kColumnX[c], 0, 16));
        if (c < 2) {
            EXPECT_GT(colours, 20u) << "the shaft does not look textured";
        } else if (c == 3) {
            EXPECT_LT(colours, 12u) << "the untextured shaft shows a texture";
        }
    }
    EXPECT_TRUE(Greyish(shot.at(400, Project(0, 5, -5).y))) << "the floor in front is fog grey";
    // The light's point against the black above the wall.
    // (It stands in the top rows, which a framed client area does not show.)
    const Pixel light = Project(0, -15, 22);
    if (light.y - 3 >= shot.top) {
        int lit = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                lit += !Black(shot.at(light.x + dx, light.y + dy));
        EXPECT_GT(lit, 0) << "no light point near (" << light.x << ", " << light.y << ")";
        EXPECT_TRUE(Black(shot.at(light.x + 40, light.y))) << "the sky beside the light point is not black";
    }

    // A left drag of 60 pixels to the right turns the scene by 60 degrees about its vertical axis.
    x.movePointer(client->x + 400, client->y + 300);
    x.buttonDown(1);
    for (int step = 1; step <= 6; ++step) {
        x.movePointer(client->x + 400 + 10 * step, client->y + 300);
        std::this_thread::sleep_for(30ms);
    }
    x.buttonUp(1);
    const std::size_t least = shot.rgb.size() / 3 / 10;
    const Picture turned = SettledChange(x, window, shot, least);
    EXPECT_GT(Changed(shot, turned), least) << "the drag did not change the picture";

    x.setInputFocus(window);
    x.tapKey("Escape");
    const auto code = demo.wait(60s);
    ASSERT_TRUE(code) << "the demo did not end after Escape";
    EXPECT_EQ(*code, 0) << demo.stderrText();
    EXPECT_EQ(demo.stderrText(), "") << "the demo complained";
}
