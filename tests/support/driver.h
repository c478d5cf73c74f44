// The test desktop driver: what a test does to the desktop the way a user or a window manager would.
// It finds windows by title, reads their geometry, shape and pixels, injects keyboard and pointer
// input, and runs programs as child processes. The suites speak only to this interface; each
// platform's file drives its own desktop behind it:
//   driver_x11.cpp    a real X server (a private Xvfb per test process), input through XTest; or, in
//                     a Wayland session, a sway (wayland/session.h): windows are sway's views, input
//                     comes from virtual devices, pixels from grim;
//   driver_win32.cpp  the system's desktop: windows found among the top-level windows and their
//                     children, input through SendInput, pixels read from the screen, children started
//                     with CreateProcess. There is no private server there (no XvfbServer), and window
//                     ids are window handles, which fit in 32 bits on 64-bit Windows as well.
// driver.cpp holds what is written in terms of the rest (a click, a key tap), once for every platform.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driver {

#ifndef _WIN32
class SwaySession;
#endif

// A private Xvfb server, started with -displayfd so no display number is guessed.
// The destructor kills it. Extra arguments go after the screen option
// (for example {"-extension", "GLX"} for a server without GLX).
#ifndef _WIN32
class XvfbServer {
public:
    XvfbServer(int width, int height, std::vector<std::string> extraArgs = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; } // ":N"
    bool running() const;                                   // false once the server process ended
    void kill();                                            // SIGKILL now (for fault tests)

private:
    int pid_ = -1;
    std::string display_;
};
#endif

#ifndef _WIN32
// A private desktop of the given size for one test: an Xvfb, or, in the suites' Wayland registration
// (NEMBRA_TEST_BACKEND=wayland), a sway. The destructor stops it.
class PrivateServer {
public:
    PrivateServer(int width, int height);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // For a Desktop: the X display's name; on Wayland "", which is this process's newest session.
    std::string display() const;
    // What a child process needs to reach it (ChildProcess's environment entries).
    std::vector<std::string> environment() const;
    bool wayland() const { return sway_ != nullptr; }
    bool running();
    void kill(); // at once (for fault tests)

private:
    XvfbServer* x_ = nullptr;
    SwaySession* sway_ = nullptr;
};
#endif

// The test's own hold on the desktop (on X, a client connection of the test, not of the code under
// test). Window ids are X window ids (unsigned long, as Xlib's Window) or, on Windows, window handles.
class Desktop {
public:
    // Throws std::runtime_error if it cannot connect. An empty name, or none, is the session's own
    // display: on Linux the sway session this process holds (SwaySession::current()), else the one it
    // runs under when NEMBRA_TEST_BACKEND=wayland or only WAYLAND_DISPLAY is set, else $DISPLAY; on
    // Windows there is only the one desktop.
    //
    // On Wayland a window id is sway's container id; the root is 0 and a window's children (its
    // subsurfaces) cannot be seen from outside, nor its shape; the class name is its app id.
    explicit Desktop(const std::string& display);
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    struct Geometry {
        int x = 0, y = 0;          // position of the window relative to the root window
        int width = 0, height = 0; // size of the window itself (no border)
    };

    // Searches the whole tree under the root for a mapped (viewable) window whose
    // _NET_WM_NAME (UTF-8) or WM_NAME equals `title`; polls until the timeout.
    // Returns 0 when none appeared in time.
    unsigned long waitForWindow(const std::string& titleUtf8, std::chrono::milliseconds timeout);
    // True once no viewable window of that title exists (polls until the timeout).
    bool waitForWindowGone(const std::string& titleUtf8, std::chrono::milliseconds timeout);

    std::optional<Geometry> geometry(unsigned long window);
    // The window with its frame, relative to the root: on X the window manager's frame around it (the
    // window itself when none reparented it); on Windows the window rectangle.
    std::optional<Geometry> frameGeometry(unsigned long window);
    // _NET_WM_NAME if set (UTF-8), else WM_NAME converted from Latin-1 to UTF-8.
    std::string title(unsigned long window);
    std::string wmClassName(unsigned long window); // the class part of WM_CLASS
    std::vector<unsigned long> children(unsigned long window);
    // The window's bounding shape as rectangles in its own coordinates (x, y relative to its top-left
    // corner); a window without a shape gives one rectangle, the whole window.
    std::vector<Geometry> shapeRectangles(unsigned long window);
    unsigned long root() const;
    int screenWidth() const;
    int screenHeight() const;

