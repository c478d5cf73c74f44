// The test desktop driver on X11: the calls of driver.h over a real X server, with XTest input.
#include "driver.h"
#include "wayland/session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

// Implements the test desktop driver over either a live X connection or a Wayland session. Each
// Desktop method checks sway_ first and forwards to the session; otherwise it issues Xlib and
// XTest requests on dpy_, mostly under an ErrorTrap so that vanished windows give empty results
// instead of errors. XvfbServer forks a headless X server and learns its display number through a
// pipe, and PrivateServer picks that server or a Wayland session from an environment variable.
// ChildProcess forks a program with piped stdout and stderr, which callers collect by calling
// running() or drain() in a loop. Both forks resolve paths and build their argument lists before
// fork(), so the child only makes async-signal-safe calls.
extern char** environ;

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

// dpy_ is held untyped, so every X call on it goes through this cast back to the Xlib display.
Display* asDisplay(void* p) { return static_cast<Display*>(p); }

// Returns the time left until the deadline in milliseconds, clamped to 0..INT_MAX so it fits
// poll's int timeout. A result of 0 means the deadline has passed, and every caller treats that as
// time up.
int millisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Must be called before anything else changes errno; callers that close descriptors first save and
// restore errno around the cleanup.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Resolved before fork(): execvp may allocate, which is not safe in the child of a threaded process.
std::string findOnPath(const std::string& program) {
    // A name containing a slash is used as given. Otherwise each PATH entry is tried in order,
    // with an empty entry meaning the current directory, and the first regular executable file
    // wins; an empty result means not found. Example: PATH "/a::/b" tries /a/prog, ./prog and
    // /b/prog, and a trailing colon adds a final ./prog.
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    // Without PATH, a fixed default list is searched.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The pointers point into the strings' own buffers, so args must outlive the result and stay
// unmodified. The trailing null ends the list, as exec requires.
std::vector<char*> cArgv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args)
        out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// The helpers below run between fork() and exec(), so they stick to async-signal-safe calls.
void childWrite(const char* text) {
    // Loops because write may write only part of the text; on error it gives up silently, since
    // the child has no other way to report it.
    std::size_t len = std::strlen(text);
    while (len > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, len);
        if (n <= 0)
            return;
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}

void childMoveFd(int from, int to) {
    if (from == to)
        ::fcntl(to, F_SETFD, 0); // dup2 onto itself would keep close-on-exec
    else
        ::dup2(from, to);
}

// Signal state survives exec; a test runner that blocks or ignores signals must not pass that on.
void childResetSignalsAndParent(int deathSignal, pid_t parent) {
    // Empties the signal mask inherited from the forking thread and restores SIGPIPE's default, so
    // the new program dies on a broken pipe as usual.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // The signal follows the forking thread's death; if the parent is already gone, do not start at all.
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    // Comparing with the pid recorded before fork() catches a parent that died before prctl took
    // effect, when the child would already have been reparented.
    if (::getppid() != parent)
        ::_exit(127);
}

// Uses shell-style encoding: an exit code is returned as is, death by a signal gives 128 plus the
// signal number (SIGKILL gives 137), and anything else gives -1.
int decodeStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Retries waitpid only on EINTR; on any other error the reported status stays 0.
void reapBlocking(pid_t pid, int* status = nullptr) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (status)
        *status = st;
}

// Xlib's error handler is process-wide. While our requests are in flight we put in one that swallows
// errors for our connection (windows vanish while we look at them) and hands everything else to the
// handler that was there before, so the code under test keeps its own error handling.
// The failed call itself reports the failure (a zero status, a null image), so the error is just dropped.
Display* trapDisplay = nullptr;
// These globals are shared by every ErrorTrap and are set and cleared by its constructor and
// destructor.
XErrorHandler trapPrevious = nullptr;

// Returning 0 tells Xlib the error was handled. Errors from other displays go to the prior
// handler, or are dropped if there was none.
int trapHandler(Display* dpy, XErrorEvent* event) {
    if (dpy == trapDisplay)
        return 0;
    return trapPrevious ? trapPrevious(dpy, event) : 0;
}

// Scoped trap: the constructor installs trapHandler and the destructor syncs and restores the
// previous handler. A trap must live across every request whose errors should be ignored.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* dpy) : dpy_(dpy) {
        trapDisplay = dpy;
        trapPrevious = XSetErrorHandler(trapHandler);
    }
    ~ErrorTrap() {
        // Errors arrive asynchronously; sync first so every one of ours is seen while the trap is in place.
        XSync(dpy_, False);
        XSetErrorHandler(trapPrevious);
        trapDisplay = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* dpy_;
};

