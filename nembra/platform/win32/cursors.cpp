// Cursor and icon files on Windows: the system loads them; when it refuses one, the library's own
// reader (common/curfile.h) says why, in the same words as on Linux.
#include "nembra/platform/common/curfile.h"
#include "nembra/platform/common/fileimage.h"

#include <string>

namespace nembra {
inline namespace desktop {

namespace {

// The system decodes PNG entries itself; to find why it refused a file only the container is read, so
// a PNG entry stands as a one-pixel image.
bool AcceptPng(const std::uint8_t*, std::size_t, std::int64_t, curfile::Image& out, std::string&) {
    out.width = out.height = 1;
    out.bits = 32;
    out.argb.assign(1, 0);
    return true;
}

std::string SystemMessage(DWORD error) {
    char text[256] = {};
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                          text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "the system refused it (error " + std::to_string(error) + ")" : message;
}

} // namespace

HCURSOR LoadCursorFromFileA(const char* file) {
    if (!file)
        return RefuseCursorFile(file, "no file name");
    if (const HCURSOR cursor = ::LoadCursorFromFileA(file))
        return cursor;
    const DWORD error = ::GetLastError();
    curfile::File parsed;
    std::string reason;
    if (curfile::LoadFile(file, parsed, reason, &AcceptPng))
        reason = SystemMessage(error); // a file the reader takes but the system does not
    return RefuseCursorFile(file, reason);
}

} // namespace desktop
} // namespace nembra
