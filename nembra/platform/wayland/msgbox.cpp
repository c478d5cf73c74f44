// The message box on Wayland: a dialog toplevel of its owner, its face (msgbox_face.h) shown from a
// shared-memory buffer, answering to the pointer and to the keyboard as the X11 box does (Y/N, Enter for the
// focused button, Tab to move, Escape or the close box where the box can be dismissed).
#include "nembra/platform/wayland/wayland.h"
#include "nembra/platform/linux/msgbox_face.h"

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

struct Box {
    msgbox::Face face;
    UINT type = 0;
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

void Draw(Box& box) {
    const msgbox::Face& face = box.face;
    Canvas canvas(face.width, face.height, 0xFFFFFF);
    msgbox::Draw(face, canvas, box.focus,
                 box.pressed >= 0 ? box.pressed : (box.spaceDown ? static_cast<int>(box.focus) : -1));
    wl_buffer* buffer = MakeBuffer(face.width, face.height, canvas.data());
    if (!buffer)
        return;
    wl_surface_attach(box.surface, buffer, 0, 0);
    wl_surface_damage(box.surface, 0, 0, face.width, face.height);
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
    const int count = static_cast<int>(box.face.buttons.size());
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
    case VK_RETURN: box.answer = box.face.buttons[box.focus].answer; break;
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
        else if (msg.wParam == VK_SPACE && !box.spaceDown) {
            box.spaceDown = true;
            Draw(box); // the focused button goes down
        } else
            OnKey(box, msg);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (msg.wParam == VK_SHIFT)
            box.shift = false;
        // Space acts on release, as a pushbutton does.
        if (msg.wParam == VK_SPACE && std::exchange(box.spaceDown, false)) {
            box.answer = box.face.buttons[box.focus].answer;
            Draw(box);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        const int x = static_cast<std::int16_t>(msg.lParam & 0xFFFF), y = static_cast<std::int16_t>(msg.lParam >> 16);
        int hit = -1;
        for (std::size_t i = 0; i < box.face.buttons.size(); ++i)
            if (box.face.buttons[i].contains(x, y))
                hit = static_cast<int>(i);
        // A button answers when the press and the release were both on it.
        if (msg.message == WM_LBUTTONDOWN)
            box.pressed = hit;
        else if (hit >= 0 && hit == std::exchange(box.pressed, -1))
            box.answer = box.face.buttons[static_cast<std::size_t>(hit)].answer;
        Draw(box);
        break;
    }
    default: break;
    }
}

} // namespace

int RunMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    Connection* c = &C();
    if (!UiText().ok()) {
        msgbox::WriteToStderr(text, caption);
        return msgbox::DefaultAnswer(type);
    }
    Box box;
    box.type = type;
    box.face = msgbox::LayOut(text, type, c->outputWidth, c->outputHeight);
    box.focus = msgbox::DefaultIndex(type, box.face.buttons.size());

    box.surface = wl_compositor_create_surface(c->compositor);
    wl_surface_set_user_data(box.surface, reinterpret_cast<void*>(static_cast<std::uintptr_t>(kBoxHandle)));
    box.shell = xdg_wm_base_get_xdg_surface(c->shell, box.surface);
    xdg_surface_add_listener(box.shell, &kShellListener, &box);
    box.toplevel = xdg_surface_get_toplevel(box.shell);
    xdg_toplevel_add_listener(box.toplevel, &kToplevelListener, &box);
    xdg_toplevel_set_title(box.toplevel, Latin1ToUtf8(caption).c_str());
    xdg_toplevel_set_app_id(box.toplevel, ProgramName().c_str());
    xdg_toplevel_set_min_size(box.toplevel, box.face.width, box.face.height);
    xdg_toplevel_set_max_size(box.toplevel, box.face.width, box.face.height);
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