// Fault tests kill the server under a live Desktop. Xlib's default reaction to a lost connection is
// exit(), so for our own connections the I/O error is only recorded; other connections in the process
// (the code under test) still get the handler that was installed before.
std::mutex clientsMutex;
// Keyed by each Desktop's connection. The flag turns true when that connection's I/O error is seen
// and stays so until unregisterClient erases the entry.
std::map<Display*, bool> clientConnectionLost;
// The process-wide I/O handler is installed once, on the first registration, and is never removed.
bool ioHandlerInstalled = false;
XIOErrorHandler ioPrevious = nullptr;

// Returns whether dpy is one of ours, so the caller knows whether to pass the error on.
bool markLost(Display* dpy) {
    std::lock_guard lock(clientsMutex);
    auto it = clientConnectionLost.find(dpy);
    if (it == clientConnectionLost.end())
        return false;
    it->second = true;
    return true;
}

int clientIoHandler(Display* dpy) {
    if (markLost(dpy))
        return 0;
    return ioPrevious ? ioPrevious(dpy) : 0;
}

void clientIoExitHandler(Display* dpy, void*) { markLost(dpy); } // returning keeps the process alive

// Called once per Desktop, right after XOpenDisplay. The process-wide handler and this per-display
// exit handler together keep a lost server from ending the test process.
void registerClient(Display* dpy) {
    std::lock_guard lock(clientsMutex);
    if (!ioHandlerInstalled) {
        ioPrevious = XSetIOErrorHandler(clientIoHandler);
        ioHandlerInstalled = true;
    }
    clientConnectionLost[dpy] = false;
    XSetIOErrorExitHandler(dpy, clientIoExitHandler, nullptr);
}

void unregisterClient(Display* dpy) {
    std::lock_guard lock(clientsMutex);
    clientConnectionLost.erase(dpy);
}

// Returns false both for unknown displays and for live ones.
bool connectionLost(Display* dpy) {
    std::lock_guard lock(clientsMutex);
    auto it = clientConnectionLost.find(dpy);
    return it != clientConnectionLost.end() && it->second;
}

// Each Latin-1 byte is a code point below 256, so every byte from 0x80 up becomes two UTF-8 bytes:
// 0xE9 becomes 0xC3 0xA9. The reserve is only a lower bound.
std::string latin1ToUtf8(const unsigned char* text, std::size_t len) {
    std::string out;
    out.reserve(len);
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Reads an 8-bit property; `type` receives its actual type (None when absent).
bool readTextProperty(Display* dpy, Window window, Atom property, Atom& type, std::string& bytes) {
    // Asks for up to 2^20 32-bit units from offset 0 without deleting the property; anything
    // beyond that stays unread. Only format 8 counts, and when the result is false, bytes keeps
    // its old value.
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    type = None;
    if (XGetWindowProperty(dpy, window, property, 0, 1L << 20, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success) {
        type = None;
        return false;
    }
    bool ok = type != None && format == 8;
    if (ok)
        bytes.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return ok;
}

// Prefers _NET_WM_NAME when it is UTF8_STRING, then falls back to WM_NAME and converts it by type:
// STRING as Latin-1, UTF8_STRING as is, and anything else through Xlib. Returns empty when neither
// property can be read.
std::string windowTitle(Display* dpy, Window window) {
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    std::string bytes;
    if (readTextProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), type, bytes) && type == utf8)
        return bytes;
    if (!readTextProperty(dpy, window, XA_WM_NAME, type, bytes))
        return {};
    if (type == XA_STRING)
        return latin1ToUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (type == utf8)
        return bytes;
    // COMPOUND_TEXT and friends: let Xlib convert.
    XTextProperty prop{};
    prop.value = reinterpret_cast<unsigned char*>(bytes.data());
    prop.encoding = type;
    prop.format = 8;
    prop.nitems = bytes.size();
    char** list = nullptr;
    int count = 0;
    std::string out = bytes;
    // A positive result counts characters Xlib could not convert, and those results are still
    // used; only a negative code keeps the raw bytes. Several list entries are joined without a
    // separator.
    if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &count) >= Success && list) {
        out.clear();
        for (int i = 0; i < count; ++i)
            out += list[i];
        XFreeStringList(list);
    }
    return out;
}

// XQueryTree lists children bottom of the stacking order first. The result is empty on failure,
// which includes a window that vanished under an ErrorTrap.
std::vector<Window> childWindows(Display* dpy, Window window) {
    Window rootReturn = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &rootReturn, &parent, &kids, &count))
        return {};
    std::vector<Window> out(kids, kids + count);
    if (kids)
        XFree(kids);
    return out;
}

