// A private Wayland desktop for a test: sway on its headless backend (software rendering, one output of
// the asked size), run as an unprivileged user when the tests run as root (sway refuses root), with a
// client of the test's own that holds a virtual pointer and keyboard for the whole test. Windows are
// found through sway's IPC, pixels read back with grim.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driver {

class SwaySession {
public:
    // How the compositor treats windows. Framed: as a desktop does, with sway's frames, a floating
    // window centred and any other tiled. Bare: as the suites' bare X server does, with no frames and
    // every window floating at the origin (a dialog too), so that a top-level window's client area
    // starts where the program takes its screen to start.
    enum class Desk { Framed, Bare };
    // Throws std::runtime_error when sway does not come up.
    SwaySession(int width, int height, Desk desk = Desk::Framed);
    // The sway this process was started under (WAYLAND_DISPLAY, XDG_RUNTIME_DIR and its IPC socket
    // there or in SWAYSOCK), with input devices of this process's own; the compositor is left running.
    // Throws std::runtime_error when there is none to reach.
    struct Attach {};
    explicit SwaySession(Attach);
    ~SwaySession();

    // The newest session this process holds; nullptr for none.
    static SwaySession* current();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // What a program needs to reach this compositor: WAYLAND_DISPLAY and XDG_RUNTIME_DIR set, DISPLAY
    // removed (ChildProcess's environment entries).
    std::vector<std::string> environment() const;
    // The same, applied to this process's own environment (for code under test that runs in it).
    void exportEnvironment() const;
    const std::string& socketPath() const { return socketPath_; }

    struct Window {
        long id = 0;
        int x = 0, y = 0, width = 0, height = 0;                     // the surface's content, in output coordinates
        int outerX = 0, outerY = 0, outerWidth = 0, outerHeight = 0; // with sway's frame
        bool fullscreen = false;
        bool focused = false;
        std::string appId;
    };
    // Polls sway's tree until a window of that title is shown (or the timeout passes).
    std::optional<Window> waitForWindow(const std::string& titleUtf8, std::chrono::milliseconds timeout);
    bool waitForWindowGone(const std::string& titleUtf8, std::chrono::milliseconds timeout);
    std::optional<Window> window(long id); // as it is now; nullopt once it is gone
    std::optional<Window> focusedWindow();
    std::string title(long id);
    bool focus(long id);
    // Moves a floating window so that its content starts at the output point; true once it is there.
    bool move(long id, int x, int y);
    bool close(long id); // as sway's close binding does (xdg_toplevel.close)
    int width() const { return width_; }
    int height() const { return height_; }

    // The output's pixels in the rectangle, RGB rows top first (with the pointer's image drawn in when
    // asked); empty on failure.
    std::vector<std::uint8_t> captureRgb(int x, int y, int width, int height, bool withCursor = false);

    // Input through the virtual devices. Key names are keysym names ("n", "Escape").
    void movePointer(int x, int y); // output coordinates
    void buttonDown(int button);    // 1 left, 2 middle, 3 right
    void buttonUp(int button);
    void keyDown(const std::string& keysymName);
    void keyUp(const std::string& keysymName);
    void tapKey(const std::string& keysymName);
    struct Point {
        int x = 0, y = 0;
    };
    Point pointer() const { return pointer_; } // where this session last put the pointer

    // Asks sway to close the window of that title, as its close binding does (xdg_toplevel.close).
    bool closeWindow(const std::string& titleUtf8);

    bool running();
    // Blocks until the connection to the compositor ends (it went away).
    void waitUntilGone();
    void kill(); // SIGKILL to the compositor now (fault tests)

private:
    void start();
    void teardown(); // the client, the compositor and its directory, whatever of them there is
    std::string swaymsg(const std::vector<std::string>& args);
    void roundtrip();
    std::uint32_t keycodeOf(const std::string& keysymName);
    void connectInput();
    void key(const std::string& keysymName, bool down);
    template <typename Match>
    std::optional<Window> find(Match match);

    int width_, height_;
    Desk desk_ = Desk::Framed;
    std::string runtimeDir_;
    std::string socketPath_;
    std::string ipcPath_;
    int pid_ = -1;
    bool attached_ = false; // to a compositor this session did not start
    Point pointer_;
    SwaySession* previous_ = nullptr; // the session current before this one
    struct Input;
    Input* input_ = nullptr;
};

} // namespace driver
