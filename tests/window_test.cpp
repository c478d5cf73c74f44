// The GL window's life cycle: the context, the message pump, the status bar, closing and destruction,
// and the fatal messages, on both platforms; then the window as the desktop sees it: the X server and
// window managers on Linux, the system's own window manager on Windows.
#include "backend.h"
#include "bmpfile.h"
#include "fresh.h"
#include "glwindow.h"
#include "messages.h"
#include "pump.h"
#include "tempdir.h"
#include "driver.h"

#include <nembra/nembra.h>

#include "nembra/platform/win.h"
#include "nembra/window/internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>
#endif

using namespace nembra;
using namespace std::chrono_literals;
using testsupport::MessageLog;

namespace {

constexpr const char* kTitle = "Nembra window test \xE8";
constexpr const char* kTitleUtf8 = "Nembra window test \xC3\xA8";

// The shared window of this test process (a process may create it only once), at the outer size a
// program asks for.
void EnsureWindow() {
    if (HWINDOW == 0)
        OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    testsupport::EnsureGlWindow(kTitle, 800, 600, testsupport::Size::Outer);
}

// Works off everything waiting (paint messages after mapping, for instance).
void Drain() {
    MSG waiting;
    for (int i = 0; i < 1000 && win::PeekMessageA(&waiting, 0, 0, 0, PM_NOREMOVE); ++i)
        SETGLMSG();
}

std::string Program(const char* name) { return driver::buildDir() + "/" + name; }

} // namespace

TEST(GlWindow, ContextIsCurrentDoubleBufferedRgbaWithDepth) {
    EnsureWindow();
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no current context";
    GLboolean doubleBuffered = GL_FALSE, rgba = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    GLint red = 0, green = 0, blue = 0, depth = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_TRUE(doubleBuffered);
    EXPECT_TRUE(rgba);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(green, 8);
    EXPECT_EQ(blue, 8);
    EXPECT_GE(depth, 16);
}

