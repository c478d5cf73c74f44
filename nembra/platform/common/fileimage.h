// The part of LoadImageA that both platforms share: which loads the library's BMP decoder serves, and
// the decode with its one-line refusal, so that a file loads, or is refused with the same words,
// everywhere.
#pragma once

#include "nembra/platform/common/bmp.h"
#include "nembra/platform/win.h"

namespace nembra {
inline namespace desktop {

// A BMP picture read from a named file at its own size (IMAGE_BITMAP, LR_LOADFROMFILE, 0 x 0).
bool IsBmpFileLoad(UINT type, const char* name, int cx, int cy, UINT flags);

// Decodes the file as LoadImageA with `flags` shows it: a DIB section (LR_CREATEDIBSECTION) keeps a
// paletted file's own depth, anything else comes as 24-bit rows. A refused file gives false after a
// line on standard error naming the file and the reason.
bool DecodeBmpFile(const char* name, UINT flags, bmp::Image& image);

} // namespace desktop
} // namespace nembra
