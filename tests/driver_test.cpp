// The test-support layer checked against a plain Xlib window of our own: if these fail, every
// other suite's findings about windows, pixels and input are suspect.
#include "driver.h"

// gtest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace std::chrono_literals;

namespace {

// Fixture with its own Xlib connection to the display named by DISPLAY; each test builds windows
// through this connection and checks them through a separate driver::Desktop opened on the same
// name, so every reading crosses a second client.
class DriverTest : public testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        ASSERT_TRUE(name && *name);
        display_ = name;
        dpy_ = XOpenDisplay(name);
        ASSERT_NE(dpy_, nullptr);
    }
    // TearDown runs even when SetUp's XOpenDisplay assertion failed, leaving dpy_ null; the check
    // keeps XCloseDisplay from getting null.
    void TearDown() override {
        if (dpy_)
            XCloseDisplay(dpy_);
    }

    // A mapped top-level window with a solid background; without a window manager it stays where it is put.
    Window makeWindow(const char* latin1Title, int x, int y, int w, int h, unsigned long pixel, long eventMask) {
        XSetWindowAttributes attrs{};
        attrs.background_pixel = pixel;
        // StructureNotifyMask is always added so the MapNotify awaited below arrives even when the
        // caller passes a mask of 0.
        attrs.event_mask = eventMask | StructureNotifyMask;
        Window win = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, w, h, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWEventMask, &attrs);
        XStoreName(dpy_, win, latin1Title);
        XClassHint hint{const_cast<char*>("driver-test"), const_cast<char*>("DriverTest")};
        XSetClassHint(dpy_, win, &hint);
        XMapWindow(dpy_, win);
        XEvent ev;
        // The window is returned even if the map is not seen in time; only this expectation fails.
        EXPECT_TRUE(waitEvent(win, MapNotify, ev));
        return win;
    }

    // Drains queued events, dropping every one that is not of this type for this window, then
    // polls the connection's socket for the time left; false once the deadline passes.
    bool waitEvent(Window win, int type, XEvent& ev, std::chrono::milliseconds timeout = 2s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (XPending(dpy_)) {
                XNextEvent(dpy_, &ev);
                if (ev.type == type && ev.xany.window == win)
                    return true;
            }
            // Recomputed on each round so the poll never waits past the original deadline.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            // The poll result is ignored: the loop itself rechecks XPending and the deadline.
            poll(&p, 1, static_cast<int>(left.count()));
        }
    }

    std::string display_;
    Display* dpy_ = nullptr;
};

TEST_F(DriverTest, FindsWindowAndReadsItBack) {
    XColor colour{};
    colour.red = 0x3333;
    colour.green = 0x6666;
    colour.blue = 0xCCCC;
    // The capture below expects each channel to be the high byte of these 16-bit components,
    // 0x3333 giving 0x33.
    ASSERT_TRUE(XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &colour));
    Window win = makeWindow("Fen\xEAtre", 40, 30, 120, 80, colour.pixel, 0);

    driver::Desktop client(display_);
    ASSERT_EQ(client.waitForWindow("Fenêtre", 30s), win); // WM_NAME is Latin-1, the query UTF-8
    // A title never found gives window 0 after the short timeout, not an exception.
    EXPECT_EQ(client.waitForWindow("No such window", 50ms), 0UL);
    EXPECT_EQ(client.wmClassName(win), "DriverTest");

    auto geometry = client.geometry(win);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->x, 40);
    EXPECT_EQ(geometry->y, 30);
    EXPECT_EQ(geometry->width, 120);
    EXPECT_EQ(geometry->height, 80);

    int w = 0, h = 0;
    auto rgb = client.captureRgb(win, w, h);
    ASSERT_EQ(w, 120);
    ASSERT_EQ(h, 80);
    ASSERT_EQ(rgb.size(), 120u * 80u * 3u);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        ASSERT_TRUE(rgb[i] == 0x33 && rgb[i + 1] == 0x66 && rgb[i + 2] == 0xCC) << "pixel " << i / 3;

    // The process id in the name keeps concurrent runs from writing the same file.
    const std::string png = testing::TempDir() + "driver_capture_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(driver::writePng(png, rgb, w, h));
    std::ifstream file(png, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // Only the eight-byte PNG signature is checked, not the image data.
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
    std::remove(png.c_str());

    // _NET_WM_NAME, when present, is the title a user sees.
    const char utf8[] = "Fenêtre – UTF-8";
    // The length comes from strlen, so the terminating NUL is not part of the property.
    XChangeProperty(dpy_, win, XInternAtom(dpy_, "_NET_WM_NAME", False), XInternAtom(dpy_, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8), std::strlen(utf8));
    // XSync pushes the property to the server before the other connection reads the title.
    XSync(dpy_, False);
    EXPECT_EQ(client.title(win), utf8);

    // The window is only unmapped here, yet waitForWindowGone must already report it gone.
    XUnmapWindow(dpy_, win);
    XSync(dpy_, False);
    EXPECT_TRUE(client.waitForWindowGone(utf8, 30s));
    XDestroyWindow(dpy_, win);
    XSync(dpy_, False);
    // After destruction geometry yields an empty result.
    EXPECT_FALSE(client.geometry(win)); // a vanished window is an answer, not a crash
}