// Children of an unmapped window cannot be viewable, so only viewable subtrees are searched;
// siblings are visited top of the stack first, so the window a user would see wins.
Window findViewable(Display* dpy, Window window, const std::string& title, bool isRoot) {
    // The root itself is never compared by title or tested for viewability. Titles must match
    // exactly, and 0 means no match.
    if (!isRoot) {
        XWindowAttributes attrs;
        // A window that vanished fails XGetWindowAttributes, which just ends that branch of the
        // search.
        if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable)
            return 0;
        if (windowTitle(dpy, window) == title)
            return window;
    }
    std::vector<Window> kids = childWindows(dpy, window);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Window found = findViewable(dpy, *it, title, false))
            return found;
    return 0;
}

// One trap covers the whole recursive walk, so windows destroyed mid-walk are simply skipped.
Window findByTitle(Display* dpy, const std::string& title) {
    ErrorTrap trap(dpy);
    return findViewable(dpy, DefaultRootWindow(dpy), title, true);
}

// Takes keysym names as XStringToKeysym accepts them, such as "Return" or "a". It throws rather
// than let keycode 0 be sent as an event.
KeyCode keycodeFor(Display* dpy, const std::string& name) {
    KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol)
        throw std::runtime_error("unknown keysym name \"" + name + "\"");
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (code == 0)
        throw std::runtime_error("keysym \"" + name + "\" has no keycode in the server's keymap");
    return code;
}

// Each fake-input method calls this first, so a lost server raises an exception instead of the
// event going to a broken connection.
void requireXTest(Display* dpy) {
    if (connectionLost(dpy))
        throw std::runtime_error("the connection to the X server was lost");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
}

// Decodes one colour channel of a TrueColor or DirectColor pixel from the visual's mask. shift is
// the lowest set bit and max is the channel's largest raw value; mask 0xF800 gives shift 11 and
// max 31. A zero mask leaves max at 0, so to8 returns 0.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;

    explicit Channel(unsigned long m) : mask(m) {
        if (!mask)
            return;
        while (!((mask >> shift) & 1UL))
            ++shift;
        max = mask >> shift;
    }
    std::uint8_t to8(unsigned long pixel) const {
        if (!max)
            return 0;
        unsigned long v = (pixel & mask) >> shift;
        // Scales 0..max to 0..255 with rounding: with max 31, raw 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// XvfbServer

XvfbServer::XvfbServer(int width, int height, std::vector<std::string> extraArgs) {
    std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty())
        throw std::runtime_error("Xvfb not found on PATH (install the xvfb package)");

    // The server writes its chosen display number and a newline to the descriptor given with
    // -displayfd. The read end stays here, and only the write end is made inheritable in the
    // child.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(errnoText("pipe2"));
    int readFd = fds[0];
    const int writeFd = fds[1];

    // The depth is fixed at 24 bits; 800 by 600 gives "800x600x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset keeps the server from resetting when its last client disconnects, and -nolisten tcp
    // leaves only local connections. Extra arguments come last.
    std::vector<std::string> args = {xvfb, "-displayfd", std::to_string(writeFd), "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), {"-screen", "0", screen});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv = cArgv(args);

    // Any non-empty value lets the server's stdout and stderr through; otherwise both go to
    // /dev/null, while stdin always does.
    const char* verbose = std::getenv("NEMBRA_XVFB_VERBOSE");
    const bool quiet = !verbose || !*verbose;
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        ::close(readFd);
        ::close(writeFd);
        throw std::runtime_error(errnoText("open /dev/null"));
    }

    // The parent pid is taken before fork() so the child can tell whether it has already been
    // orphaned.
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        int saved = errno;
        ::close(readFd);
        ::close(writeFd);
        ::close(devNull);
        errno = saved;
        throw std::runtime_error(errnoText("fork"));
    }
    if (pid == 0) {
        childResetSignalsAndParent(SIGTERM, parent);
        childMoveFd(devNull, STDIN_FILENO);
        if (quiet) {
            childMoveFd(devNull, STDOUT_FILENO);
            childMoveFd(devNull, STDERR_FILENO);
        }
        // Only the display pipe and stdio go to the server; whatever else the test has open stays here.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::fcntl(writeFd, F_SETFD, 0);
        ::execv(argv[0], argv.data());
        // Only reached when execv fails. _exit skips the parent's atexit handlers and static
        // destructors, which must not run in the child.
        childWrite("nembra tests: cannot execute Xvfb\n");
        ::_exit(127);
    }

    ::close(writeFd);
    ::close(devNull);
    // With the parent's write end closed, the pipe reaches end of file once the server exits or
    // closes its copy, and the loop below reports that as a failure.
    pid_ = pid;

    // Kills and reaps the server, so neither a zombie nor a stray server outlives the exception,
    // and then throws. Only a normal exit adds its status to the message; readFd is -1 once it has
    // already been closed.
    auto fail = [&](const std::string& why) {
        if (readFd >= 0)
            ::close(readFd);
        ::kill(pid_, SIGKILL);
        int status = 0;
        reapBlocking(pid_, &status);
        pid_ = -1;
        std::string how;
        if (WIFEXITED(status))
            how = " (Xvfb exited with status " + std::to_string(WEXITSTATUS(status)) + ")";
        throw std::runtime_error("could not start Xvfb: " + why + how +
                                 (quiet ? "; set NEMBRA_XVFB_VERBOSE=1 to see its output" : ""));
    };

    std::string reply;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Reads until a newline arrives, all within one 10 s deadline; EINTR and timeouts of a single
    // poll just loop again.
    while (reply.find('\n') == std::string::npos) {
        int left = millisLeft(deadline);
        if (left == 0)
            fail("no display number within 10 s");
        pollfd p{readFd, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR)
            fail(errnoText("poll"));
        if (r <= 0)
            continue;
        char chunk[64];
        ssize_t n = ::read(readFd, chunk, sizeof chunk);
        if (n > 0)
            reply.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0)
            fail("it closed the display pipe without a display number");
        else if (errno != EINTR && errno != EAGAIN)
            fail(errnoText("read"));
    }
    ::close(readFd);
    readFd = -1;

    // Only the text before the first newline is used, and it must be all digits: "1\n" gives
    // display ":1".
    std::string number = reply.substr(0, reply.find('\n'));
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        fail("unexpected display number \"" + number + "\"");
    display_ = ":" + number;
}

