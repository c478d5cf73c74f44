// The status-bar control in a window of this process: where the desktop shows it, what its parts and
// texts hold, and what it paints.
#include "nembra/platform/win.h"
#include "driver.h"

// gtest before Xlib-using headers: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <optional>
#include <thread>

using namespace nembra; // the desktop's names: nembra's own on Linux, the system's on Windows
using namespace std::chrono_literals;

namespace {

constexpr const char* kParentTitle = "Finestra con barra di stato";
constexpr UINT kStatusId = 30482;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProcA(hwnd, message, wParam, lParam);
}

class StatusBarFixture : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = win::GetModuleHandleA(nullptr);
        wc.lpszClassName = "StatusBarTestParent";
        static const ATOM atom = win::RegisterClassA(&wc); // once per process, as the desktop allows
        ASSERT_NE(atom, 0);
        parent_ = win::CreateWindowExA(0, wc.lpszClassName, kParentTitle, WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0,
                                       wc.hInstance, nullptr);
        ASSERT_NE(parent_, HWND{});
        status_ = win::CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Percorso file", parent_, kStatusId);
        ASSERT_NE(status_, HWND{});
    }

    void TearDown() override {
        if (parent_)
            win::DestroyWindow(parent_);
    }

    LRESULT send(UINT message, WPARAM wParam, const void* lParam) {
        return win::SendMessageA(status_, message, wParam, reinterpret_cast<LPARAM>(lParam));
    }

    std::string text(int part) {
        char buffer[512];
        std::memset(buffer, '#', sizeof buffer);
        const auto result = static_cast<std::uint32_t>(send(SB_GETTEXTA, static_cast<WPARAM>(part), buffer));
        // The answer's low word is the length. The text is NUL-terminated, except that Wine's control
        // leaves the buffer alone for an empty part.
        const std::string got(buffer, std::min<std::size_t>(result & 0xFFFF, sizeof buffer));
        EXPECT_TRUE(got.empty() || buffer[got.size()] == '\0') << "part " << part;
        EXPECT_EQ(got.find('#'), std::string::npos) << "part " << part;
        EXPECT_EQ(static_cast<std::uint32_t>(send(SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), nullptr)) & 0xFFFF,
                  got.size())
            << "part " << part;
        return got;
    }

    // Dispatches messages until the status bar has painted and nothing has been waiting for a while.
    bool pumpUntilPainted() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        auto lastActivity = std::chrono::steady_clock::now();
        bool painted = false;
        while (std::chrono::steady_clock::now() < deadline) {
            MSG msg;
            while (win::PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
                painted = painted || (msg.message == WM_PAINT && msg.hwnd == status_);
                win::DispatchMessageA(&msg);
                lastActivity = std::chrono::steady_clock::now();
            }
            if (painted && std::chrono::steady_clock::now() - lastActivity > 200ms &&
                !win::PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    HWND parent_{};
    HWND status_{};
};

// Named in lower case after the file, so that `ctest -R statusbar` selects the suite.
using statusbar = StatusBarFixture;

TEST_F(statusbar, SpansTheBottomOfItsParent) {
    EXPECT_EQ(win::GetParent(status_), parent_);
    EXPECT_EQ(win::GetDlgCtrlID(status_), static_cast<int>(kStatusId));

    driver::Desktop x;
    const unsigned long parentX = x.waitForWindow(kParentTitle, 30s);
    ASSERT_NE(parentX, 0u);
    const auto parentGeometry = x.geometry(parentX);
    ASSERT_TRUE(parentGeometry);
    std::optional<driver::Desktop::Geometry> bar;
    if (x.wayland()) {
        // A subsurface cannot be seen from outside: the bar is where the screen shows it, the rows at
        // the bottom of the parent that are not the parent's own (black: its class has no brush).
        ASSERT_TRUE(pumpUntilPainted());
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgb;
        auto black = [&](int px, int py) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(py) * w + px) * 3];
            return p[0] == 0 && p[1] == 0 && p[2] == 0;
        };
        int top = 0;
        for (int attempt = 0; attempt < 100; ++attempt) { // the compositor shows it a frame later
            rgb = x.captureRgb(parentX, w, h);
            ASSERT_FALSE(rgb.empty());
            top = h;
            while (top > 0 && !black(w - 1, top - 1) && !black(0, top - 1))
                --top;
            if (top < h)
                break;
            std::this_thread::sleep_for(20ms);
        }
        bar = driver::Desktop::Geometry{parentGeometry->x, parentGeometry->y + top, w, h - top};
        for (int px = 0; px < w; ++px)
            EXPECT_FALSE(black(px, top)) << "the bar's top row leaves the parent showing at " << px;
    } else {
        const auto children = x.children(parentX);
        ASSERT_EQ(children.size(), 1u);
        bar = x.geometry(children[0]);
    }
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->x - parentGeometry->x, 0);
    EXPECT_EQ(bar->width, 400);
    EXPECT_EQ(bar->y - parentGeometry->y + bar->height, 300);
    EXPECT_GE(bar->height, 18);
    EXPECT_LE(bar->height, 26);
}

