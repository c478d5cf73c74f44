// The running demo under a storm of random input: 100,000 events (pointer moves in bursts, presses
// and releases of the three buttons, wheel notches, keys) in ten rounds, through XTest on X11 and the
// virtual pointer and keyboard on Wayland. The demo must keep drawing through every round, keep its
// resident size and descriptors flat from round to round, and still end on Escape with exit code 0.
//
// Frames are counted one a swap: on X11 from outside, with the Damage extension (every swap puts a new
// picture into the window); on Wayland, where an outside client cannot see another client's swaps, by
// a small library preloaded into the demo (support/swapcount.c). The demo runs full screen on a small
// server, so frames are cheap and the backlog is worked off in seconds. On Wayland the storm lets the
// demo draw a frame every 64 events (a compositor drops a client that falls far behind).
// NEMBRA_STORM_SEED picks another sequence (the seed in use is printed).
#include "backend.h"
#include "demo.h"
#include "procstat.h"
#include "driver.h"
#include "tempdir.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 320, kScreenHeight = 240;
constexpr int kRounds = 10, kEventsPerRound = 10000;

// Keys the storm presses. Escape would end the demo and Alt with F4 would close it, so neither is here;
// F10 and the arrows take the system and extended paths.
const std::array<const char*, 24> kKeys = {
    "a",  "q",    "z",    "m",   "1",     "0",    "space",  "Return", "Tab", "BackSpace", "Left",      "Right",
    "Up", "Down", "Home", "End", "Prior", "Next", "Delete", "F1",     "F10", "Shift_L",   "Control_L", "KP_5"};

// Counts the frames the demo shows.
class FrameCounter {
public:
    virtual ~FrameCounter() = default;
    virtual bool ok() const = 0;
    virtual long frames() = 0;

