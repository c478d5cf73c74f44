// Outline-font display lists.
#include "nembra/platform/win.h"
#include "nembra/window/internal.h"

#include <cstdint>

namespace nembra {

void INITTEXT(float DEPTH, std::int32_t ANG, std::int32_t ITAL, std::int32_t GRAS) {
    NEEDSGLWINDOW("INITTEXT");
    BASE = glGenLists(256);
    // The flags are unsigned on the desktop: a negative one fails the bound check instead of wrapping.
    const auto italic = static_cast<DWORD>(RANGECHECK("ITAL", ITAL, 0, UINT32_MAX));
    const auto underline = static_cast<DWORD>(RANGECHECK("GRAS", GRAS, 0, UINT32_MAX));
    const HFONT FONT = win::CreateFontA(-12, 0, ANG, ANG, FW_BOLD, italic, underline, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FF_DONTCARE | DEFAULT_PITCH, nullptr);
    if (!FONT)
        SAYONCE("INITTEXT", "no scalable font found"); // the lists stay empty, every advance 0
    win::SelectObject(DCWINDOW, FONT);
    // Codes 0..254 only: list BASE + 255 stays reserved and empty, and GMF[255] is left alone.
    win::wglUseFontOutlinesA(DCWINDOW, 0, 255, BASE, 0.0f, DEPTH, WGL_FONT_POLYGONS, &GMF[0]);
}

void DELETEGLTEXT() {
    // With no font built, BASE is 0 and the names 0..255 belong to somebody else.
    if (BASE != 0)
        glDeleteLists(BASE, 256);
}

} // namespace nembra