// Sends SIGTERM first, then checks every 10 ms for up to 2 s before sending SIGKILL. A waitpid
// error other than EINTR, such as a child that was already reaped, ends the wait.
XvfbServer::~XvfbServer() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    for (;;) {
        pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR))
            return;
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    reapBlocking(pid_);
}

// A child that has exited but not yet been reaped reports a nonzero si_pid, so it counts as not
// running; a waitid error also counts as not running.
bool XvfbServer::running() const {
    if (pid_ <= 0)
        return false;
    // WNOWAIT leaves the zombie for the destructor to reap, which keeps this a pure query.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

// Resets pid_ so that the destructor and later calls do nothing.
void XvfbServer::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    reapBlocking(pid_);
    pid_ = -1;
}

// ---------------------------------------------------------------------------------------------------------------
// PrivateServer

PrivateServer::PrivateServer(int width, int height) {
    // Only one of sway_ and x_ is created here, and the methods below choose the backend by
    // testing x_.
    const char* backend = std::getenv("NEMBRA_TEST_BACKEND");
    if (backend && std::strcmp(backend, "wayland") == 0)
        sway_ = new SwaySession(width, height, SwaySession::Desk::Bare);
    else
        x_ = new XvfbServer(width, height);
}

PrivateServer::~PrivateServer() {
    delete sway_;
    delete x_;
}

// Returns an empty name under Wayland, where there is no X display name.
std::string PrivateServer::display() const { return x_ ? x_->display() : std::string(); }

// Entries are in NAME=value form, ready to be passed as changes to a child's environment.
std::vector<std::string> PrivateServer::environment() const {
    return x_ ? std::vector<std::string>{"DISPLAY=" + x_->display()} : sway_->environment();
}

bool PrivateServer::running() { return x_ ? x_->running() : sway_->running(); }

void PrivateServer::kill() {
    if (x_)
        x_->kill();
    else
        sway_->kill();
}

// ---------------------------------------------------------------------------------------------------------------
// Desktop

Desktop::Desktop(const std::string& display) {
    // With no display given, an existing session is reused first. A new attaching session is made
    // only when the backend variable asks for Wayland or only WAYLAND_DISPLAY is set, and this
    // Desktop then owns it. An explicit display always means X.
    if (display.empty()) {
        const char* backend = std::getenv("NEMBRA_TEST_BACKEND");
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool onlyWayland = (!x || !*x) && wayland && *wayland;
        sway_ = SwaySession::current();
        if (!sway_ && ((backend && std::strcmp(backend, "wayland") == 0) || onlyWayland)) {
            sway_ = new SwaySession(SwaySession::Attach{});
            ownsSway_ = true;
        }
        if (sway_)
            return;
    }
    // XOpenDisplay falls back to $DISPLAY for an empty name, so the variable must be set.
    if (display.empty() && !std::getenv("DISPLAY"))
        throw std::runtime_error("DISPLAY is not set");
    dpy_ = XOpenDisplay(display.c_str()); // empty: $DISPLAY
    if (!dpy_)
        throw std::runtime_error("cannot connect to X display \"" + display + "\"");
    // Registered so that losing this connection is recorded instead of ending the process; the
    // destructor unregisters it.
    registerClient(asDisplay(dpy_));
}

Desktop::Desktop() : Desktop(std::string()) {}

