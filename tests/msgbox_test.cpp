// The message box as a user meets it: a dialog window found by its title, answered with real key presses,
// clicks and the window manager's close request; and the standard-error line it leaves without a display.
#include "nembra/platform/win.h"
#include "backend.h"
#include "fresh.h"
#include "driver.h"

// gtest before Xlib: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace nembra; // the desktop's names: nembra's own on Linux, the system's on Windows
using namespace std::chrono_literals;

namespace {

std::string ProbePath() { return driver::buildDir() + "/nembra-msgbox-probe"; }

// A child's output with the line ends of Windows' text mode ("\r\n") made plain.
std::string Plain(std::string text) {
    std::erase(text, '\r');
    return text;
}

#ifndef _WIN32
// What a program reads to find a desktop, on either backend: without them it has none.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "NEMBRA_PLATFORM"};

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

// Bytes of a window property, or nullopt if it is missing; `type` receives its type atom.
std::optional<std::string> ReadProperty(Display* dpy, Window window, const char* name, Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return std::nullopt;
    const std::size_t bytes = format == 32 ? count * sizeof(long) : count * static_cast<std::size_t>(format / 8);
    std::string out(reinterpret_cast<const char*>(data), bytes);
    XFree(data);
    return out;
}
#endif

// The box takes the keyboard itself once it is viewable; typing before that would go elsewhere.
bool WaitFocused(driver::Desktop& x, unsigned long window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (x.inputFocus() == window)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

struct Box {
    int x, y, width, height; // window coordinates
};

// The buttons as a user sees them: the lowest band of rows that differ from the bottom corner's colour,
// split into runs of such columns; left to right.
std::vector<Box> FindButtons(driver::Desktop& x, unsigned long window) {
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgb = x.captureRgb(window, w, h);
    if (rgb.empty())
        return {};
    auto at = [&](int px, int py) { return &rgb[(static_cast<std::size_t>(py) * w + px) * 3]; };
    const std::uint8_t* background = at(1, h - 2);
    auto plain = [&](int px, int py) { return std::equal(background, background + 3, at(px, py)); };
    auto rowBusy = [&](int py) {
        for (int px = 0; px < w; ++px)
            if (!plain(px, py))
                return true;
        return false;
    };
    int bottom = h - 1;
    while (bottom >= 0 && !rowBusy(bottom))
        --bottom;
    int top = bottom;
    while (top > 0 && rowBusy(top - 1))
        --top;
    std::vector<Box> buttons;
    for (int px = 0; px < w && bottom >= 0; ++px) {
        bool busy = false;
        for (int py = top; py <= bottom && !busy; ++py)
            busy = !plain(px, py);
        if (!busy)
            continue;
        if (buttons.empty() || buttons.back().x + buttons.back().width != px)
            buttons.push_back({px, top, 0, bottom - top + 1});
        ++buttons.back().width;
    }
    return buttons;
}

struct Step {
    enum Kind { Key, KeyWithShift, Close, Press, Release, StillOpen } kind;
    std::string key; // Key, KeyWithShift
    int button = 0;  // Press, Release: index from the left
};

Step Key(const char* name) { return {Step::Key, name}; }
Step ShiftKey(const char* name) { return {Step::KeyWithShift, name}; }
Step Close() { return {Step::Close, {}}; }
Step Press(int button) { return {Step::Press, {}, button}; }
Step Release(int button) { return {Step::Release, {}, button}; }
// The input so far chose nothing: the box is still up.
Step StillOpen() { return {Step::StillOpen, {}}; }

struct AnswerCase {
    const char* name;
    UINT type;
    std::vector<Step> input;
    int expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(MessageBoxAnswers, AnswersToUserInput) {
    const AnswerCase& c = GetParam();
    driver::Desktop x;
    driver::ChildProcess probe({ProbePath(), "Settare lo schermo intero?", "Video!", std::to_string(c.type)});
    const unsigned long window = x.waitForWindow("Video!", 30s);
    ASSERT_NE(window, 0u) << probe.stderrText();
    ASSERT_TRUE(WaitFocused(x, window, 5s));
    const auto geometry = x.geometry(window);
    ASSERT_TRUE(geometry);

    std::vector<Box> buttons;
    for (const Step& step : c.input) {
        if ((step.kind == Step::Press || step.kind == Step::Release) && buttons.empty()) {
            // Read once the box shows all its buttons (the system may paint it a little later).
            const std::size_t count = (c.type & 0xF) == MB_OK ? 1u : 2u;
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while ((buttons = FindButtons(x, window)).size() != count && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
            ASSERT_EQ(buttons.size(), count);
        }
        auto centre = [&](int index) {
            const Box& b = buttons.at(static_cast<std::size_t>(index));
            return driver::Desktop::Point{geometry->x + b.x + b.width / 2, geometry->y + b.y + b.height / 2};
        };
        switch (step.kind) {
        case Step::Key: x.tapKey(step.key); break;
        case Step::KeyWithShift: x.tapKeyWithModifier("Shift_L", step.key); break;
        case Step::Close: x.sendCloseRequest(window); break;
        case Step::Press: x.pressAt(centre(step.button).x, centre(step.button).y); break;
        case Step::Release: x.releaseAt(centre(step.button).x, centre(step.button).y); break;
        case Step::StillOpen: ASSERT_FALSE(probe.wait(300ms)) << "answered " << probe.stdoutText(); break;
        }
    }
    const auto code = probe.wait(60s);
    ASSERT_EQ(code, 0) << "answer \"" << probe.stdoutText() << "\", errors \"" << probe.stderrText() << "\", the box "
                       << (x.waitForWindow("Video!", 0s) ? "still up" : "gone");
    EXPECT_EQ(Plain(probe.stdoutText()), std::to_string(c.expected) + "\n");
    EXPECT_TRUE(x.waitForWindowGone("Video!", 30s));
}

const AnswerCase kAnswers[] = {
    AnswerCase{"YesNoLetterN", MB_YESNO | MB_ICONQUESTION, {Key("n")}, IDNO},
    AnswerCase{"YesNoLetterY", MB_YESNO, {Key("y")}, IDYES},
    AnswerCase{"YesNoReturnTakesDefault", MB_YESNO, {Key("Return")}, IDYES},
    AnswerCase{"YesNoDefButton2Return", MB_YESNO | MB_DEFBUTTON2, {Key("Return")}, IDNO},
    AnswerCase{"YesNoTabThenSpace", MB_YESNO, {Key("Tab"), Key("space")}, IDNO},
    AnswerCase{"YesNoShiftTabMovesFocus", MB_YESNO, {ShiftKey("Tab"), Key("Return")}, IDNO},
    AnswerCase{"YesNoArrowsMoveFocus", MB_YESNO | MB_DEFBUTTON2, {Key("Left"), Key("space")}, IDYES},
#ifndef _WIN32 // Wine answers IDCANCEL here, where the desktop API documents no effect
    AnswerCase{"YesNoIgnoresEscapeAndClose", MB_YESNO, {Key("Escape"), Close(), StillOpen(), Key("n")}, IDNO},
#endif
    AnswerCase{"YesNoClickNo", MB_YESNO, {Press(1), Release(1)}, IDNO},
    AnswerCase{"YesNoPressAndReleaseOnDifferentButtons", MB_YESNO, {Press(0), Release(1), StillOpen(), Key("n")}, IDNO},
    AnswerCase{"OkReturn", MB_OK, {Key("Return")}, IDOK},
#ifndef _WIN32 // Wine answers IDCANCEL here, where the desktop API documents IDOK
    AnswerCase{"OkEscape", MB_OK, {Key("Escape")}, IDOK},
    AnswerCase{"OkCloseRequest", MB_OK, {Close()}, IDOK},
#endif
    AnswerCase{"OkCancelEscape", MB_OKCANCEL, {Key("Escape")}, IDCANCEL},
    AnswerCase{"OkCancelCloseRequest", MB_OKCANCEL, {Close()}, IDCANCEL},
    AnswerCase{"OkCancelClickCancel", MB_OKCANCEL, {Press(1), Release(1)}, IDCANCEL},
};

// Suites are named in lower case after the file, so that `ctest -R msgbox` selects them.
INSTANTIATE_TEST_SUITE_P(msgbox, MessageBoxAnswers, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32 // what the X server holds of the box, the owner's X events, and life without a display
// What the X server holds of a message box: its title in both encodings, the dialog type, the close
// protocol, a fixed size and a place in the middle of the screen.
void ExpectDialogHints(driver::Desktop& x, unsigned long window) {
    Display* dpy = static_cast<Display*>(x.nativeDisplay());
    Atom type = 0;
    EXPECT_EQ(ReadProperty(dpy, window, "_NET_WM_NAME", type), "Perch\xc3\xa8?");
    EXPECT_EQ(type, XInternAtom(dpy, "UTF8_STRING", False));
    EXPECT_EQ(ReadProperty(dpy, window, "WM_NAME", type), "Perch\xe8?"); // STRING is Latin-1 by ICCCM
    EXPECT_EQ(type, XA_STRING);
    const auto windowType = ReadProperty(dpy, window, "_NET_WM_WINDOW_TYPE", type);
    ASSERT_TRUE(windowType && windowType->size() == sizeof(long));
    EXPECT_EQ(*reinterpret_cast<const long*>(windowType->data()),
              static_cast<long>(XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False)));

    Atom* protocols = nullptr;
    int protocolCount = 0;
    ASSERT_TRUE(XGetWMProtocols(dpy, window, &protocols, &protocolCount));
    const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    EXPECT_NE(std::find(protocols, protocols + protocolCount, deleteWindow), protocols + protocolCount);
    XFree(protocols);

    const auto geometry = x.geometry(window);
    ASSERT_TRUE(geometry);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, window, &hints, &supplied));
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, geometry->width);
    EXPECT_EQ(hints.max_width, geometry->width);
    EXPECT_EQ(hints.min_height, geometry->height);
    EXPECT_EQ(hints.max_height, geometry->height);
    EXPECT_NEAR(geometry->x, (x.screenWidth() - geometry->width) / 2, 1);
    EXPECT_NEAR(geometry->y, (x.screenHeight() - geometry->height) / 2, 1);
}

TEST(msgbox, IsACentredFixedSizeDialogTitledInUtf8) {
    driver::Desktop x(DisplayName());
    // The probe turns \xNN into bytes: the caption reaches MessageBoxA as Latin-1.
    driver::ChildProcess probe(
        {ProbePath(), "Qualit\\xe0 \\xe8 alta", "Perch\\xe8?", std::to_string(MB_OK | MB_ICONINFORMATION)});
    const unsigned long window = x.waitForWindow("Perch\xc3\xa8?", 30s);
    ASSERT_NE(window, 0u) << probe.stderrText();
    EXPECT_EQ(x.title(window), "Perch\xc3\xa8?");
    EXPECT_FALSE(x.wmClassName(window).empty());

    // What a window manager reads of the box is X11's; on Wayland the compositor places the box (the
    // tests' bare sway puts every window at the origin) and learns no more than its title and size.
    if (!testsupport::OnWayland())
        ExpectDialogHints(x, window);

    x.sendCloseRequest(window);
    EXPECT_EQ(probe.wait(60s), 0);
    EXPECT_EQ(probe.stdoutText(), "1\n");
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProcA(hwnd, message, wParam, lParam);
}

// In this process, with a window of its own: the box stands over it, and a click the owner receives
// meanwhile is waiting in the queue when the box returns. A second thread plays the user on its own
// connection, since this one is blocked in the box.
TEST(msgbox, OwnerKeepsItsEventsAndGetsTheFocusBack) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = win::GetModuleHandleA(nullptr);
    wc.lpszClassName = "MsgBoxTestOwner";
    ASSERT_NE(win::RegisterClassA(&wc), 0);
    const HWND owner = win::CreateWindowExA(0, wc.lpszClassName, "Proprietario", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                                            0, 0, wc.hInstance, nullptr);
    ASSERT_NE(owner, 0u);

