// A program that drives the GL window through one scenario, for tests that must watch a whole
// process: fatal messages with their box and exit code, or a window that a test closes from outside.
//   nembra-window-probe create     create the window, report, pump until the window goes, exit 0
//   nembra-window-probe twice      create the window a second time (the registration failure)
//   nembra-window-probe again      create the window, delete it, then create it again (the same
//                                  failure, with the deleted window's quit message waiting)
//   nembra-window-probe huge       (X only) ask for a window larger than X can make (70000 x 70000)
//   nembra-window-probe xerror     (X only) after a few red frames, map a window that does not exist
//                                  on the GL window's connection, report, then draw green frames until
//                                  the window goes, exit 0
#include <nembra/nembra.h>

#ifndef _WIN32
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstring>

using namespace nembra;

int main(int argc, char** argv) {
    const char* scenario = argc > 1 ? argv[1] : "";
    const char* title = "nembra probe";
    OGLWINDOWSETTING(ARROW, "", GENERIC, "");
    if (std::strcmp(scenario, "huge") == 0)
        CREATEOGLWINDOW(title, 70000, 70000, 32, false);
    CREATEOGLWINDOW(title, 320, 240, 32, false);
    std::printf("created %dx%d\n", WIDTH, HEIGHT);
    std::fflush(stdout);
    if (std::strcmp(scenario, "twice") == 0)
        CREATEOGLWINDOW(title, 320, 240, 32, false);
    if (std::strcmp(scenario, "again") == 0) {
        DELETEOGLWINDOW();
        CREATEOGLWINDOW(title, 320, 240, 32, false);
    }
    const bool badRequest = std::strcmp(scenario, "xerror") == 0;
    if (badRequest)
        glClearColor(1, 0, 0, 1);
    for ([[maybe_unused]] int frame = 0; ACTIVE; ++frame) {
        SETGLMSG();
#ifndef _WIN32
        if (badRequest && frame == 5) {
            Display* dpy = glXGetCurrentDisplay();
            XMapWindow(dpy, 0x1fffffff); // no client has a window of that id
            XSync(dpy, False);
            std::printf("bad request sent\n");
            std::fflush(stdout);
            glClearColor(0, 1, 0, 1);
        }
#endif
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(DCWINDOW);
    }
    DELETEOGLWINDOW();
    std::printf("ended\n");
    return 0;
}
