// The model's records and its message queue, as both presenters reach them.
#include "nembra/platform/linux/model.h"

#include <cstring>

#include <unistd.h>

namespace nembra {
inline namespace desktop {
namespace model {

// One Platform for the process, built on first call; both presenters reach the same records and
// queue through it.
Platform& P() {
    static Platform platform;
    return platform;
}

WindowRecord* FindWindow(HWND hwnd) {
    auto it = P().windows.find(hwnd);
    return it == P().windows.end() ? nullptr : it->second.get();
}

// Climbs parents while the record is a child naming a parent; a parent handle missing from the
// table yields nullptr.
WindowRecord* TopLevelOf(WindowRecord* rec) {
    while (rec && (rec->style & WS_CHILD) && rec->parent)
        rec = FindWindow(rec->parent);
    return rec;
}

std::uint32_t BrushColor(HBRUSH brush, bool* known) {
    auto it = P().brushes.find(brush);
    *known = it != P().brushes.end();
    // An unknown brush gives 0 with *known false, which tells it apart from black.
    return *known ? it->second : 0;
}

std::string ProgramName() {
    // readlink writes no terminating zero, so the buffer starts zeroed and one byte is held back
    // for it.
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "nembra";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

QueuedMessage InputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
    QueuedMessage queued;
    queued.msg.hwnd = hwnd;
    queued.msg.message = message;
    queued.msg.wParam = wParam;
    queued.msg.lParam = lParam;
    queued.msg.time = GetTickCount(); // the same clock as posted messages, not the server's
    queued.msg.pt = pt;
    P().lastPointer = pt;
    return queued;
}

void Post(const QueuedMessage& queued) { P().queue.push_back(queued); }

void PostMove(const QueuedMessage& move) {
    auto& queue = P().queue;
    // Only a move for the same window at the very end is replaced; a move queued after a click
    // stays behind it, keeping order.
    if (!queue.empty() && queue.back().msg.message == WM_MOUSEMOVE && queue.back().msg.hwnd == move.msg.hwnd)
        queue.back() = move;
    else
        queue.push_back(move);
}

} // namespace model
} // namespace desktop
} // namespace nembra
