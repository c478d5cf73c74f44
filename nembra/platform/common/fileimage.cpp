// The file loads both platforms share: BMP pictures for LoadImageA and the refusal of cursor files.
#include "nembra/platform/common/fileimage.h"

#include <cstdio>
#include <string>

namespace nembra {
inline namespace desktop {

// Returns false for a null name or any nonzero cx or cy, so only a plain file load at the
// picture's own size qualifies.
bool IsBmpFileLoad(UINT type, const char* name, int cx, int cy, UINT flags) {
    return type == IMAGE_BITMAP && (flags & LR_LOADFROMFILE) && name && cx == 0 && cy == 0;
}

bool DecodeBmpFile(const char* name, UINT flags, bmp::Image& image) {
    // The depth shapes only the decoded layout; a file is accepted or refused the same way either
    // way.
    const bmp::Depth depth = flags & LR_CREATEDIBSECTION ? bmp::Depth::File : bmp::Depth::Bgr24;
    std::string reason;
    if (bmp::LoadFile(name, image, reason, depth))
        return true;
    // The name goes through Latin-1 to UTF-8 so each non-ASCII byte prints as one character: byte
    // 0xE9 becomes 0xC3 0xA9.
    std::fprintf(stderr, "nembra: cannot load image \"%s\": %s\n", Latin1ToUtf8(name).c_str(), reason.c_str());
    return false;
}

HCURSOR RefuseCursorFile(const char* file, const std::string& reason) {
    if (file)
        std::fprintf(stderr, "nembra: cannot load cursor \"%s\": %s\n", Latin1ToUtf8(file).c_str(), reason.c_str());
    else
        std::fprintf(stderr, "nembra: cannot load cursor: %s\n", reason.c_str());
    return HCURSOR{};
}

} // namespace desktop
} // namespace nembra