// The frame's road to the screen: cleared, swapped, and read back from the X server.
TEST(GlWindow, SwappedFramesReachTheWindow) {
    if (testsupport::RanAloneUnless(HWINDOW == 0)) // it looks at the window before its first swap
        return;
    EnsureWindow();
    Drain();
    driver::Desktop x;
    const unsigned long window = x.waitForWindow(kTitleUtf8, 30s);
    ASSERT_NE(window, 0ul);
    auto centre = [&](std::uint8_t* rgb) {
        int w = 0, h = 0;
        const auto pixels = x.captureRgb(window, w, h);
        if (pixels.empty())
            return false;
        std::copy_n(&pixels[static_cast<std::size_t>(((h / 2) * w + w / 2) * 3)], 3, rgb);
        return true;
    };
    std::uint8_t rgb[3] = {};
    // Before the first swap the window shows its class background, the button-face grey (a compositor
    // may put it on the screen a frame after it maps the window).
    const auto faceRgb = driver::buttonFaceRgb();
    bool face = false;
    for (int attempt = 0; attempt < 100 && !face; ++attempt) {
        ASSERT_TRUE(centre(rgb));
        face = std::equal(rgb, rgb + 3, faceRgb.begin());
        if (!face)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(face) << "the centre shows " << int{rgb[0]} << "," << int{rgb[1]} << "," << int{rgb[2]};

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    bool red = false;
    for (int attempt = 0; attempt < 100 && !red; ++attempt) {
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(SwapBuffers(DCWINDOW));
        SETGLMSG();
        red = centre(rgb) && rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0;
    }
    EXPECT_TRUE(red) << "centre pixel " << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
}

TEST(MessagePump, IdlePumpCallsNoWindowProcedure) {
    EnsureWindow();
    Drain();
    MessageLog::Record(HWINDOW);
    SETGLMSG();
    EXPECT_TRUE(MessageLog::SequenceIs({}));
}

TEST(MessagePump, HandlesOnlyTheOldestMessagePerCall) {
    EnsureWindow();
    Drain();
    MessageLog::Record(HWINDOW);
    for (UINT n = 1; n <= 3; ++n)
        ASSERT_TRUE(win::PostMessageA(HWINDOW, WM_USER + n, n, 0));
    SETGLMSG();
    EXPECT_TRUE(MessageLog::SequenceIs({WM_USER + 1}));
    EXPECT_EQ(MSG_.message, WM_USER + 1);
    EXPECT_EQ(MSG_.hwnd, HWINDOW);
    SETGLMSG();
    SETGLMSG();
    EXPECT_TRUE(MessageLog::SequenceIs({WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

// A pointer move with no button down takes the default path, which repaints the status bar first.
TEST(MessagePump, StatusBarRepaintedOnTheDefaultPath) {
    EXPECT_EXIT(
        {
            SHOWSTATUSBAR = true;
            MAXSTATUSITEM = 2;
            STATUSITEM[1] = 200;
            STATUSITEM[2] = -1;
            EnsureWindow();
            Drain();
            win::InvalidateRect(HSTATUS, nullptr, 0);
            MSG waiting;
            const bool pendingBefore = win::PeekMessageA(&waiting, HSTATUS, WM_PAINT, WM_PAINT, PM_NOREMOVE);
            win::PostMessageA(HWINDOW, WM_MOUSEMOVE, 0, (20 << 16) | 10);
            SETGLMSG();
            const bool pendingAfter = win::PeekMessageA(&waiting, HSTATUS, WM_PAINT, WM_PAINT, PM_NOREMOVE);
            std::fprintf(stderr, "paint pending before=%d after=%d\n", pendingBefore, pendingAfter);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "paint pending before=1 after=0");
}

// The menu-bar hook runs during creation when menus are on; a nil hook is skipped.
int g_menuBarCalls = 0;

void CreateWithMenuHook(bool withHook) {
    SHOWMENUBAR = true;
    CREATEMENUBAR = withHook ? +[] { ++g_menuBarCalls; } : nullptr;
    EnsureWindow();
    std::fprintf(stderr, "created=%d hook calls=%d\n", ACTIVE, g_menuBarCalls);
    std::exit(0);
}

TEST(GlWindow, MenuBarHookRunsOnceAndANilHookIsSkipped) {
    EXPECT_EXIT(CreateWithMenuHook(true), testing::ExitedWithCode(0), "created=1 hook calls=1");
    EXPECT_EXIT(CreateWithMenuHook(false), testing::ExitedWithCode(0), "created=1 hook calls=0");
}

TEST(StatusBar, CreatedWithTheWindowWithItsTextAndParts) {
    EXPECT_EXIT(
        {
            std::memset(FILENAME, 'x', sizeof FILENAME);
            SHOWSTATUSBAR = true;
            MAXSTATUSITEM = 3;
            STATUSITEM[1] = 150;
            STATUSITEM[2] = 400;
            STATUSITEM[3] = -1;
            EnsureWindow();
            std::int32_t parts[8] = {};
            const auto count = win::SendMessageA(HSTATUS, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(parts));
            char text[64] = {};
            win::SendMessageA(HSTATUS, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
            const bool padded = std::all_of(FILENAME + 13, FILENAME + 261, [](char c) { return c == 0; });
            // The bar's outer rectangle is in screen coordinates; the driver gives the client area's.
            RECT bar{};
            win::GetWindowRect(HSTATUS, &bar);
            driver::Desktop x;
            const auto client = x.geometry(x.waitForWindow(kTitleUtf8, 30s));
            std::fprintf(stderr, "same=%d parts=%d:%d,%d,%d text=%s filename=%s padded=%d id=%d at bottom=%d\n",
                         HSTATUS == AWND, static_cast<int>(count), parts[0], parts[1], parts[2], text, FILENAME, padded,
                         win::GetDlgCtrlID(HSTATUS), client && bar.bottom == client->y + client->height);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "same=1 parts=3:150,400,-1 text=Percorso file filename=Percorso file padded=1 id=30482 at bottom=1");
}

TEST(StatusBar, MorePartsThanTheTableHoldsStopsWithTheRangeCheck) {
    EXPECT_EXIT(
        {
            SHOWSTATUSBAR = true;
            MAXSTATUSITEM = 21;
            EnsureWindow();
        },
        testing::ExitedWithCode(201), "range check error: STATUSITEM\\[21\\]");
}

// The desktop takes a negative size as 0 and makes the window; the stand-in too (X's smallest window
// standing in for an empty one).
TEST(GlWindow, NegativeSizeMakesAnEmptyWindow) {
    EXPECT_EXIT(
        {
            OGLWINDOWSETTING(ARROW, "", GENERIC, "");
            CREATEOGLWINDOW(kTitle, -1, -1, 32, false);
            RECT outer{};
            win::GetWindowRect(HWINDOW, &outer);
            std::fprintf(stderr, "active=%d empty=%d\n", ACTIVE,
                         outer.right - outer.left <= 1 && outer.bottom - outer.top <= 1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "active=1 empty=1");
}

// The close box (on X, the window manager's close request) and Alt+F4 are requests: WM_CLOSE's
// default destroys the window.
void CloseFromOutside(bool altF4) {
    EnsureWindow();
    MessageLog::Record(HWINDOW);
    driver::Desktop x;
    const unsigned long window = x.waitForWindow(kTitleUtf8, 30s);
    if (altF4) {
        x.setInputFocus(window);
        x.tapKeyWithModifier("Alt_L", "F4");
    } else {
        x.sendCloseRequest(window);
    }
    testsupport::PumpUntil([] { return !ACTIVE; });
    const bool gone = x.waitForWindowGone(kTitleUtf8, 30s);
    std::fprintf(stderr, "close=%d destroy=%d active=%d gone=%d\n", MessageLog::Count(WM_CLOSE),
                 MessageLog::Count(WM_DESTROY), ACTIVE, gone);
    // The frame in progress still swaps, quietly failing, and shutting down still works.
    const BOOL swapped = SwapBuffers(DCWINDOW);
    DELETEOGLWINDOW();
    std::fprintf(stderr, "swap after close=%d destroy after delete=%d\n", swapped, MessageLog::Count(WM_DESTROY));
    std::exit(0);
}

TEST(GlWindow, CloseRequestEndsInOneDestroy) {
    if (testsupport::RanAloneUnless(HWINDOW == 0)) // on a server where no other window has its title
        return;
    for (bool altF4 : {false, true}) {
        SCOPED_TRACE(altF4 ? "Alt+F4" : "close box");
        EXPECT_EXIT(CloseFromOutside(altF4), testing::ExitedWithCode(0),
                    "close=1 destroy=1 active=0 gone=1\nswap after close=0 destroy after delete=1");
    }
}

TEST(GlWindow, DeleteGivesExactlyOneDestroy) {
    if (testsupport::RanAloneUnless(HWINDOW == 0)) // on a server where no other window has its title
        return;
    EXPECT_EXIT(
        {
            EnsureWindow();
            MessageLog::Record(HWINDOW);
            DELETEOGLWINDOW();
            driver::Desktop x;
            std::fprintf(stderr, "destroy=%d active=%d current=%d gone=%d\n", MessageLog::Count(WM_DESTROY), ACTIVE,
                         win::wglGetCurrentContext() != 0, x.waitForWindowGone(kTitleUtf8, 30s));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "destroy=1 active=0 current=0 gone=1");
}

// Leaves a pattern where the next call's locals will stand, as an earlier call of a real program would.
[[gnu::noinline]] void DirtyTheStack() {
    volatile unsigned char junk[8192];
    for (auto& byte : junk)
        byte = 0xA5;
}

// A cursor or icon kind outside the tables gives the class the arrow cursor and no icon, whatever the
// stack held before.
TEST(WindowClass, KindsOutsideTheTablesGiveTheArrowAndNoIcon) {
    WNDCLASSEXA info;
    if (testsupport::RanAloneUnless(!testsupport::GlWindowClass(info)))
        return;
    OGLWINDOWSETTING(17, "", 3, "");
    DirtyTheStack();
    ASSERT_TRUE(WINDOWREGISTER());
    ASSERT_TRUE(testsupport::GlWindowClass(info));
    EXPECT_EQ(info.hCursor, win::LoadCursorA(0, IDC_ARROW));
    EXPECT_EQ(info.hIcon, HICON{});
}

// A cursor or icon file that cannot be loaded is named with the reason, then with what the class gets.
TEST(WindowClass, RefusedFilesSayWhyThenFallBack) {
    WNDCLASSEXA info;
    if (testsupport::RanAloneUnless(!testsupport::GlWindowClass(info)))
        return;
    // A cursor directory whose one entry lies past the end of the file.
    const testsupport::Bytes cut = {0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 3, 0, 3, 0, 100, 0, 0, 0, 22, 0, 0, 0};
    const std::string cursorPath = (testsupport::TempDir() / "cut.cur").string();
    ASSERT_TRUE(testsupport::WriteFile(cursorPath, cut));
    const std::string iconPath = (testsupport::TempDir() / "missing.ico").string();
    OGLWINDOWSETTING(FILECURSOR, cursorPath.c_str(), FILEICON, iconPath.c_str());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(WINDOWREGISTER());
    testsupport::ExpectFileFallbacks(testing::internal::GetCapturedStderr(), cursorPath,
                                     "image data past the end of the file", iconPath,
                                     "cannot open: No such file or directory");
}

// The fatal messages, each from a whole process: the box captioned "Error" appears, is answered with
// a real key press, and the program ends with exit code 1.
TEST(FatalMessages, ShownInABoxThenExitCodeOne) {
    struct Case {
        const char* scenario;
        std::string display; // empty: the session's
        const char* messageUtf8;
    };
    std::vector<Case> cases = {
        {"twice", {}, "Errore di registro per la rispettiva applicazione!"},
        // After DELETEOGLWINDOW its quit message waits in the queue; the box must still wait for the user.
        {"again", {}, "Errore di registro per la rispettiva applicazione!"},
    };
#ifndef _WIN32
    // The window creation's failure: X cannot carry a size beyond 16 bits (the desktop takes it).
    cases.push_back({"huge", {}, "Impossibile creare la finestra per la rispettiva applicazione!"});
    // A display without GLX: no context can be made. (An X server without it is the way to show that; on
    // Wayland the failure is the same code path.)
    std::unique_ptr<driver::XvfbServer> noGlx;
    if (!testsupport::OnWayland()) {
        noGlx = std::make_unique<driver::XvfbServer>(640, 480, std::vector<std::string>{"-extension", "GLX"});
        cases.push_back({"create", noGlx->display(), "la rispettiva applicazione non \xC3\xA8 stata inizilizata!"});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        std::vector<std::string> env;
        if (!c.display.empty()) {
            env.push_back("DISPLAY=" + c.display);
            env.push_back("NEMBRA_PLATFORM=x11");
        }
        driver::ChildProcess child({Program("nembra-window-probe"), c.scenario}, env);
        driver::Desktop x(c.display);
        const unsigned long box = x.waitForWindow("Error", 30s);
        ASSERT_NE(box, 0ul) << child.stderrText();
        x.setInputFocus(box);
        x.tapKey("Return");
        const auto code = child.wait(60s);
        ASSERT_TRUE(code) << "still running after the box was answered";
        EXPECT_EQ(*code, 1);
        EXPECT_NE(child.stderrText().find(std::string("Error: ") + c.messageUtf8), std::string::npos)
            << child.stderrText();
    }
}

#ifdef _WIN32

// The system frames the window: the outer rectangle is the size asked for and the client area is what
// the frame leaves inside it.
TEST(GlWindow, WindowedKindAsTheSystemSeesIt) {
    EnsureWindow();
    EXPECT_TRUE(ACTIVE);
    EXPECT_NE(HWINDOW, nullptr);
    EXPECT_EQ(HSTATUS, nullptr); // no status bar unless asked for

    driver::Desktop x;
    const unsigned long window = x.waitForWindow(kTitleUtf8, 30s);
    ASSERT_NE(window, 0ul) << "no window titled with the Latin-1 title";
    char className[32] = {};
    GetClassNameA(HWINDOW, className, sizeof className);
    EXPECT_STREQ(className, "GLWindow");
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(HWINDOW, GCLP_HICON)), LoadIconA(nullptr, IDI_APPLICATION));
    const LONG_PTR style = GetWindowLongPtrA(HWINDOW, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    RECT outer{}, client{};
    ASSERT_TRUE(GetWindowRect(HWINDOW, &outer));
    ASSERT_TRUE(GetClientRect(HWINDOW, &client));
    EXPECT_EQ(outer.left, 0); // a pop-up's default position
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right - outer.left, 800);
    EXPECT_EQ(outer.bottom - outer.top, 600);
    // The frame, as the system computes it for this style, is exactly what separates the two.
    RECT framed = client;
    ASSERT_TRUE(AdjustWindowRectEx(&framed, static_cast<DWORD>(style), FALSE, 0));
    EXPECT_EQ(framed.right - framed.left, 800);
    EXPECT_EQ(framed.bottom - framed.top, 600);
    EXPECT_LT(client.right, 800);
    EXPECT_LT(client.bottom, 600);
    const auto seen = x.geometry(window);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->width, client.right);
    EXPECT_EQ(seen->height, client.bottom);
}

#else

TEST(GlWindow, WindowedKindAsTheXServerSeesIt) {
    EnsureWindow();
    // WM_CREATE ran inside creation.
    EXPECT_TRUE(ACTIVE);
    EXPECT_NE(HWINDOW, 0u);
    EXPECT_EQ(WIDTH, 800);
    EXPECT_EQ(HEIGHT, 600);
    EXPECT_EQ(HSTATUS, 0u); // no status bar unless asked for

    driver::Desktop x;
    const unsigned long window = x.waitForWindow(kTitleUtf8, 30s);
    ASSERT_NE(window, 0ul) << "no window titled with the UTF-8 form of the Latin-1 title";
    EXPECT_EQ(x.wmClassName(window), "GLWindow");
    // The generic application icon reaches the window as _NET_WM_ICON: width, height, then pixels. (A
    // Wayland window has no icon of its own: the desktop finds one by the class name.)
    if (!x.wayland()) {
        Display* dpy = static_cast<Display*>(x.nativeDisplay());
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* icon = nullptr;
        XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 1 << 16, False, AnyPropertyType,
                           &type, &format, &count, &after, &icon);
        ASSERT_NE(icon, nullptr);
        const long* words = reinterpret_cast<const long*>(icon);
        EXPECT_EQ(count, 2 + static_cast<unsigned long>(words[0] * words[1]));
        XFree(icon);
    }
    const auto geometry = x.geometry(window);
    ASSERT_TRUE(geometry);
    // No window manager under Xvfb, and a bare sway: no frame, so the client area is the whole outer size.
    EXPECT_EQ(geometry->x, 0);
    EXPECT_EQ(geometry->y, 0);
    EXPECT_EQ(geometry->width, 800);
    EXPECT_EQ(geometry->height, 600);
    RECT rect;
    ASSERT_TRUE(win::GetWindowRect(HWINDOW, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
}

TEST(GlWindow, FullScreenTakesTheScreenSize) {
    EXPECT_EXIT(
        {
            driver::PrivateServer server(1920, 1080);
            for (const std::string& entry : server.environment()) {
                const auto equals = entry.find('=');
                if (equals == std::string::npos)
                    unsetenv(entry.c_str());
                else
                    setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
            OGLWINDOWSETTING(ARROW, "", GENERIC, "");
            CREATEOGLWINDOW(kTitle, 800, 600, 32, true);
            driver::Desktop x(server.display());
            const unsigned long window = x.waitForWindow(kTitleUtf8, 30s);
            const auto g = x.geometry(window);
            std::fprintf(stderr, "WIDTH=%d HEIGHT=%d window=%d,%d %dx%d\n", WIDTH, HEIGHT, g ? g->x : -1, g ? g->y : -1,
                         g ? g->width : -1, g ? g->height : -1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "WIDTH=1920 HEIGHT=1080 window=0,0 1920x1080");
}

// Window managers (openbox, and one of the test's own) are X clients; what sway does with the windowed
// and the full-screen kind, frame and all, is wayland_test's.
constexpr const char* kXWindowManager = "an X window manager frames the window";

// Under a window manager the frame counts into the outer size, and the window stands at (0, 0).
void UnderWindowManager(bool fullScreen) {
    driver::XvfbServer server(1024, 768);
    setenv("DISPLAY", server.display().c_str(), 1);
    driver::ChildProcess wm({"openbox", "--sm-disable"}, {"DISPLAY=" + server.display()});
    driver::Desktop x(server.display());
    // The window manager is ready once it announces itself on the root window.
    Display* dpy = static_cast<Display*>(x.nativeDisplay());
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    bool ready = false;
    for (int i = 0; i < 3000 && !ready; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy, x.root(), check, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
        ready = data && count == 1;
        if (data)
            XFree(data);
        if (!ready)
            usleep(10000);
    }
    CREATEOGLWINDOW(kTitle, 800, 600, 32, fullScreen);
    // A busy window manager may report the frame after the window is mapped; the window then takes
    // its asked-for outer size through the pump.
    const RECT wanted = fullScreen ? RECT{0, 0, 1024, 768} : RECT{0, 0, 800, 600};
    RECT outer{};
    RECT client{};
    for (const auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
        Drain();
        win::GetWindowRect(HWINDOW, &outer);
        if (outer.left == wanted.left && outer.top == wanted.top && outer.right == wanted.right &&
            outer.bottom == wanted.bottom)
            break;
        usleep(1000);
    }
    win::GetClientRect(HWINDOW, &client);
    std::fprintf(stderr, "wm=%d outer=%d,%d,%d,%d client=%dx%d framed=%d\n", ready, outer.left, outer.top, outer.right,
                 outer.bottom, client.right, client.bottom, client.right < outer.right - outer.left);
    // What the window manager lets the user do with the window, as it announces it.
    const unsigned long window = x.waitForWindow(kTitleUtf8, 30s);
    auto allowed = [&](const char* action) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom wanted = XInternAtom(dpy, action, False);
        bool found = false;
        // The window manager sets the list once it manages the window; give it a moment.
        for (int i = 0; i < 200 && !data; ++i) {
            XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_ALLOWED_ACTIONS", False), 0, 64, False, XA_ATOM,
                               &type, &format, &count, &after, &data);
            if (!data)
                usleep(10000);
        }
        for (unsigned long i = 0; data && i < count; ++i)
            found = found || reinterpret_cast<const Atom*>(data)[i] == wanted;
        if (data)
            XFree(data);
        return found;
    };
    std::fprintf(stderr, "close=%d minimize=%d maximize=%d resize=%d\n", allowed("_NET_WM_ACTION_CLOSE"),
                 allowed("_NET_WM_ACTION_MINIMIZE"), allowed("_NET_WM_ACTION_MAXIMIZE_HORZ"),
                 allowed("_NET_WM_ACTION_RESIZE"));
    std::exit(0);
}

TEST(GlWindow, WindowedUnderAWindowManagerCountsTheFrame) {
    if (testsupport::OnWayland())
        GTEST_SKIP() << kXWindowManager;
    EXPECT_EXIT(UnderWindowManager(false), testing::ExitedWithCode(0),
                "wm=1 outer=0,0,800,600 client=[0-9]+x[0-9]+ framed=1\nclose=1 minimize=1 maximize=0 resize=0");
}

TEST(GlWindow, FullScreenUnderAWindowManagerHasNoFrame) {
    if (testsupport::OnWayland())
        GTEST_SKIP() << kXWindowManager;
    EXPECT_EXIT(UnderWindowManager(true), testing::ExitedWithCode(0),
                "wm=1 outer=0,0,1024,768 client=1024x768 framed=0");
}

// A window manager that answers late, as a busy or just-starting one does: it places each client as a
// reparenting manager would (inside a frame whose top-left corner is where the program asked), but
// never answers _NET_REQUEST_FRAME_EXTENTS and reports the frame only `delay` after mapping.
class SlowWindowManager {
public:
    SlowWindowManager(const std::string& display, std::chrono::milliseconds delay, std::array<long, 4> frame)
        : dpy_(XOpenDisplay(display.c_str())), delay_(delay), frame_(frame) {
        if (!dpy_)
            return;
        const ::Window root = DefaultRootWindow(dpy_);
        XSelectInput(dpy_, root, SubstructureRedirectMask | SubstructureNotifyMask);
        const ::Window check = XCreateSimpleWindow(dpy_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom checkAtom = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
        for (::Window on : {root, check})
            XChangeProperty(dpy_, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        const Atom supported[] = {XInternAtom(dpy_, "_NET_REQUEST_FRAME_EXTENTS", False), extentsAtom()};
        XChangeProperty(dpy_, root, XInternAtom(dpy_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 2);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~SlowWindowManager() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }

private:
    Atom extentsAtom() { return XInternAtom(dpy_, "_NET_FRAME_EXTENTS", False); }

    void Run() {
        while (!stop_) {
            while (XPending(dpy_)) {
                XEvent event;
                XNextEvent(dpy_, &event);
                Handle(event);
            }
            if (client_ && !reported_ && std::chrono::steady_clock::now() - mappedAt_ >= delay_)
                Report();
            pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&fd, 1, 20);
        }
    }

    void Handle(XEvent& event) {
        if (event.type == MapRequest) {
            client_ = event.xmaprequest.window;
            XWindowAttributes attributes{};
            XGetWindowAttributes(dpy_, client_, &attributes);
            originX_ = attributes.x;
            originY_ = attributes.y;
            XMapWindow(dpy_, client_);
            mappedAt_ = std::chrono::steady_clock::now();
        } else if (event.type == ConfigureRequest) {
            // North-west gravity: the requested position is the frame's corner.
            const XConfigureRequestEvent& request = event.xconfigurerequest;
            XWindowChanges changes{};
            changes.width = request.width;
            changes.height = request.height;
            if (request.value_mask & CWX)
                originX_ = request.x;
            if (request.value_mask & CWY)
                originY_ = request.y;
            changes.x = originX_ + (reported_ ? frame_[0] : 0);
            changes.y = originY_ + (reported_ ? frame_[2] : 0);
            XConfigureWindow(dpy_, request.window, CWX | CWY | (request.value_mask & (CWWidth | CWHeight)), &changes);
        }
        XFlush(dpy_);
    }

    void Report() {
        reported_ = true;
        XMoveWindow(dpy_, client_, originX_ + frame_[0], originY_ + frame_[2]);
        XChangeProperty(dpy_, client_, extentsAtom(), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(frame_.data()), 4);
        XFlush(dpy_);
    }

    Display* dpy_;
    std::chrono::milliseconds delay_;
    std::array<long, 4> frame_; // left, right, top, bottom
    std::thread thread_;
    std::atomic<bool> stop_{false};
    ::Window client_ = 0;
    int originX_ = 0, originY_ = 0;
    bool reported_ = false;
    std::chrono::steady_clock::time_point mappedAt_;
};

// The frame reported seconds after mapping still makes the outer rectangle the one asked for: the
// client area shrinks by the frame, the window hears WM_SIZE, and the frame's corner stays in place.
TEST(GlWindow, AFrameReportedLateStillGivesTheAskedForOuterSize) {
    if (testsupport::OnWayland())
        GTEST_SKIP() << kXWindowManager;
    EXPECT_EXIT(
        {
            driver::XvfbServer server(1024, 768);
            setenv("DISPLAY", server.display().c_str(), 1);
            SlowWindowManager wm(server.display(), 3s, {3, 5, 20, 7});
            if (!wm.ok())
                std::exit(3);
            OGLWINDOWSETTING(ARROW, "", GENERIC, "");
            CREATEOGLWINDOW(kTitle, 800, 600, 32, false);
            MessageLog::Record(HWINDOW);
            RECT client{};
            win::GetClientRect(HWINDOW, &client);
            std::fprintf(stderr, "before client=%dx%d\n", client.right, client.bottom);
            // The window manager applies the new size when it gets to it: wait for both.
            RECT outer{};
            testsupport::PumpUntil(
                [&] {
                    win::GetWindowRect(HWINDOW, &outer);
                    return MessageLog::Count(WM_SIZE) > 0 && outer.right - outer.left == 800 &&
                           outer.bottom - outer.top == 600;
                },
                60s);
            win::GetClientRect(HWINDOW, &client);
            driver::Desktop x(server.display());
            const auto g = x.geometry(x.waitForWindow(kTitleUtf8, 30s));
            std::fprintf(stderr, "sizes=%d outer=%d,%d,%d,%d client=%dx%d server=%d,%d %dx%d\n",
                         MessageLog::Count(WM_SIZE), outer.left, outer.top, outer.right, outer.bottom, client.right,
                         client.bottom, g ? g->x : -1, g ? g->y : -1, g ? g->width : -1, g ? g->height : -1);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "before client=800x600\nsizes=1 outer=0,0,800,600 client=792x573 server=3,20 792x573");
}

// No display at all: nothing hangs; the fatal message goes to standard error.
TEST(FatalMessages, NoDisplayFailsWindowCreationWithExitCodeOne) {
    EXPECT_EXIT(
        {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "NEMBRA_PLATFORM"})
                unsetenv(name);
            CREATEOGLWINDOW(kTitle, 800, 600, 32, false);
        },
        testing::ExitedWithCode(1), "Error: Impossibile creare la finestra per la rispettiva applicazione!");
}

#endif
