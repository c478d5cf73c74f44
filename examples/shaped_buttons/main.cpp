// A round GL window with an image button. BITMAPTOREGION cuts the window to the white disk of
// shape.bmp; the button shows buttonN/H/P.BMP (normal, hover, pressed) and reports each click to the
// GL window as WM_COMMAND, which reaches the GETINPUTCOMMAND hook. Escape or the close box ends it.
//   shaped_buttons [PICTURE_FOLDER]   (default: the current directory)
#include <nembra/nembra.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace nembra;

namespace {

constexpr int kButtonId = 7;
int g_clicks = 0;

LRESULT OnCommand(HWND, UINT, WPARAM wParam, LPARAM) {
    if ((wParam & 0xFFFF) == kButtonId) {
        std::printf("button %d clicked\n", static_cast<int>(wParam & 0xFFFF));
        std::fflush(stdout);
        ++g_clicks;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    SHOWMENUBAR = true; // command messages go to GETINPUTCOMMAND only with menus on
    GETINPUTCOMMAND = OnCommand;
    CREATEOGLWINDOW("Nembra: shaped window", 400, 400, 32, false);

    // The window takes the region; it is the program's to delete only if SetWindowRgn refused it.
    const HRGN disk = BITMAPTOREGION((folder + "/shape.bmp").c_str(), 0x000000, 0);
    if (disk && !SetWindowRgn(HWINDOW, disk, true))
        DeleteObject(disk);

    // The button takes the size and shape of its normal picture.
    BMPTYPE = folder + "/button";
    // The button moves itself up 19 and left 3 pixels (room for a frame and caption): in a window
    // without a frame it stands at (149, 281), centred under the ring.
    const HWND button = CreateWindowExA(0, SZHOVERCLASS, "", WS_CHILD | WS_VISIBLE, 152, 300, 0, 0, HWINDOW,
                                        (HMENU)(std::uintptr_t)kButtonId, GetModuleHandleA(nullptr), nullptr);
    RECT box{};
    GetWindowRect(button, &box);
    std::printf("button %dx%d\n", static_cast<int>(box.right - box.left), static_cast<int>(box.bottom - box.top));
    std::printf("button at %d,%d\n", static_cast<int>(box.left), static_cast<int>(box.top)); // on the screen

    // What LOADBMPFROMFILE hands out belongs to the program: here only measured, then deleted.
    HPALETTE palette = 0;
    const HBITMAP picture = LOADBMPFROMFILE((folder + "/shape.bmp").c_str(), palette);
    BITMAP info{};
    if (picture && GetObjectA(picture, sizeof info, &info))
        std::printf("shape picture %dx%d, %d bits\n", static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight),
                    static_cast<int>(info.bmBitsPixel));
    DeleteObject(picture);
    DeleteObject(palette);
    std::fflush(stdout);

    OPENGL_INIT(100.0, 1.0, 0.1, 0.1, 0.15);
    SETGLLIGHT(GL_LIGHT0, 1.0f, 1.0f, 1.0f, 0.0f);
    TOROIDEPROP(0, 0.4f, 1.2f, 24, 48);
    do {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SETGLMSG();
        glLoadIdentity();
        glTranslatef(0.0f, 0.6f, -6.0f);
        glRotatef(static_cast<float>(g_clicks) * 30.0f, 1.0f, 0.0f, 0.0f); // each click tips the ring
        SETGLMOUSEMOVE(GL_M0, 2);
        TOROIDE(0, true);
        SwapBuffers(DCWINDOW);
    } while (ACTIVE);
    DestroyWindow(button); // nothing if the GL window took it along already

    DELETEOGLWINDOW();
    std::printf("%d clicks\n", g_clicks);
}