    unsigned long ownerX = 0, transientFor = 0;
    bool focused = false;
    std::thread user([&] {
        driver::Desktop x(DisplayName());
        ownerX = x.waitForWindow("Proprietario", 30s);
        const unsigned long box = x.waitForWindow("Domanda", 30s);
        Window transient = 0;
        // The owner of a Wayland dialog is the compositor's to know (sway's tree does not show it).
        if (!testsupport::OnWayland() && box &&
            XGetTransientForHint(static_cast<Display*>(x.nativeDisplay()), box, &transient))
            transientFor = transient;
        focused = box && WaitFocused(x, box, 5s);
        x.click(50, 190); // on the owner, clear of the box wherever it stands
        // A compositor gives the keyboard to the window clicked; the answer goes to the box.
        if (box)
            x.setInputFocus(box);
        x.tapKey("n"); // even after a failure, so the box cannot hold the test up
    });
    const int answer = win::MessageBoxA(owner, "Continuare?", "Domanda", MB_YESNO);
    user.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_NE(ownerX, 0u);
    if (!testsupport::OnWayland()) {
        EXPECT_EQ(transientFor, ownerX);
    }
    EXPECT_TRUE(focused);
    EXPECT_EQ(win::GetForegroundWindow(), owner);

    bool clickSeen = false;
    MSG msg;
    while (win::PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        clickSeen = clickSeen || (msg.hwnd == owner && msg.message == WM_LBUTTONDOWN && (msg.lParam & 0xFFFF) == 50 &&
                                  ((msg.lParam >> 16) & 0xFFFF) == 190);
        win::DispatchMessageA(&msg); // WM_PAINT keeps coming until it is handled
    }
    EXPECT_TRUE(clickSeen);
}

