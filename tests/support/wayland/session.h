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
    // Throws std::runtime_error when sway does not come up.
    SwaySession(int width, int height);
    ~SwaySession();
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

    // Asks sway to close the window of that title, as its close binding does (xdg_toplevel.close).
    bool closeWindow(const std::string& titleUtf8);

    bool running();
    void kill(); // SIGKILL to the compositor now (fault tests)

private:
    void start();
    void teardown(); // the client, the compositor and its directory, whatever of them there is
    std::string swaymsg(const std::vector<std::string>& args);
    void roundtrip();
    std::uint32_t keycodeOf(const std::string& keysymName);

    int width_, height_;
    std::string runtimeDir_;
    std::string socketPath_;
    std::string ipcPath_;
    int pid_ = -1;
    struct Input;
    Input* input_ = nullptr;
};

} // namespace driver