TEST_F(DriverTest, InjectedInputReachesWindow) {
    Window win = makeWindow("driver input", 100, 100, 200, 150, BlackPixel(dpy_, DefaultScreen(dpy_)),
                            KeyPressMask | ButtonPressMask);
    driver::Desktop client(display_);
    client.setInputFocus(win);

    client.tapKey("a");
    XEvent ev;
    ASSERT_TRUE(waitEvent(win, KeyPress, ev));
    EXPECT_EQ(ev.xkey.keycode, XKeysymToKeycode(dpy_, XK_a));

    // Coordinates are on the root: the window sits at (100, 100), so (150, 175) arrives as (50,
    // 75) inside it.
    client.click(150, 175, 3);
    ASSERT_TRUE(waitEvent(win, ButtonPress, ev));
    EXPECT_EQ(ev.xbutton.button, 3u);
    EXPECT_EQ(ev.xbutton.x, 50);
    EXPECT_EQ(ev.xbutton.y, 75);

    // An unknown keysym name throws std::runtime_error.
    EXPECT_THROW(client.tapKey("NoSuchKeysym"), std::runtime_error);
    XDestroyWindow(dpy_, win);
}

TEST_F(DriverTest, CloseRequestArrivesAsWmDeleteWindow) {
    Window win = makeWindow("driver close", 10, 10, 50, 50, BlackPixel(dpy_, DefaultScreen(dpy_)), 0);
    Atom wmDelete = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    // The protocol is registered so that the close request can be checked for the WM_PROTOCOLS
    // message carrying WM_DELETE_WINDOW.
    XSetWMProtocols(dpy_, win, &wmDelete, 1);
    XSync(dpy_, False);

    driver::Desktop client(display_);
    client.sendCloseRequest(win);
    XEvent ev;
    ASSERT_TRUE(waitEvent(win, ClientMessage, ev));
    EXPECT_EQ(ev.xclient.message_type, XInternAtom(dpy_, "WM_PROTOCOLS", False));
    EXPECT_EQ(ev.xclient.format, 32);
    EXPECT_EQ(static_cast<Atom>(ev.xclient.data.l[0]), wmDelete);
    XDestroyWindow(dpy_, win);
}

TEST(ChildProcessTest, CapturesOutputExitCodeEnvironmentAndTimeout) {
    // DISPLAY must be set here so that the child's printing "unset" shows a bare name in the
    // environment list removes the variable, while "EXTRA=added" adds one.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    driver::ChildProcess shell({"/bin/sh", "-c", "echo ${DISPLAY-unset} >&2; echo \"$EXTRA\"; exit 3"},
                               {"DISPLAY", "EXTRA=added"});
    EXPECT_EQ(shell.wait(60s), 3);
    EXPECT_EQ(shell.stderrText(), "unset\n");
    EXPECT_EQ(shell.stdoutText(), "added\n");

    // The third argument is the child's working directory.
    driver::ChildProcess inDir({"pwd"}, {}, "/tmp");
    EXPECT_EQ(inDir.wait(60s), 0);
    EXPECT_EQ(inDir.stdoutText(), "/tmp\n");

    driver::ChildProcess sleeper({"sleep", "5"});
    // A timeout that expires returns nullopt and leaves the child running.
    EXPECT_EQ(sleeper.wait(200ms), std::nullopt);
    EXPECT_TRUE(sleeper.running());
    sleeper.kill(SIGTERM);
    // A child ended by a signal reports 128 plus the signal number, as shells do.
    EXPECT_EQ(sleeper.wait(60s), 128 + SIGTERM);
}

} // namespace
