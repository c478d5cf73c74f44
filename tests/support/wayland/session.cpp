/*
 * Starts a headless sway compositor in a private runtime directory, or attaches to a running
 * session named by the environment, and drives it the way a test needs. A Wayland client of the
 * test's own, held in Input, binds a virtual pointer and keyboard and sends input events. swaymsg
 * queries over sway's IPC socket find, focus, move and close windows, and grim takes screenshots.
 * A session owns input_, pid_ and the runtime directory, and teardown releases them in that order.
 * Until it is destroyed, the newest live session is what current() returns.
 */
#include "wayland/session.h"
#include "driver.h"

#include "virtual-keyboard.h"
#include "virtual-pointer.h"

#include <nlohmann/json.hpp>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

namespace driver {
namespace {

using Clock = std::chrono::steady_clock;
// The user and group the compositor runs as when the test runs as root: the runtime directory is
// handed to it, and it matches setpriv's --reuid and --regid below.
constexpr unsigned kNobody = 65534;

// Event time in milliseconds on the monotonic clock, cut to 32 bits for the input protocols; for
// example 5 s and 250000000 ns give 5250.
std::uint32_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// The first file in dir whose name starts with prefix (and is not a lock file).
std::string FindIn(const std::string& dir, const std::string& prefix) {
    // Each match overwrites found, so with several candidates the one kept is whichever readdir
    // lists last; an empty string means no match or a directory that cannot be opened.
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // rfind at position 0 is a starts-with test; the lock file that sits beside a socket
            // of the same prefix is skipped.
            if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos)
                found = dir + "/" + name;
        }
        closedir(d);
    }
    return found;
}

// The polling interval of every wait loop in this file.
void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

} // namespace

// The client-side Wayland and xkb objects of one session, owned through input_ and freed by
// teardown.
struct SwaySession::Input {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr; // the modifiers the keys held give, sent along with every key
    // Kept so its listener can be destroyed with the rest.
    wl_registry* registry = nullptr;

    // Every proxy is destroyed before the connection closes (closing it frees none of them).
    ~Input() {
        // Child objects go first, then the managers and seat, then the registry, and the
        // connection last.
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (pointers)
            zwlr_virtual_pointer_manager_v1_destroy(pointers);
        if (keyboards)
            zwp_virtual_keyboard_manager_v1_destroy(keyboards);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
        // The xkb objects belong to no connection, so they can go after it.
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (xkb)
            xkb_context_unref(xkb);
    }
};

namespace {
// The most recently constructed session still alive; each session keeps the one before in
// previous_ and restores it on destruction, which behaves as a stack when sessions end in the
// reverse order of their creation.
SwaySession* newest = nullptr;
}

SwaySession* SwaySession::current() { return newest; }

// start() may throw after forking or making the directory; teardown cleans up whatever exists
// before rethrowing, and only a fully started session becomes newest.
SwaySession::SwaySession(int width, int height, Desk desk) : width_(width), height_(height), desk_(desk) {
    try {
        start();
    } catch (...) {
        teardown();
        throw;
    }
    previous_ = std::exchange(newest, this);
}

// Joins an existing session: attached_ makes teardown leave the compositor and its directory
// alone.
SwaySession::SwaySession(Attach) : width_(0), height_(0), attached_(true) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!runtime || !display || !*display)
        throw std::runtime_error("no Wayland session: WAYLAND_DISPLAY and XDG_RUNTIME_DIR must be set");
    runtimeDir_ = runtime;
    // An absolute WAYLAND_DISPLAY is used as it stands; a bare name such as wayland-1 becomes
    // runtimeDir_ + "/wayland-1".
    socketPath_ = display[0] == '/' ? display : runtimeDir_ + "/" + display;
    const char* swaysock = std::getenv("SWAYSOCK");
    ipcPath_ = swaysock && *swaysock ? swaysock : FindIn(runtimeDir_, "sway-ipc.");
    if (ipcPath_.empty())
        throw std::runtime_error("no sway IPC socket in " + runtimeDir_ + " (nor SWAYSOCK)");
    try {
        // The size is taken from the first output that has a current mode; a JSON error is
        // swallowed and leaves the size at 0, which the check below turns into an error.
        const auto outputs = nlohmann::json::parse(swaymsg({"-t", "get_outputs"}));
        for (const auto& output : outputs) {
            if (output.contains("current_mode")) {
                width_ = output["current_mode"]["width"].get<int>();
                height_ = output["current_mode"]["height"].get<int>();
                break;
            }
        }
    } catch (const nlohmann::json::exception&) {
    }
    if (width_ <= 0 || height_ <= 0)
        throw std::runtime_error("sway at " + ipcPath_ + " reports no output");
    // input_ is set before connecting so that teardown frees it if the connection or connectInput
    // throws.
    input_ = new Input;
    try {
        input_->display = wl_display_connect(socketPath_.c_str());
        if (!input_->display)
            throw std::runtime_error("cannot connect to the compositor at " + socketPath_);
        connectInput();
    } catch (...) {
        teardown();
        throw;
    }
    previous_ = std::exchange(newest, this);
}

