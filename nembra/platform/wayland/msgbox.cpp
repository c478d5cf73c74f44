// The message box on Wayland: a dialog toplevel of its owner, drawn into a shared-memory buffer with
// FreeType, answering to the pointer and to the keyboard as the X11 box does (Y/N, Enter for the
// focused button, Tab to move, Escape or the close box where the box can be dismissed).
#include "nembra/platform/wayland/wayland.h"
#include "nembra/platform/linux/msgbox_rules.h"
#include "nembra/platform/linux/canvas.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <string>
#include <vector>

namespace nembra {
inline namespace desktop {
namespace wayland {
namespace {

using msgbox::Button;

constexpr int kMargin = 16;
constexpr int kButtonGap = 8;
constexpr int kFooterPadding = 12;

// Wraps each paragraph at spaces to maxWidth.
std::vector<std::string> Wrap(const Text& text, const std::string& latin1, int maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= latin1.size()) {
        const std::size_t end = std::min(latin1.find('\n', start), latin1.size());
        std::string line;
        std::size_t at = start;
        while (at < end) {
            const std::size_t space = std::min(latin1.find(' ', at), end);
            const std::string word = latin1.substr(at, space - at);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && text.width(joined) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            at = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

struct Box {
    const Text& text = UiText();
    std::vector<Button> buttons;
    std::vector<std::string> lines;
    UINT type = 0;
    int width = 0, height = 0, footerY = 0;
    std::size_t focus = 0;
    int answer = 0;
    bool configured = false;
    wl_surface* surface = nullptr;
    xdg_surface* shell = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    bool shift = false, spaceDown = false;
    int pressed = -1; // the button under a left-button press, until its release
};

void Layout(Box& box, const std::string& latin1) {
    box.lines = Wrap(box.text, latin1, 420);
    int textWidth = 0;
    for (const std::string& line : box.lines)
        textWidth = std::max(textWidth, box.text.width(line));
    const int lineHeight = box.text.lineHeight() + 2;
    const int buttonHeight = box.text.lineHeight() + 10;
    int buttonsWidth = 0;
    for (Button& b : box.buttons) {
        b.width = std::max(80, box.text.width(b.label) + 24);
        b.height = buttonHeight;
        buttonsWidth += b.width;
    }
    buttonsWidth += kButtonGap * static_cast<int>(box.buttons.size() - 1);
    box.width = std::max({kMargin + textWidth + kMargin, buttonsWidth + 2 * kFooterPadding, 200});
    box.footerY = kMargin + static_cast<int>(box.lines.size()) * lineHeight + kMargin;
    box.height = box.footerY + buttonHeight + 2 * kFooterPadding;
    int x = box.width - kFooterPadding - buttonsWidth;
    for (Button& b : box.buttons) {
        b.x = x;
        b.y = box.footerY + kFooterPadding;
        x += b.width + kButtonGap;
    }
}

void Draw(Box& box) {
    Canvas canvas(box.width, box.height, 0xFFFFFF);
    const int lineHeight = box.text.lineHeight() + 2;
    int y = kMargin + box.text.ascent();
    for (const std::string& line : box.lines) {
        box.text.draw(canvas, line, kMargin, y, 0x000000);
        y += lineHeight;
    }
    canvas.fill(0, box.footerY, box.width, box.height - box.footerY, 0xF0F0F0);
    canvas.fill(0, box.footerY, box.width, 1, 0xDFDFDF);
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        const Button& b = box.buttons[i];
        canvas.fill(b.x, b.y, b.width, b.height, 0xE1E1E1);
        canvas.frame(b.x, b.y, b.width, b.height, i == box.focus ? 0x0078D7 : 0xADADAD);
        const int labelX = b.x + (b.width - box.text.width(b.label)) / 2;
        const int baseline = b.y + (b.height - box.text.lineHeight()) / 2 + box.text.ascent();
        box.text.draw(canvas, b.label, labelX, baseline, 0x000000);
    }
    wl_buffer* buffer = MakeBuffer(box.width, box.height, canvas.data());
    if (!buffer)
        return;
    wl_surface_attach(box.surface, buffer, 0, 0);
    wl_surface_damage(box.surface, 0, 0, box.width, box.height);
    wl_surface_commit(box.surface);
    if (box.buffer)
        wl_buffer_destroy(box.buffer);
    box.buffer = buffer;
}

void OnConfigure(void* data, xdg_surface* shell, std::uint32_t serial) {
    xdg_surface_ack_configure(shell, serial);
    static_cast<Box*>(data)->configured = true;
}
const xdg_surface_listener kShellListener = {OnConfigure};

void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void OnClose(void* data, xdg_toplevel*) {
    Box& box = *static_cast<Box*>(data);
    if (const int cancel = msgbox::CancelAnswer(box.type))
        box.answer = cancel;
}
void OnBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnClose, OnBounds, OnCapabilities};

// The box reads the keyboard and pointer from the messages the seat posts for its surface.
constexpr HWND kBoxHandle = 0xFFFFFFF0;

void MoveFocus(Box& box, int step) {
    const int count = static_cast<int>(box.buttons.size());
    box.focus = static_cast<std::size_t>((static_cast<int>(box.focus) + step + count) % count);
    Draw(box);
}

void OnKey(Box& box, const MSG& msg) {
    const bool yesNo = (box.type & 0xF) == MB_YESNO;
    const bool alt = (msg.lParam >> 29) & 1;
    switch (msg.wParam) {
    case 'Y':
        if (yesNo)
            box.answer = IDYES;
        break;
    case 'N':
        if (yesNo)
            box.answer = IDNO;
        break;
    case VK_RETURN: box.answer = box.buttons[box.focus].answer; break;
    case VK_TAB: MoveFocus(box, box.shift ? -1 : 1); break;
    case VK_LEFT: MoveFocus(box, -1); break;
    case VK_RIGHT: MoveFocus(box, 1); break;
    case VK_ESCAPE: box.answer = msgbox::CancelAnswer(box.type); break;
    case VK_F1 + 3:
        if (alt) // Alt+F4 is the close box
            box.answer = msgbox::CancelAnswer(box.type);
        break;
    default: break;
    }
}

void OnMessage(Box& box, const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (msg.wParam == VK_SHIFT)
            box.shift = true;
        else if (msg.wParam == VK_SPACE)
            box.spaceDown = true;
        else
            OnKey(box, msg);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (msg.wParam == VK_SHIFT)
            box.shift = false;
        // Space acts on release, as a pushbutton does.
        if (msg.wParam == VK_SPACE && std::exchange(box.spaceDown, false))
            box.answer = box.buttons[box.focus].answer;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const int x = static_cast<std::int16_t>(msg.lParam & 0xFFFF), y = static_cast<std::int16_t>(msg.lParam >> 16);
        int hit = -1;
        for (std::size_t i = 0; i < box.buttons.size(); ++i)
            if (box.buttons[i].contains(x, y))
                hit = static_cast<int>(i);
        // A button answers when the press and the release were both on it.
        if (msg.message == WM_LBUTTONDOWN)
            box.pressed = hit;
        else if (hit >= 0 && hit == std::exchange(box.pressed, -1))
            box.answer = box.buttons[static_cast<std::size_t>(hit)].answer;
        break;
    }
    default: break;
    }
}

} // namespace

int RunMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    Connection* c = &C();
    Box box;
    box.type = type;
    box.buttons = msgbox::ButtonsFor(type);
    box.focus = msgbox::DefaultIndex(type, box.buttons.size());
    if (!box.text.ok()) {
        msgbox::WriteToStderr(text, caption);
        return msgbox::DefaultAnswer(type);
    }
    Layout(box, text);