// A Wayland desktop has no X connection to close. After an owned session is deleted, sway_ is only
// tested as a flag and never dereferenced.
Desktop::~Desktop() {
    if (ownsSway_)
        delete sway_;
    if (sway_)
        return;
    XCloseDisplay(asDisplay(dpy_));
    unregisterClient(asDisplay(dpy_));
}

// Searches the whole window tree, sleeping at most 20 ms between searches, until a viewable window
// with exactly this title appears. Returns its id, or 0 once the timeout passes; a zero timeout
// still makes one search.
unsigned long Desktop::waitForWindow(const std::string& titleUtf8, std::chrono::milliseconds timeout) {
    if (sway_) {
        const auto found = sway_->waitForWindow(titleUtf8, timeout);
        return found ? static_cast<unsigned long>(found->id) : 0;
    }
    Display* dpy = asDisplay(dpy_);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (Window found = findByTitle(dpy, titleUtf8))
            return found;
        int left = millisLeft(deadline);
        if (left == 0)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
    }
}

// Works like waitForWindow in reverse: returns true as soon as one search finds no viewable match,
// and false at the deadline.
bool Desktop::waitForWindowGone(const std::string& titleUtf8, std::chrono::milliseconds timeout) {
    if (sway_)
        return sway_->waitForWindowGone(titleUtf8, timeout);
    Display* dpy = asDisplay(dpy_);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!findByTitle(dpy, titleUtf8))
            return true;
        int left = millisLeft(deadline);
        if (left == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
    }
}

// The position is the window's origin translated to root coordinates, so it is absolute even for
// reparented windows. The size is the inside size without the border, and the result is empty if
// the window is gone.
std::optional<Desktop::Geometry> Desktop::geometry(unsigned long window) {
    if (sway_) {
        const auto w = sway_->window(static_cast<long>(window));
        return w ? std::optional<Geometry>(Geometry{w->x, w->y, w->width, w->height}) : std::nullopt;
    }
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, window, &attrs))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return std::nullopt;
    return Geometry{x, y, attrs.width, attrs.height};
}

std::optional<Desktop::Geometry> Desktop::frameGeometry(unsigned long window) {
    if (sway_) {
        const auto w = sway_->window(static_cast<long>(window));
        return w ? std::optional<Geometry>(Geometry{w->outerX, w->outerY, w->outerWidth, w->outerHeight})
                 : std::nullopt;
    }
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    // Up to the root's child: the window manager's frame, or the window itself when nothing reparented it.
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, window, &root, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        // A parent of 0 means the walk has reached the root itself.
        if (parent == root || parent == 0)
            break;
        window = parent;
    }
    // The frame's absolute position and size come from the same code as the client's.
    return geometry(window);
}

std::vector<Desktop::Geometry> Desktop::shapeRectangles(unsigned long window) {
    if (sway_)
        throw std::logic_error("a window's shape cannot be read from outside on Wayland");
    // Coordinates are relative to the window's origin; count stays 0 when nothing comes back.
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(asDisplay(dpy_), window, ShapeBounding, &count, &ordering);
    std::vector<Geometry> out;
    for (int i = 0; i < count; ++i)
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects)
        XFree(rects);
    return out;
}

// Uses the same lookup as the window search, so a title that findByTitle matched reads back the
// same.
std::string Desktop::title(unsigned long window) {
    if (sway_)
        return sway_->title(static_cast<long>(window));
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    return windowTitle(dpy, window);
}

// Returns the class part of WM_CLASS rather than the instance name; both strings that Xlib
// allocated are freed.
std::string Desktop::wmClassName(unsigned long window) {
    if (sway_) {
        const auto w = sway_->window(static_cast<long>(window));
        return w ? w->appId : std::string();
    }
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    XClassHint hint{};
    if (!XGetClassHint(dpy, window, &hint))
        return {};
    std::string out = hint.res_class ? hint.res_class : "";
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return out;
}

// Children are listed bottom of the stacking order first, as XQueryTree returns them.
std::vector<unsigned long> Desktop::children(unsigned long window) {
    if (sway_)
        throw std::logic_error("a window's subsurfaces cannot be seen from outside on Wayland");
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    std::vector<Window> kids = childWindows(dpy, window);
    return {kids.begin(), kids.end()};
}

// Returns 0 on Wayland, which has no root window.
unsigned long Desktop::root() const { return sway_ ? 0 : DefaultRootWindow(asDisplay(dpy_)); }

int Desktop::screenWidth() const {
    if (sway_)
        return sway_->width();
    Display* dpy = asDisplay(dpy_);
    return DisplayWidth(dpy, DefaultScreen(dpy));
}