    // Waits until `target` frames have been counted; false on timeout or once the demo has ended.
    bool waitFor(long target, std::chrono::milliseconds timeout, driver::ChildProcess& demo) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (frames() < target) {
            if (std::chrono::steady_clock::now() > deadline || !demo.running())
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

// On X11: the pictures a window receives, one damage report per swap.
class DamageCounter : public FrameCounter {
public:
    DamageCounter(const std::string& display, unsigned long window) {
        dpy_ = XOpenDisplay(display.c_str());
        int errorBase = 0;
        if (!dpy_ || !XDamageQueryExtension(dpy_, &eventBase_, &errorBase))
            return;
        damage_ = XDamageCreate(dpy_, window, XDamageReportRawRectangles);
        XSync(dpy_, False);
    }
    ~DamageCounter() override {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    DamageCounter(const DamageCounter&) = delete;
    DamageCounter& operator=(const DamageCounter&) = delete;

    bool ok() const override { return damage_ != 0; }

    long frames() override {
        while (XPending(dpy_)) {
            XEvent event;
            XNextEvent(dpy_, &event);
            // A report of several rectangles arrives as several events; the last has `more` clear.
            if (event.type == eventBase_ + XDamageNotify && !reinterpret_cast<XDamageNotifyEvent&>(event).more)
                ++frames_;
        }
        return frames_;
    }

private:
    Display* dpy_ = nullptr;
    Damage damage_ = 0;
    int eventBase_ = 0;
    long frames_ = 0;
};

// On Wayland: the swaps the demo makes, counted by support/swapcount.c inside it into a file that both
// map. Made before the demo starts, which needs environment() to count.
class SwapCounter : public FrameCounter {
public:
    SwapCounter() : path_((testsupport::TempDir() / "swaps").string()) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        if (::ftruncate(fd, sizeof *count_) == 0) {
            void* mapped = ::mmap(nullptr, sizeof *count_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                count_ = static_cast<std::uint64_t*>(mapped);
        }
        ::close(fd);
    }
    ~SwapCounter() override {
        if (count_)
            ::munmap(count_, sizeof *count_);
    }
    SwapCounter(const SwapCounter&) = delete;
    SwapCounter& operator=(const SwapCounter&) = delete;

    // What the demo's environment needs for its swaps to be counted.
    std::vector<std::string> environment() const {
        std::vector<std::string> env = {"LD_PRELOAD=" NEMBRA_SWAPCOUNT_MODULE, "NEMBRA_SWAP_COUNT=" + path_};
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's runtime checks that it is the first library loaded; the counter comes first.
        const char* options = std::getenv("ASAN_OPTIONS");
        env.push_back("ASAN_OPTIONS=" + (options && *options ? std::string(options) + ":" : std::string()) +
                      "verify_asan_link_order=0");
#endif
        return env;
    }

    bool ok() const override { return count_ != nullptr; }
    long frames() override { return static_cast<long>(__atomic_load_n(count_, __ATOMIC_RELAXED)); }

private:
    std::string path_;
    std::uint64_t* count_ = nullptr;
};

// Random input as a user's hands might give it, much faster. Keeps track of what it holds down, so a
// round can end with everything released.
class Storm {
public:
    // `pace`, when given, is called every kPaceEvery events.
    Storm(driver::Desktop& client, unsigned seed, std::function<void()> pace = {})
        : client_(client), random_(seed), pace_(std::move(pace)) {}

    // Sends exactly `count` events, the final releases included, and returns how many messages they can
    // leave queued at most: one per press or release, two for a key press that types a character, one
    // per burst of moves (consecutive moves are merged into one message).
    long round(int count) {
        long messages = 0;
        int sent = 0;
        // Events still free once everything held has been released again.
        auto spare = [&] { return count - sent - static_cast<int>(buttons_.size() + keys_.size()); };
        while (spare() > 2) {
            const int kind = Pick(100);
            if (kind < 45) {
                messages += Moves(std::min(1 + Pick(16), spare() - 2), sent);
            } else if (kind < 62) { // one of the three buttons changes
                const int button = 1 + Pick(3);
                if (buttons_.erase(button)) {
                    send().buttonUp(button);
                } else {
                    buttons_.insert(button);
                    send().buttonDown(button);
                }
                ++sent;
                messages += 1;
            } else if (kind < 72) { // a wheel notch: press and release, one message
                const int button = 4 + Pick(2);
                send().buttonDown(button);
                send().buttonUp(button);
                sent += 2;
                messages += 1;
            } else { // a key changes
                const std::string key = kKeys[Pick(static_cast<int>(kKeys.size()))];
                if (keys_.erase(key)) {
                    send().keyUp(key);
                    messages += 1;
                } else {
                    keys_.insert(key);
                    send().keyDown(key);
                    messages += 2;
                }
                ++sent;
            }
        }
        messages += Moves(spare(), sent);
        for (int button : buttons_)
            send().buttonUp(button);
        for (const std::string& key : keys_)
            send().keyUp(key);
        sent += static_cast<int>(buttons_.size() + keys_.size());
        messages += static_cast<long>(buttons_.size() + keys_.size());
        buttons_.clear();
        keys_.clear();
        sent_ += sent;
        return messages;
    }

    long sent() const { return sent_; }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    static int Clamp(int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

    // A burst of moves, each a short hop from the last; returns the messages it can queue.
    long Moves(int moves, int& sent) {
        for (int i = 0; i < moves; ++i, ++sent) {
            px_ = Clamp(px_ + Pick(81) - 40, kScreenWidth);
            py_ = Clamp(py_ + Pick(81) - 40, kScreenHeight);
            send().movePointer(px_, py_);
        }
        return moves > 0 ? 1 : 0;
    }

    // A compositor drops a client whose events it can no longer write, and the storm sends events far
    // faster than any device: on Wayland the storm lets the demo draw a frame every kPaceEvery events,
    // which keeps what waits for it well within the socket. The X server buffers for its clients.
    static constexpr int kPaceEvery = 64;
    driver::Desktop& send() {
        if (pace_ && ++sinceFrame_ == kPaceEvery) {
            sinceFrame_ = 0;
            pace_();
        }
        return client_;
    }

    driver::Desktop& client_;
    std::mt19937 random_;
    std::function<void()> pace_;
    int sinceFrame_ = 0;
    int px_ = kScreenWidth / 2, py_ = kScreenHeight / 2;
    std::set<int> buttons_;
    std::set<std::string> keys_;
    long sent_ = 0;
};

unsigned Seed() {
    const char* text = std::getenv("NEMBRA_STORM_SEED");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20261211u;
}

} // namespace

TEST(Storm, TheDemoKeepsDrawingStaysFlatAndEndsOnEscape) {
    std::unique_ptr<SwapCounter> swaps;
    std::vector<std::string> env;
    if (testsupport::OnWayland()) {
        swaps = std::make_unique<SwapCounter>();
        ASSERT_TRUE(swaps->ok()) << "cannot make the file the swaps are counted in";
        env = swaps->environment();
    }
    demotest::RunningDemo running(kScreenWidth, kScreenHeight, "y", env);
    ASSERT_NE(running.window, 0ul);
    driver::ChildProcess& demo = running.process;
    driver::Desktop& x = running.x;
    const unsigned long window = running.window;
    x.setInputFocus(window);

    std::unique_ptr<FrameCounter> frames;
    if (swaps)
        frames = std::move(swaps);
    else
        frames = std::make_unique<DamageCounter>(running.server.display(), window);
    FrameCounter& counter = *frames;
    ASSERT_TRUE(counter.ok()) << "the server has no Damage extension";
    ASSERT_TRUE(counter.waitFor(100, 60s, demo)) << "the demo never drew 100 frames";

    const unsigned seed = Seed();
    std::printf("storm: seed %u, %d rounds of %d events on a %dx%d screen\n", seed, kRounds, kEventsPerRound,
                kScreenWidth, kScreenHeight);
    std::function<void()> pace;
    if (testsupport::OnWayland())
        pace = [&] { counter.waitFor(counter.frames() + 1, 60s, demo); };
    Storm storm(x, seed, pace);
    long baseResident = 0;
    int baseDescriptors = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const long framesBefore = counter.frames();
        const long queued = storm.round(kEventsPerRound);
        const long framesSent = counter.frames();
        // Each frame takes one message, so this many more frames work off whatever the round queued.
        ASSERT_TRUE(counter.waitFor(framesSent + queued, 600s, demo))
            << "round " << round << ": the demo stopped drawing; stderr: " << demo.stderrText();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long resident = testsupport::ResidentKb(demo.pid());
        const int descriptors = testsupport::OpenDescriptors(demo.pid());
        ASSERT_GT(resident, 0) << "the demo is gone; stderr: " << demo.stderrText();
        std::printf("storm: round %2d: %6ld events sent, %6ld frames drawn in %5.1f s, resident %7ld kB, "
                    "%d descriptors\n",
                    round, storm.sent(), counter.frames() - framesBefore, seconds, resident, descriptors);
        std::fflush(stdout);
        // The first rounds take the queues and the rasteriser's buffers to their working size, a
        // megabyte at a time (up to 2 MB more after round 2 seen here), so resident size gets a margin
        // of 5 MB from round 2 on: a leak of 65 bytes an event is past it. A reading can also dip (round
        // 2 below round 1 by 1.3 MB was seen on a loaded machine), so the base is the higher of the first
        // two. Descriptors must not change.
        if (round <= 2) {
            baseResident = std::max(baseResident, resident);
            baseDescriptors = descriptors;
        } else {
            EXPECT_EQ(descriptors, baseDescriptors) << "round " << round;
        }
        if (round == kRounds && testsupport::kMemoryFiguresMeanSomething) {
            EXPECT_LE(resident - baseResident, 5120) << "resident size grew over the storm";
        }
    }
    EXPECT_EQ(storm.sent(), static_cast<long>(kRounds) * kEventsPerRound);

    x.setInputFocus(window);
    x.tapKey("Escape");
    const auto code = demo.wait(60s);
    ASSERT_TRUE(code) << "the demo did not end on Escape";
    EXPECT_EQ(*code, 0) << demo.stderrText();
    EXPECT_EQ(demo.stderrText(), "");
}