TEST(msgbox, WithoutDisplayWritesToStderrAndReturnsTheDefault) {
    struct {
        const char* text;
        const char* caption;
        UINT type;
        const char* expectedStderr;
        const char* expectedStdout;
    } const cases[] = {
        {"Settare lo schermo intero?  ", "Video!", MB_YESNO | MB_ICONQUESTION, "Video!: Settare lo schermo intero?  \n",
         "6\n"},
        {"Cos\\xec \\xe8", "Attenzione", MB_YESNO | MB_DEFBUTTON2, "Attenzione: Cos\xc3\xac \xc3\xa8\n", "7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        driver::ChildProcess probe({ProbePath(), c.text, c.caption, std::to_string(c.type)}, kNoDisplay);
        EXPECT_EQ(probe.wait(60s), 0);
        EXPECT_EQ(probe.stderrText(), c.expectedStderr);
        EXPECT_EQ(probe.stdoutText(), c.expectedStdout);
    }
}

// In this process: the library opens its display on first use, so without DISPLAY it has none (and
// keeps none: the test runs alone, so the other tests still have theirs).
TEST(msgbox, WithoutDisplayDefaultButtonsAndNullCaption) {
    if (testsupport::RanAloneUnless(testsupport::OnlyTestOfTheRun()))
        return;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string& name : kNoDisplay) {
        if (const char* value = std::getenv(name.c_str()))
            kept.emplace_back(name, value);
        unsetenv(name.c_str());
    }
    const bool haveDisplay = win::HaveDisplay();
    for (const auto& [name, value] : kept)
        setenv(name.c_str(), value.c_str(), 1);
    ASSERT_FALSE(haveDisplay) << "the display was opened without DISPLAY";
    const struct {
        UINT type;
        int expected;
    } defaults[] = {
        {MB_OK, IDOK},       {MB_OK | MB_DEFBUTTON2, IDOK},
        {MB_OKCANCEL, IDOK}, {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},   {MB_YESNO | MB_DEFBUTTON2, IDNO},
    };
    for (const auto& d : defaults) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(win::MessageBoxA(0, "x", "c", d.type), d.expected) << "type " << d.type;
        testing::internal::GetCapturedStderr();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(win::MessageBoxA(0, "Qualcosa non va", nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Qualcosa non va\n");
}

#endif

TEST(msgbox, Latin1ToUtf8MapsEveryByteToTheSameCodePoint) {
    EXPECT_EQ(win::Latin1ToUtf8(nullptr), "");
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = win::Latin1ToUtf8(all.c_str());
    // Decode it back: one code point per input byte, equal to the byte.
    std::size_t i = 0;
    for (int b = 1; b < 256; ++b) {
        ASSERT_LT(i, utf8.size());
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int codePoint = lead;
        if (b >= 0x80) {
            ASSERT_EQ(lead & 0xE0, 0xC0) << "byte " << b;
            ASSERT_LT(i + 1, utf8.size());
            codePoint = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            ++i;
        }
        EXPECT_EQ(codePoint, b);
        ++i;
    }
    EXPECT_EQ(i, utf8.size());
}

} // namespace