int Desktop::screenHeight() const {
    if (sway_)
        return sway_->height();
    Display* dpy = asDisplay(dpy_);
    return DisplayHeight(dpy, DefaultScreen(dpy));
}

// Returns packed RGB rows of width*3 bytes each, top row first; width and height are 0 whenever
// the result is empty. Only TrueColor and DirectColor visuals are decoded, through their channel
// masks.
std::vector<std::uint8_t> Desktop::captureRgb(unsigned long window, int& width, int& height) {
    width = height = 0;
    if (sway_) {
        const auto w = sway_->window(static_cast<long>(window));
        if (!w)
            return {};
        std::vector<std::uint8_t> rgb = sway_->captureRgb(w->x, w->y, w->width, w->height);
        if (!rgb.empty()) {
            width = w->width;
            height = w->height;
        }
        return rgb;
    }
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.width <= 0 || attrs.height <= 0)
        return {};
    const Visual* visual = attrs.visual;
    if (!visual || (visual->c_class != TrueColor && visual->c_class != DirectColor))
        return {};

    // XGetImage on a window needs it viewable and on screen; otherwise the request fails under the
    // trap and the result is empty.
    XImage* image = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image)
        return {};

    const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
    const int w = image->width, h = image->height, bpp = image->bits_per_pixel;
    // Pixels of one to four whole bytes are assembled here in the image's byte order; any other
    // format falls back to XGetPixel. For example, 32 bpp LSBFirst bytes 10 20 30 00 give pixel
    // 0x302010.
    const bool byteAligned = bpp % 8 == 0 && bpp >= 8 && bpp <= 32;
    const int bytesPerPixel = bpp / 8;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        // Rows are located by bytes_per_line because it may include padding beyond w * bpp / 8.
        const auto* row = reinterpret_cast<const unsigned char*>(image->data) + std::size_t(y) * image->bytes_per_line;
        for (int x = 0; x < w; ++x) {
            unsigned long pixel = 0;
            if (byteAligned) {
                const unsigned char* p = row + std::size_t(x) * bytesPerPixel;
                for (int i = 0; i < bytesPerPixel; ++i) {
                    int shift = image->byte_order == LSBFirst ? 8 * i : 8 * (bytesPerPixel - 1 - i);
                    pixel |= static_cast<unsigned long>(p[i]) << shift;
                }
            } else {
                pixel = XGetPixel(image, x, y);
            }
            *out++ = red.to8(pixel);
            *out++ = green.to8(pixel);
            *out++ = blue.to8(pixel);
        }
    }
    XDestroyImage(image);
    width = w;
    height = h;
    return rgb;
}

void Desktop::keyDown(const std::string& keysymName) {
    if (sway_)
        return sway_->keyDown(keysymName);
    Display* dpy = asDisplay(dpy_);
    requireXTest(dpy);
    XTestFakeKeyEvent(dpy, keycodeFor(dpy, keysymName), True, CurrentTime);
    // XSync returns only after the server has processed the fake event, so whatever the test does
    // next happens after it in the server's order.
    XSync(dpy, False);
}

void Desktop::keyUp(const std::string& keysymName) {
    if (sway_)
        return sway_->keyUp(keysymName);
    Display* dpy = asDisplay(dpy_);
    requireXTest(dpy);
    XTestFakeKeyEvent(dpy, keycodeFor(dpy, keysymName), False, CurrentTime);
    XSync(dpy, False);
}

// Releases the modifier even when tapping the key throws, so no key stays held down for later
// steps.
void Desktop::tapKeyWithModifier(const std::string& mod, const std::string& key) {
    if (!sway_)
        keycodeFor(asDisplay(dpy_), key); // fail before the modifier goes down, or it would stay held
    keyDown(mod);
    try {
        tapKey(key);
    } catch (...) {
        keyUp(mod);
        throw;
    }
    keyUp(mod);
}

// Returns the pointer position in root coordinates of the default screen.
Desktop::Point Desktop::pointer() {
    if (sway_)
        return {sway_->pointer().x, sway_->pointer().y};
    Display* dpy = asDisplay(dpy_);
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

// Absolute motion in root coordinates of the default screen, synced like the key events.
void Desktop::movePointer(int rootX, int rootY) {
    if (sway_)
        return sway_->movePointer(rootX, rootY);
    Display* dpy = asDisplay(dpy_);
    requireXTest(dpy);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
    XSync(dpy, False);
}

void Desktop::buttonDown(int button) {
    if (sway_)
        return sway_->buttonDown(button);
    Display* dpy = asDisplay(dpy_);
    requireXTest(dpy);
    // Button numbers are X core numbers, starting at 1.
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, CurrentTime);
    XSync(dpy, False);
}

void Desktop::buttonUp(int button) {
    if (sway_)
        return sway_->buttonUp(button);
    Display* dpy = asDisplay(dpy_);
    requireXTest(dpy);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, CurrentTime);
    XSync(dpy, False);
}