    box.surface = wl_compositor_create_surface(c->compositor);
    wl_surface_set_user_data(box.surface, reinterpret_cast<void*>(static_cast<std::uintptr_t>(kBoxHandle)));
    box.shell = xdg_wm_base_get_xdg_surface(c->shell, box.surface);
    xdg_surface_add_listener(box.shell, &kShellListener, &box);
    box.toplevel = xdg_surface_get_toplevel(box.shell);
    xdg_toplevel_add_listener(box.toplevel, &kToplevelListener, &box);
    xdg_toplevel_set_title(box.toplevel, Latin1ToUtf8(caption).c_str());
    xdg_toplevel_set_app_id(box.toplevel, ProgramName().c_str());
    xdg_toplevel_set_min_size(box.toplevel, box.width, box.height);
    xdg_toplevel_set_max_size(box.toplevel, box.width, box.height);
    if (WindowRecord* ownerRec = FindWindow(owner); ownerRec && ownerRec->wl && ownerRec->wl->toplevel)
        xdg_toplevel_set_parent(box.toplevel, ownerRec->wl->toplevel);
    // The caption with the box's title and its close box, drawn by the compositor where it can.
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    if (c->decorations) {
        decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(c->decorations, box.toplevel);
        zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(box.surface);
    while (!box.configured && wl_display_dispatch(c->display) >= 0) {
    }
    Draw(box);

    // A modal loop: the box's own input is handled here, the rest waits in the queue for the program.
    auto& queue = P().queue;
    std::deque<QueuedMessage> others;
    while (!box.answer) {
        Pump(true);
        while (!queue.empty()) {
            const QueuedMessage q = queue.front();
            queue.pop_front();
            if (q.msg.hwnd == kBoxHandle)
                OnMessage(box, q.msg);
            else
                others.push_back(q); // the program's, for when the box is gone
        }
    }
    queue = std::move(others);
    ForgetWindow(kBoxHandle);
    if (decoration)
        zxdg_toplevel_decoration_v1_destroy(decoration);
    xdg_toplevel_destroy(box.toplevel);
    xdg_surface_destroy(box.shell);
    wl_surface_destroy(box.surface);
    if (box.buffer)
        wl_buffer_destroy(box.buffer);
    // The compositor hands the keyboard back (to the owner) as it takes the box down: the program
    // finds it there when the box returns, as on X11.
    wl_display_roundtrip(c->display);
    return box.answer;
}

} // namespace wayland
} // namespace desktop
} // namespace nembra