TEST_F(statusbar, PartsRoundTrip) {
    std::int32_t edges[4] = {0, 0, 0, 0};
    ASSERT_EQ(send(SB_GETPARTS, 4, edges), 1);
    EXPECT_EQ(edges[0], -1);

    const std::int32_t wanted[] = {100, 250, -1};
    ASSERT_EQ(send(SB_SETPARTS, 3, wanted), 1);
    std::int32_t got[4] = {7, 7, 7, 7};
    ASSERT_EQ(send(SB_GETPARTS, 4, got), 3);
    EXPECT_EQ(got[0], 100);
    EXPECT_EQ(got[1], 250);
    EXPECT_EQ(got[2], -1);
    EXPECT_EQ(got[3], 7);

    // A short buffer gets what fits; the answer is still the number of parts.
    std::int32_t two[3] = {7, 7, 7};
    EXPECT_EQ(send(SB_GETPARTS, 2, two), 3);
    EXPECT_EQ(two[1], 250);
    EXPECT_EQ(two[2], 7);
    EXPECT_EQ(send(SB_GETPARTS, 0, nullptr), 3);

#ifndef _WIN32 // Wine's control takes more parts than the 256 the desktop API documents as its limit
    std::int32_t tooMany[257] = {};
    EXPECT_EQ(send(SB_SETPARTS, 257, tooMany), 0);
    EXPECT_EQ(send(SB_GETPARTS, 0, nullptr), 3);
#endif

    // No parts at all is refused: the layout stays as it was.
    EXPECT_EQ(send(SB_SETPARTS, 0, nullptr), 0);
    EXPECT_EQ(send(SB_GETPARTS, 4, got), 3);
    EXPECT_EQ(got[1], 250);
    EXPECT_EQ(send(SB_SETTEXTA, 0, "x"), 1);
    EXPECT_EQ(send(SB_GETTEXTLENGTHA, 0, nullptr), 1);
}

TEST_F(statusbar, TextsRoundTripPerPartAsLatin1) {
    EXPECT_EQ(text(0), "Percorso file");
    const std::int32_t edges[] = {100, 250, -1};
    ASSERT_EQ(send(SB_SETPARTS, 3, edges), 1);
    EXPECT_EQ(text(0), "Percorso file"); // kept across a new layout
    EXPECT_EQ(text(1), "");

    const char* texts[] = {"C:\\Dati\\citt\xe0.bmp", "Qualit\xe0", "Velocit\xe0 \xe8 100%"};
    for (int part = 0; part < 3; ++part)
        ASSERT_EQ(send(SB_SETTEXTA, static_cast<WPARAM>(part), texts[part]), 1);
    for (int part = 0; part < 3; ++part)
        EXPECT_EQ(text(part), texts[part]);
    EXPECT_EQ(send(SB_SETTEXTA, 3, "fuori"), 0);

    // Only the low byte of wParam names the part; the byte above it is the drawing type.
    EXPECT_EQ(send(SB_SETTEXTA, 1 | 0x0200, "in rilievo"), 1);
    EXPECT_EQ(text(1), "in rilievo");

    EXPECT_TRUE(send(WM_SETTEXT, 0, "Nuovo percorso"));
    EXPECT_EQ(text(0), "Nuovo percorso");
}

TEST_F(statusbar, PaintsTextOnTheButtonFace) {
    const std::int32_t edges[] = {100, 250, -1};
    ASSERT_EQ(send(SB_SETPARTS, 3, edges), 1);
    ASSERT_TRUE(pumpUntilPainted());

    driver::Desktop x;
    const unsigned long parentX = x.waitForWindow(kParentTitle, 30s);
    ASSERT_NE(parentX, 0u);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    if (x.wayland()) {
        // A subsurface cannot be seen from outside: the bar's pixels are the parent's bottom rows, as
        // many as the bar is high.
        RECT bar{};
        ASSERT_TRUE(win::GetWindowRect(status_, &bar));
        int parentWidth = 0, parentHeight = 0;
        std::vector<std::uint8_t> parentRgb;
        const auto face = driver::buttonFaceRgb();
        for (int attempt = 0; attempt < 100; ++attempt) { // the compositor shows the bar a frame later
            parentRgb = x.captureRgb(parentX, parentWidth, parentHeight);
            ASSERT_EQ(parentHeight, 300);
            const std::uint8_t* corner =
                &parentRgb[((static_cast<std::size_t>(parentHeight) - 2) * parentWidth + parentWidth - 2) * 3];
            if (std::equal(face.begin(), face.end(), corner))
                break;
            std::this_thread::sleep_for(20ms);
        }
        w = parentWidth;
        h = static_cast<int>(bar.bottom - bar.top);
        rgb.assign(parentRgb.end() - static_cast<std::ptrdiff_t>(w) * h * 3, parentRgb.end());
    } else {
        const auto children = x.children(parentX);
        ASSERT_EQ(children.size(), 1u);
        rgb = x.captureRgb(children[0], w, h);
    }
    ASSERT_EQ(w, 400);
    ASSERT_GT(h, 0);

    const auto faceRgb = driver::buttonFaceRgb();
    int grey = 0, darkInFirstPart = 0, darkElsewhere = 0;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(py) * w + px) * 3];
            if (p[0] == faceRgb[0] && p[1] == faceRgb[1] && p[2] == faceRgb[2])
                ++grey;
            if (p[0] < 100 && p[1] < 100 && p[2] < 100)
                ++(px < 100 ? darkInFirstPart : darkElsewhere);
        }
    }
    EXPECT_GT(grey, w * h * 7 / 10);
    EXPECT_GT(darkInFirstPart, 20); // "Percorso file"
    EXPECT_EQ(darkElsewhere, 0);    // the other parts are empty
    // A separator closes each part that does not reach the right edge.
    for (int edge : {100, 250}) {
        bool separated = false;
        for (int px = edge - 2; px <= edge; ++px) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(h / 2) * w + px) * 3];
            separated = separated || p[0] < 0xE0;
        }
        EXPECT_TRUE(separated) << "edge " << edge;
    }
}

} // namespace