// Moves first so the press lands at the given spot; the button stays down until releaseAt or
// buttonUp.
void Desktop::pressAt(int rootX, int rootY, int button) {
    movePointer(rootX, rootY);
    buttonDown(button);
}

void Desktop::releaseAt(int rootX, int rootY, int button) {
    movePointer(rootX, rootY);
    buttonUp(button);
}

// Under X the focus may be one of the special values None or PointerRoot instead of a client
// window.
unsigned long Desktop::inputFocus() {
    if (sway_) {
        const auto w = sway_->focusedWindow();
        return w ? static_cast<unsigned long>(w->id) : 0;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(asDisplay(dpy_), &focus, &revert);
    return focus;
}

void Desktop::setInputFocus(unsigned long window) {
    if (sway_) {
        sway_->focus(static_cast<long>(window));
        return;
    }
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    // RevertToPointerRoot sends focus back to the pointer root if this window becomes unviewable;
    // any error from a vanished window is swallowed and nothing is reported.
    XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
}

// Moves the top-level frame so that the client area lands at (x, y). With the client at 105,130
// inside a frame at 100,100, a target of 200,200 moves the frame to 195,170. Returns true only if
// the client's position, read back after XSync, equals the target.
bool Desktop::moveWindow(unsigned long window, int x, int y) {
    if (sway_)
        return sway_->move(static_cast<long>(window), x, y);
    Display* dpy = asDisplay(dpy_);
    const auto client = geometry(window);
    const auto outer = frameGeometry(window);
    if (!client || !outer)
        return false;
    // The frame (the window itself without a window manager) goes where the client area lands right.
    Window top = window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, top, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    XMoveWindow(dpy, top, x - (client->x - outer->x), y - (client->y - outer->y));
    XSync(dpy, False);
    const auto moved = geometry(window);
    return moved && moved->x == x && moved->y == y;
}

void Desktop::sendCloseRequest(unsigned long window) {
    if (sway_) {
        sway_->close(static_cast<long>(window));
        return;
    }
    Display* dpy = asDisplay(dpy_);
    ErrorTrap trap(dpy);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW asks the client to close itself.
    // Nothing waits for it to close; XFlush only sends the event.
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty mask delivers to the window's creator, exactly as a window manager's close does.
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
}

// On Wayland every input call has waited for the compositor already.
void Desktop::sync() {
    // Returns once the X server has processed every request sent so far on this connection.
    if (!sway_)
        XSync(asDisplay(dpy_), False);
}

bool Desktop::wayland() const { return sway_ != nullptr; }

void Desktop::holdUntilGone() {
    // Returns at once on X.
    if (sway_)
        sway_->waitUntilGone();
}

// ---------------------------------------------------------------------------------------------------------------
// writePng

namespace {

// Kept apart from C++ objects: libpng reports errors by longjmp.
bool writePngRows(FILE* file, const std::uint8_t* rgb, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Every libpng failure after this point returns here, with both structs freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + stride * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Rejects a buffer whose size is not exactly width*height*3; 4 by 2 needs 24 bytes. A partial file
// left by a failed write or close is deleted.
bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = writePngRows(file, rgb.data(), width, height);
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

namespace {

// Like writePngRows, no C++ object of its own lives across libpng's longjmp.
bool readPngRows(FILE* file, std::vector<std::uint8_t>& rgb, int& width, int& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Whatever the file's colour type: 8-bit RGB without alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Interlaced images need every pass read over the same rows, each pass filling in more pixels
    // of the buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    // After the transforms, each row must hold exactly three bytes per pixel; any other layout is
    // refused.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_read_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

// On failure, rgb, width and height may already hold values from the partly read file.
bool readPng(const std::string& path, std::vector<std::uint8_t>& rgb, int& width, int& height) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const bool ok = readPngRows(file, rgb, width, height);
    std::fclose(file);
    return ok;
}

// ---------------------------------------------------------------------------------------------------------------
// ChildProcess

namespace {

// Starts from this process's environment and applies each change in order: "NAME=value" replaces
// every existing NAME entry, and a bare "NAME" removes it. For example, {"A=1", "B"} sets A to 1
// and unsets B, and a later "A=2" wins over an earlier "A=1".
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry)
        result.emplace_back(*entry);
    for (const auto& change : changes) {
        const std::size_t eq = change.find('=');
        const std::string name = change.substr(0, eq);
        std::erase_if(result, [&](const std::string& e) {
            // The name must be followed by '=', so removing A leaves an entry like AB=x alone.
            return e.size() > name.size() && e[name.size()] == '=' && e.compare(0, name.size(), name) == 0;
        });
        if (eq != std::string::npos)
            result.push_back(change);
    }
    return result;
}

// Reads until the pipe is empty; at end of file the descriptor is closed and set to -1.
void readAvailable(int& fd, std::string& sink) {
    // EAGAIN keeps the descriptor open for later reads; any read error other than EINTR and EAGAIN
    // closes it, just as end of file does.
    if (fd < 0)
        return;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sink.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(fd);
                fd = -1;
            }
            return;
        }
    }
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env, std::string workdir) {
    if (argv.empty())
        throw std::invalid_argument("ChildProcess needs a program");
    // A program not found on PATH keeps argv[0] as given; execve then fails in the child, which
    // reports it on the stderr pipe and exits with 127.
    std::string resolved = findOnPath(argv[0]);
    if (!resolved.empty())
        argv[0] = resolved;
    std::vector<char*> cargv = cArgv(argv);
    std::vector<std::string> envStrings = childEnvironment(env);
    std::vector<char*> cenv = cArgv(envStrings);
    // The messages are built before fork() so the child only has to write them.
    const std::string execFailed = "cannot execute " + argv[0] + "\n";
    const std::string chdirFailed = "cannot change directory to " + workdir + "\n";

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(errnoText("pipe2"));
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        int saved = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        errno = saved;
        throw std::runtime_error(errnoText("pipe2"));
    }
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Closes whichever of the five descriptors are open; used on each setup failure before the
    // fork succeeds.
    auto closeAll = [&] {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], devNull})
            if (fd >= 0)
                ::close(fd);
    };
    if (devNull < 0) {
        int saved = errno;
        closeAll();
        errno = saved;
        throw std::runtime_error(errnoText("open /dev/null"));
    }

    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        int saved = errno;
        closeAll();
        errno = saved;
        throw std::runtime_error(errnoText("fork"));
    }
    if (pid == 0) {
        // The child is killed outright rather than asked to stop when the forking thread goes
        // away.
        childResetSignalsAndParent(SIGKILL, parent);
        childMoveFd(devNull, STDIN_FILENO);
        childMoveFd(outPipe[1], STDOUT_FILENO);
        childMoveFd(errPipe[1], STDERR_FILENO);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (!workdir.empty() && ::chdir(workdir.c_str()) != 0) {
            childWrite(chdirFailed.c_str());
            ::_exit(127);
        }
        ::execve(cargv[0], cargv.data(), cenv.data());
        childWrite(execFailed.c_str());
        ::_exit(127);
    }

    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(devNull);
    pid_ = pid;
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    // Non-blocking so draining never stalls on a pipe a grandchild keeps open.
    ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(errFd_, F_SETFL, ::fcntl(errFd_, F_GETFL) | O_NONBLOCK);
}