void SwaySession::start() {
    const int width = width_, height = height_;
    // mkdtemp replaces the X's and makes the directory private to the current user.
    char dir[] = "/tmp/nembra-sway-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("sway: cannot make a runtime directory");
    runtimeDir_ = dir;
    const bool root = geteuid() == 0;
    // When root, the compositor runs as the unprivileged user and needs to own the directory to
    // make its sockets there; the config is made world-readable for the same reason.
    if (root && chown(dir, kNobody, kNobody) != 0)
        throw std::runtime_error("sway: cannot hand the runtime directory to the unprivileged user");
    const std::string config = runtimeDir_ + "/config";
    {
        std::ofstream out(config);
        // One headless output of the requested size at the origin, no Xwayland; a later
        // default_border line overrides the earlier one.
        out << "xwayland disable\n"
            << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0\n"
            << "seat * pointer_constraint enable\n"
            << "default_border normal\n";
        // On a bare desk every xdg window floats at 0,0 without a frame, so its content starts at
        // the output's origin.
        if (desk_ == Desk::Bare)
            out << "default_border none\n"
                << "default_floating_border none\n"
                << "for_window [shell=\"xdg_shell\"] floating enable, move absolute position 0 0\n";
    }
    chmod(config.c_str(), 0644);

    // The child sets up a headless wlroots with the pixman renderer and no input devices, and
    // drops the parent's display variables so sway does not try to run inside the test's own
    // session.
    const int pid = fork();
    if (pid < 0)
        throw std::runtime_error("sway: fork failed");
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        setenv("WLR_HEADLESS_OUTPUTS", "1", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SWAYSOCK");
        const std::string log = runtimeDir_ + "/sway.log";
        // sway's output goes to sway.log, which is read back into the error when startup fails.
        if (FILE* f = std::fopen(log.c_str(), "w")) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        // Only stdio goes to the compositor: a pipe of the test's (a death test's status pipe) held open by
        // it would keep the reader waiting. It ends with the process that started it, even one that
        // leaves by exit() without running destructors.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // The signal mask survives exec, so one the test blocked would stay blocked in sway,
        // including the SIGTERM teardown sends.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (root) // the new user's credentials clear the death signal: setpriv sets it again after them
            execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--pdeathsig", "SIGTERM",
                   "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
        else
            execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit leaves the forked copy without running the parent's
        // exit handlers.
        _exit(127);
    }
    pid_ = pid;

    // Ready when both its sockets are there and a client gets through.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // Stored in input_ before the wait so that the throw below still lets teardown free it.
    auto* in = new Input;
    input_ = in;
    // The loop also ends when sway dies, since running() reaps it.
    while (Clock::now() < deadline && running()) {
        socketPath_ = FindIn(runtimeDir_, "wayland-");
        ipcPath_ = FindIn(runtimeDir_, "sway-ipc.");
        // Both sockets are needed: Wayland for input, IPC for swaymsg; the connect succeeds only
        // once sway is listening.
        if (!socketPath_.empty() && !ipcPath_.empty() && (in->display = wl_display_connect(socketPath_.c_str())))
            break;
        Sleep();
    }
    // No display means the deadline passed or sway exited; either way its log explains why.
    if (!in->display) {
        std::ifstream log(runtimeDir_ + "/sway.log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        throw std::runtime_error("sway did not start:\n" + text);
    }
    connectInput();
}

// The test's own client: one virtual pointer and one virtual keyboard on the seat, for the whole session.
void SwaySession::connectInput() {
    // Needs input_->display already connected; it fills the rest of Input.
    Input* in = input_;
    in->registry = wl_display_get_registry(in->display);
    // Binds the seat and both virtual-input managers at version 1; a removed global is ignored.
    static const wl_registry_listener kListener = {
        [](void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
            auto* input = static_cast<Input*>(data);
            if (std::strcmp(interface, wl_seat_interface.name) == 0)
                input->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
            else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
                input->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
                    wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
                input->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
                    wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(in->registry, &kListener, in);
    // One roundtrip delivers every global the registry announces, so the checks below see all the
    // compositor offers.
    wl_display_roundtrip(in->display);
    if (!in->seat || !in->pointers || !in->keyboards)
        throw std::runtime_error("sway offers no virtual input");
    in->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(in->pointers, in->seat);
    in->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(in->keyboards, in->seat);
    // The keyboard's layout: XKB's defaults (evdev rules, US layout), given to the compositor as text.
    in->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    in->keymap = xkb_keymap_new_from_names(in->xkb, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    in->state = xkb_state_new(in->keymap);
    // The text's terminating NUL is part of the size sent, so a keymap string of 40000 characters
    // is handed over as 40001 bytes.
    char* text = xkb_keymap_get_as_string(in->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1;
    // The keymap travels as a file descriptor, hence the anonymous in-memory file.
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("sway: cannot hand over the keymap");
    }
    zwp_virtual_keyboard_v1_keymap(in->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    ::close(fd);
    // The compositor takes the keymap before any key event is sent.
    roundtrip();
    // The pointer starts in the output's far corner: the compositor draws it into the output (the
    // headless backend has no cursor plane), so it shows in screenshots wherever it stands.
    if (!attached_)
        movePointer(width_ - 1, height_ - 1);
}

// If this is not the newest session, newest is left pointing where it was.
SwaySession::~SwaySession() {
    teardown();
    if (newest == this)
        newest = previous_;
}

// The client is disconnected before the compositor is stopped; an attached session ends there.
void SwaySession::teardown() {
    delete input_;
    input_ = nullptr;
    if (attached_)
        return; // not ours to stop
    // SIGTERM first, up to 10 s for it to exit, then kill() finishes it with SIGKILL; if running()
    // already reaped it, pid_ is -1 and kill() returns at once.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (running() && Clock::now() < deadline)
            Sleep();
        kill();
    }
    if (runtimeDir_.empty())
        return;
    // The directory is removed through the shell; its name comes from the mkdtemp pattern above.
    const std::string remove = "rm -rf '" + runtimeDir_ + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "sway: could not remove %s\n", runtimeDir_.c_str());
}

// Entries with '=' are to be set and a bare name is to be unset; for a socket path ending in
// /wayland-1 the first entry is WAYLAND_DISPLAY=wayland-1, and DISPLAY is to be removed.
std::vector<std::string> SwaySession::environment() const {
    const std::string name = socketPath_.substr(socketPath_.rfind('/') + 1);
    return {"WAYLAND_DISPLAY=" + name, "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY"};
}

void SwaySession::exportEnvironment() const {
    for (const std::string& entry : environment()) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

// Attached sessions count as running while their connection has no error; an owned compositor is
// reaped at most once, after which pid_ is -1 and every later call returns false.
bool SwaySession::running() {
    if (attached_)
        return input_ && input_->display && wl_display_get_error(input_->display) == 0;
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Dispatches until the connection fails, that is until the compositor goes away; it has no
// timeout.
void SwaySession::waitUntilGone() {
    if (input_ && input_->display)
        while (wl_display_dispatch(input_->display) >= 0) {
        }
}

// Waiting after SIGKILL reaps the child so no zombie is left.
void SwaySession::kill() {
    if (pid_ <= 0)
        return;
    // setpriv execs sway in place, so the process is the compositor itself.
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void SwaySession::roundtrip() {
    if (input_ && input_->display)
        wl_display_roundtrip(input_->display);
}

// -r gives raw JSON; the output is returned whatever the exit status, after waiting up to 30 s.
std::string SwaySession::swaymsg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"swaymsg", "-s", ipcPath_, "-r"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv);
    child.wait(std::chrono::seconds(30));
    return child.stdoutText();
}

namespace {

// Every view (a window of a client) in sway's tree.
void Views(const nlohmann::json& node, std::vector<const nlohmann::json*>& out) {
    // A node with a pid that is visible counts as a view; tiled and floating children are both
    // searched, and the pointers stay valid only while the parsed tree lives.
    if (node.contains("pid") && node.value("visible", false))
        out.push_back(&node);
    for (const char* key : {"nodes", "floating_nodes"})
        if (node.contains(key))
            for (const auto& child : node[key])
                Views(child, out);
}

// Maps sway's rectangles to a Window.
std::optional<SwaySession::Window> ToWindow(const nlohmann::json& n) {
    SwaySession::Window w;
    w.id = n["id"].get<long>();
    w.outerX = n["rect"]["x"].get<int>();
    w.outerY = n["rect"]["y"].get<int>();
    w.outerWidth = n["rect"]["width"].get<int>();
    w.outerHeight = n["rect"]["height"].get<int>();
    // The content inside the frame: sway's frame is a border of equal width all round with the title bar
    // above (window_rect's own offset lags behind the frame sway draws).
    w.width = n["window_rect"]["width"].get<int>();
    w.height = n["window_rect"]["height"].get<int>();
    // For example an outer rect 0,0 300x230 around a 296x200 window gives border 2, x 2 and y
    // 0+230-200-2 = 28, the title bar taking the rest above.
    const int border = (w.outerWidth - w.width) / 2;
    w.x = w.outerX + border;
    w.y = w.outerY + w.outerHeight - w.height - border;
    w.fullscreen = n.value("fullscreen_mode", 0) != 0;
    w.focused = n.value("focused", false);
    if (n.contains("app_id") && n["app_id"].is_string())
        w.appId = n["app_id"].get<std::string>();
    // A matched view with no size yet yields no window, and find then looks no further.
    if (w.width <= 0 || w.height <= 0)
        return std::nullopt; // not laid out yet
    return w;
}

} // namespace

// The first shown view that `match` takes, as sway's tree has it now.
template <typename Match>
std::optional<SwaySession::Window> SwaySession::find(Match match) {
    // A reply that is not valid JSON reads as no window.
    try {
        const nlohmann::json tree = nlohmann::json::parse(swaymsg({"-t", "get_tree"}));
        std::vector<const nlohmann::json*> views;
        Views(tree, views);
        for (const nlohmann::json* n : views)
            if (match(*n))
                return ToWindow(*n);
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

std::optional<SwaySession::Window> SwaySession::waitForWindow(const std::string& titleUtf8,
                                                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        // Titles must match exactly; views with no string name are skipped.
        auto found = find([&](const nlohmann::json& n) { return n["name"].is_string() && n["name"] == titleUtf8; });
        if (found)
            return found;
        // Stops early once the compositor is gone; the do-while looks at least once even with a
        // zero timeout, which waitForWindowGone relies on.
        if (!running())
            return std::nullopt;
        Sleep();
    } while (Clock::now() < deadline);
    return std::nullopt;
}

std::optional<SwaySession::Window> SwaySession::window(long id) {
    return find([&](const nlohmann::json& n) { return n["id"] == id; });
}

// The first visible view sway marks focused.
std::optional<SwaySession::Window> SwaySession::focusedWindow() {
    return find([](const nlohmann::json& n) { return n.value("focused", false); });
}

// Empty when no view has the id or its name is not a string; the match records the name as it
// accepts the view.
std::string SwaySession::title(long id) {
    std::string name;
    find([&](const nlohmann::json& n) {
        if (n["id"] != id)
            return false;
        if (n["name"].is_string())
            name = n["name"].get<std::string>();
        return true;
    });
    return name;
}

bool SwaySession::focus(long id) {
    // Success is read by searching swaymsg's JSON text for "success": true with the space it
    // prints, and the same test is used by close and closeWindow.
    return swaymsg({"[con_id=" + std::to_string(id) + "]", "focus"}).find("\"success\": true") != std::string::npos;
}

bool SwaySession::move(long id, int x, int y) {
    const auto before = window(id);
    if (!before)
        return false;
    // sway moves the container, frame and all: the content's offset in it stays.
    const int left = x - (before->x - before->outerX), top = y - (before->y - before->outerY);
    swaymsg({"[con_id=" + std::to_string(id) + "]", "move", "absolute", "position", std::to_string(left),
             std::to_string(top)});
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    do {
        const auto now = window(id);
        if (now && now->x == x && now->y == y)
            return true;
        Sleep();
    } while (Clock::now() < deadline);
    return false;
}

bool SwaySession::close(long id) {
    return swaymsg({"[con_id=" + std::to_string(id) + "]", "kill"}).find("\"success\": true") != std::string::npos;
}

bool SwaySession::waitForWindowGone(const std::string& titleUtf8, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (!waitForWindow(titleUtf8, std::chrono::milliseconds(0)))
            return true;
        Sleep();
    } while (Clock::now() < deadline);
    return false;
}

bool SwaySession::closeWindow(const std::string& titleUtf8) {
    // The title is placed inside an anchored regex criterion, so characters in it with regex
    // meaning are read as regex.
    const std::string answer = swaymsg({"[title=\"^" + titleUtf8 + "$\"]", "kill"});
    return answer.find("\"success\": true") != std::string::npos;
}

// Runs grim against this session's environment; -c, which includes the cursor, goes right after
// the program name.
std::vector<std::uint8_t> SwaySession::captureRgb(int x, int y, int width, int height, bool withCursor) {
    const std::string geometry =
        std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> env = environment();
    std::vector<std::string> argv = {"grim", "-t", "ppm", "-g", geometry, "-"};
    if (withCursor)
        argv.insert(argv.begin() + 1, "-c");
    ChildProcess grim(argv, env);
    if (grim.wait(std::chrono::seconds(30)) != 0)
        return {};
    // A binary PPM: "P6", width, height, maxval, one whitespace, then the rows.
    const std::string out = grim.stdoutText();
    // %n records how far the header reaches; for "P6\n640 480\n255\n" it is 14 after 255, the
    // pixels start at 15 and take 640*480*3 = 921600 bytes.
    int w = 0, h = 0, maxval = 0, consumed = 0;
    if (std::sscanf(out.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3 || w != width || h != height ||
        maxval != 255)
        return {};
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;
    const std::size_t size = static_cast<std::size_t>(w) * h * 3;
    // A short or mismatched image gives an empty vector, as does a failed grim.
    if (out.size() < start + size)
        return {};
    return std::vector<std::uint8_t>(out.begin() + static_cast<long>(start),
                                     out.begin() + static_cast<long>(start + size));
}

// Absolute motion within the output's extent; frame closes the event group, and the roundtrip
// makes the compositor handle it before returning.
void SwaySession::movePointer(int x, int y) {
    pointer_ = {x, y};
    zwlr_virtual_pointer_v1_motion_absolute(input_->pointer, Now(), static_cast<std::uint32_t>(x),
                                            static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width_),
                                            static_cast<std::uint32_t>(height_));
    zwlr_virtual_pointer_v1_frame(input_->pointer);
    roundtrip();
}

namespace {
// Buttons are numbered from 1: 1 left, 2 middle, 3 right, and 4 wraps back to left.
constexpr std::uint32_t kButtons[] = {0x110, 0x112, 0x111}; // BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
}

// Press; the frame and roundtrip close and deliver it before returning, as in buttonUp.
void SwaySession::buttonDown(int button) {
    zwlr_virtual_pointer_v1_button(input_->pointer, Now(), kButtons[(button - 1) % 3], 1);
    zwlr_virtual_pointer_v1_frame(input_->pointer);
    roundtrip();
}

void SwaySession::buttonUp(int button) {
    zwlr_virtual_pointer_v1_button(input_->pointer, Now(), kButtons[(button - 1) % 3], 0);
    zwlr_virtual_pointer_v1_frame(input_->pointer);
    roundtrip();
}

// The key that gives the keysym, in evdev numbering: one that gives it at its first level if there is
// one, else at any level (KP_5 is the keypad's 5 key, its first level KP_Begin), as XTest's keycode
// lookup finds it.
std::uint32_t SwaySession::keycodeOf(const std::string& keysymName) {
    const xkb_keysym_t wanted = xkb_keysym_from_name(keysymName.c_str(), XKB_KEYSYM_NO_FLAGS);
    xkb_keymap* keymap = input_->keymap;
    for (xkb_level_index_t level = 0; level < 4; ++level) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
            const xkb_keysym_t* syms = nullptr;
            if (level < xkb_keymap_num_levels_for_key(keymap, key, 0) &&
                xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms) == 1 && syms[0] == wanted)
                return key - 8;
        }
    }
    throw std::runtime_error("no key gives the keysym " + keysymName);
}

// A key, and the modifiers that holding it gives (virtual keys carry none of their own).
void SwaySession::key(const std::string& keysymName, bool down) {
    // The key is sent, then the local xkb state is updated with the same key in xkb numbering, and
    // its serialized modifiers are sent, so holding Shift_L down reports Shift as depressed for
    // the keys that follow.
    const std::uint32_t code = keycodeOf(keysymName);
    Input* in = input_;
    zwp_virtual_keyboard_v1_key(in->keyboard, Now(), code,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(in->state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(in->keyboard, xkb_state_serialize_mods(in->state, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(in->state, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(in->state, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(in->state, XKB_STATE_LAYOUT_EFFECTIVE));
    roundtrip();
}

void SwaySession::keyDown(const std::string& keysymName) { key(keysymName, true); }

void SwaySession::keyUp(const std::string& keysymName) { key(keysymName, false); }

// A press then a release, each delivered by its own roundtrip.
void SwaySession::tapKey(const std::string& keysymName) {
    keyDown(keysymName);
    keyUp(keysymName);
}

} // namespace driver
