// What the file loads of both platforms share: which LoadImageA calls the library's BMP decoder serves,
// the decode with its one-line refusal, and the refusal line of cursor and icon files, so that a file
// loads, or is refused with the same words, everywhere.
#pragma once

#include "nembra/platform/common/bmp.h"
#include "nembra/platform/win.h"

#include <string>

namespace nembra {
inline namespace desktop {

// A BMP picture read from a named file at its own size (IMAGE_BITMAP, LR_LOADFROMFILE, 0 x 0).
bool IsBmpFileLoad(UINT type, const char* name, int cx, int cy, UINT flags);

// Decodes the file as LoadImageA with `flags` shows it: a DIB section (LR_CREATEDIBSECTION) keeps a
// paletted file's own depth, anything else comes as 24-bit rows. A refused file gives false after a
// line on standard error naming the file and the reason.
bool DecodeBmpFile(const char* name, UINT flags, bmp::Image& image);

// LoadCursorFromFileA's refusal: a line on standard error naming the file (or its absence) and the
// reason. Returns the null cursor, for `return RefuseCursorFile(...)`.
HCURSOR RefuseCursorFile(const char* file, const std::string& reason);

} // namespace desktop
} // namespace nembra
