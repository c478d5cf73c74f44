// The 3D perspective view and the 2D orthographic view, made from the window size.
#include "nembra/nembra.h"
#include "nembra/window/internal.h"

namespace nembra {

// Sets up the 3D view: a 45-degree vertical field of view, the window's aspect ratio, a near plane
// at 0.1 and a far plane at DEPTH, with depth testing on and an identity modelview.
void OPENGL_INIT(double DEPTH, double A, double R, double G, double B) {
    NEEDSGLWINDOW("OPENGL_INIT");
    glClearColor(static_cast<GLfloat>(R), static_cast<GLfloat>(G), static_cast<GLfloat>(B), static_cast<GLfloat>(A));
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // For example, an 800 x 600 window gives an aspect of 1.333.
    gluPerspective(45.0, static_cast<double>(WIDTH) / static_cast<double>(HEIGHT), 0.1, DEPTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearDepth(DEPTH); // GL clamps it to [0, 1]
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    // This blend function takes effect only while GL_BLEND is enabled.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
}

void OPENGL_I2D(double A, double R, double G, double B) {
    NEEDSGLWINDOW("OPENGL_I2D");
    // The integer quotient is 0 for every window wider than tall.
    const std::int32_t ratio = HEIGHT / WIDTH;
    // For 800 x 600 the ratio is 0, so OFFX is -2.05 and OFFY is -1.45; for 600 x 800 the ratio is
    // 1, giving -1.05 and -0.45.
    OFFX = static_cast<float>(ratio - 2.05);
    OFFY = static_cast<float>(ratio - 1.45);
    glClearColor(static_cast<GLfloat>(R), static_cast<GLfloat>(G), static_cast<GLfloat>(B), static_cast<GLfloat>(A));
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double halfHeight = static_cast<double>(2 * HEIGHT) / WIDTH;
    // x spans -2..2 and y spans ±2·HEIGHT/WIDTH, so one unit is as long on both axes; 800 x 600
    // gives y from -1.5 to 1.5.
    glOrtho(-2.0, 2.0, static_cast<double>(-2 * HEIGHT) / WIDTH, halfHeight, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
}

} // namespace nembra