// A child whose status is already collected is not signalled; otherwise it is killed and reaped so
// that no zombie remains.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        reapBlocking(pid_);
    }
    if (outFd_ >= 0)
        ::close(outFd_);
    if (errFd_ >= 0)
        ::close(errFd_);
}

// Waits up to timeoutMs for either pipe to have data (0 checks once, a negative value waits as
// long as poll does), then reads all that is available from both. With both pipes at end of file
// it only sleeps, so callers looping on it still pace themselves.
void ChildProcess::drain(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    if (outFd_ >= 0)
        fds[count++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0)
        fds[count++] = {errFd_, POLLIN, 0};
    if (count == 0) {
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    if (::poll(fds, count, timeoutMs) <= 0)
        return;
    readAvailable(outFd_, out_);
    readAvailable(errFd_, err_);
}

bool ChildProcess::running() {
    if (status_)
        return false;
    if (pid_ <= 0)
        return false;
    // Drains output before checking for exit, so a child blocked on a full pipe can go on. Once
    // collected, the status is kept in status_, and later calls return false at once.
    drain(0);
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = decodeStatus(status);
        return false;
    }
    if (r < 0 && errno == ECHILD) { // reaped elsewhere, e.g. SIGCHLD set to SIG_IGN
        status_ = -1;
        return false;
    }
    return true;
}

// Does nothing once the exit status has been collected, so a pid reused by another process is
// never signalled.
void ChildProcess::kill(int signal) {
    if (pid_ > 0 && !status_)
        ::kill(pid_, signal);
}

// ---------------------------------------------------------------------------------------------------------------

std::array<std::uint8_t, 3> buttonFaceRgb() { return {0xF0, 0xF0, 0xF0}; }

// On Linux, /proc/self/exe is a link to the running executable; this throws if the link cannot be
// read.
std::string programPath() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot read /proc/self/exe: " + error.message());
    return exe.string();
}

// Returns the directory that holds the running test executable.
std::string buildDir() { return std::filesystem::path(programPath()).parent_path().string(); }

} // namespace driver