    // Pixels of the window's contents as read from the server (XGetImage),
    // tightly packed RGB rows, top row first. Empty on failure.
    std::vector<std::uint8_t> captureRgb(unsigned long window, int& width, int& height);

    // XTest input. Key names are X keysym names ("n", "Escape", "Return", "Tab", "space", "F4").
    void keyDown(const std::string& keysymName);
    void keyUp(const std::string& keysymName);
    void tapKey(const std::string& keysymName);                              // down + up
    void tapKeyWithModifier(const std::string& mod, const std::string& key); // e.g. ("Alt_L", "F4")
    void movePointer(int rootX, int rootY);
    struct Point {
        int x = 0, y = 0;
    };
    Point pointer();             // where the pointer is, relative to the root window
    void buttonDown(int button); // 1 left, 2 middle, 3 right
    void buttonUp(int button);
    // The pointer to the spot and the button down (up) there. On Windows that is one input: under Wine
    // the X pointer warp of a separate move comes back, late, as input from the target's own X events,
    // and can put the press where the pointer was a moment before.
    void pressAt(int rootX, int rootY, int button = 1);
    void releaseAt(int rootX, int rootY, int button = 1);
    void click(int rootX, int rootY, int button = 1); // pressAt + releaseAt
    void setInputFocus(unsigned long window);
    unsigned long inputFocus(); // the window that has the keyboard (on Windows, the foreground window)

    // Moves a top-level window so that its client area starts at the screen point, as a user dragging
    // it would (on X and Windows the frame goes above and left of it). False if it did not get there.
    bool moveWindow(unsigned long window, int x, int y);

    // Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message a window manager sends for the close box.
    void sendCloseRequest(unsigned long window);

    void sync();                                 // XSync(display, False)
    void* nativeDisplay() const { return dpy_; } // Display*

    // True on Wayland: for the checks that only one backend can make.
    bool wayland() const;
    // On Wayland, blocks while the compositor is there (its input devices stay on the seat meanwhile);
    // elsewhere returns at once.
    void holdUntilGone();

private:
    void* dpy_ = nullptr;
#ifndef _WIN32
    SwaySession* sway_ = nullptr; // on Wayland: the session whose desktop this is
    bool ownsSway_ = false;       // attached to it here, and let go with this object
#endif
};

// Writes an RGB image (top row first, tightly packed) as a PNG file. Returns false on failure.
bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height);
// Reads a PNG file of any colour type as 8-bit RGB (alpha dropped), top row first. False on failure.
bool readPng(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height);

// A program run as a child process with stdout and stderr captured.
class ChildProcess {
public:
    // argv[0] is the program path. `env` entries ("NAME=value") are added to or replace the
    // parent's environment; an entry "NAME" without '=' removes NAME. `workdir` empty = inherit.
    // stdin is /dev/null.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {}, std::string workdir = {});
    ~ChildProcess(); // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the child to end. Returns its exit code, or 128+signal if it was killed by a
    // signal, or std::nullopt on timeout (the child keeps running).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    void kill(int signal = 9);
    int pid() const { return pid_; }

    std::string stdoutText(); // everything read so far (wait() drains both pipes)
    std::string stderrText();

private:
    void drain(int timeoutMs);
    int pid_ = -1;
#ifdef _WIN32
    void* process_ = nullptr; // HANDLEs
    void* outPipe_ = nullptr;
    void* errPipe_ = nullptr;
    void drainPipe(void*& pipe, std::string& sink);
#else
    int outFd_ = -1, errFd_ = -1;
#endif
    std::string out_, err_;
    std::optional<int> status_;
};

// The button face, the class background of the library's windows, as it shows on the screen: the
// system's colour on Windows; on Linux the grey of current desktops, F0F0F0, which the stand-in uses.
std::array<std::uint8_t, 3> buttonFaceRgb();

// The running test executable's own path.
std::string programPath();

// The directory of the test executable's build tree, where targets are placed
// (taken from /proc/self/exe), so tests can find nembra-demo and helper programs.
std::string buildDir();

} // namespace driver
