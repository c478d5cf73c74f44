// Outline text in 3D: INITTEXT builds one display list per character (an em is one unit), and
// glListBase + glCallLists draws a string with them. The status bar along the bottom shows the
// frame count. Left drag turns the text; Escape or the close box ends the program.
#include <nembra/nembra.h>

#include <cstdio>
#include <cstring>

using namespace nembra;

int main() {
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    // The status bar is made with the window: its parts are set before CREATEOGLWINDOW. STATUSITEM
    // counts from 1 and holds each part's right edge (-1: to the window's edge).
    SHOWSTATUSBAR = true;
    MAXSTATUSITEM = 2;
    STATUSITEM[1] = 200;
    STATUSITEM[2] = -1;
    CREATEOGLWINDOW("Nembra: outline text", 640, 480, 32, false);

    OPENGL_INIT(100.0, 1.0, 0.05, 0.05, 0.1);
    SETGLLIGHT(GL_LIGHT0, 0.5f, 1.0f, 1.0f, 0.0f);
    // Lighting is on: the letters' colour comes from the material, which glColor sets only with
    // colour material on.
    glEnable(GL_COLOR_MATERIAL);
    INITTEXT(0.25f, 0, 0, 0); // 0.25 em deep, upright, not italic, not underlined

    const char* text = "Nembra";
    float width = 0; // the advance of the whole string, in ems
    for (const char* c = text; *c; ++c)
        width += GMF[static_cast<unsigned char>(*c)].gmfCellIncX;

    // The message's part counts from 0, where STATUSITEM counts from 1.
    SendMessageA(HSTATUS, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Outline text"));
    long frames = 0;
    do {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SETGLMSG();
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -6.0f);
        SETGLMOUSEMOVE(GL_M0, 2);
        glColor3f(1.0f, 0.75f, 0.2f);
        glTranslatef(-width / 2, -0.35f, 0.0f);
        glListBase(BASE);
        glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
        SwapBuffers(DCWINDOW);
        if (++frames % 100 == 0) {
            char status[32];
            std::snprintf(status, sizeof status, "%ld frames", frames);
            SendMessageA(HSTATUS, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(status));
        }
    } while (ACTIVE);
    DELETEGLTEXT();
    DELETEOGLWINDOW();
}
