// Tori compiled into display lists, replayed from their slots.
#include "nembra/nembra.h"
#include "nembra/window/internal.h"

#include <cmath>
#include <numbers>

namespace nembra {

// Builds the torus ring by ring: each ring is one quad strip that joins the circle at THETA to the
// next circle at THETA1, and each tube step emits the vertex pair at the same PHI on both circles.
void TOROIDEPROP(std::int32_t NUMOBJ, float TUBER, float R, std::int32_t SIDES, std::int32_t RINGS) {
    NEEDSGLWINDOW("TOROIDEPROP");
    std::uint32_t& slot = TORUS.slot("TOROIDEPROP", NUMOBJ);
    // A new list name replaces whatever name the slot held before.
    slot = glGenLists(1);
    glNewList(slot, GL_COMPILE);
    // A zero count would divide by zero below, so the slot still gets a valid list, just an empty
    // one.
    if (SIDES == 0 || RINGS == 0) {
        glEndList(); // no angle step: an empty list
        return;
    }

    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    const float SIDEDELTA = kTwoPi / SIDES;
    const float RINGDELTA = kTwoPi / RINGS;
    float THETA = 0, COSTHETA = 1, SINTHETA = 0;

    // This texture-generation state is compiled into the list, so each replay turns sphere mapping
    // on and then off again at its end.
    glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    for (std::int32_t I = RINGS - 1; I >= 0; --I) {
        const float THETA1 = THETA + RINGDELTA;
        const float COSTHETA1 = std::cos(THETA1), SINTHETA1 = std::sin(THETA1);
        glBegin(GL_QUAD_STRIP);
        // The angles grow by repeated single-precision addition; the first pair lies one step in.
        float PHI = 0;
        // SIDES + 1 pairs close the strip. For example, SIDES = 4 gives PHI = π/2, π, 3π/2, 2π,
        // 5π/2, and the last pair repeats the first position.
        for (std::int32_t L = SIDES; L >= 0; --L) {
            PHI = PHI + SIDEDELTA;
            const float COSPHI = std::cos(PHI), SINPHI = std::sin(PHI);
            // This is the point's distance from the torus axis: the ring radius plus the tube's
            // horizontal offset.
            const float DIST = COSPHI * TUBER + R;
            glTexCoord2f(COSTHETA1 * DIST, -SINTHETA1 * DIST);
            glNormal3f(COSTHETA1 * COSPHI, -SINTHETA1 * COSPHI, SINPHI);
            glVertex3f(COSTHETA1 * DIST, -SINTHETA1 * DIST, TUBER * SINPHI);
            glTexCoord2f(COSTHETA * DIST, -SINTHETA * DIST);
            glNormal3f(COSTHETA * COSPHI, -SINTHETA * COSPHI, SINPHI);
            glVertex3f(COSTHETA * DIST, -SINTHETA * DIST, TUBER * SINPHI);
        }
        glEnd();
        // The next ring reuses this cosine and sine, so adjacent strips share identical edge
        // vertices.
        THETA = THETA1;
        COSTHETA = COSTHETA1;
        SINTHETA = SINTHETA1;
    }
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEndList();
}

void TOROIDE(std::int32_t NUMOBJ, BYTEBOOL ESTERNO) {
    NEEDSGLWINDOW("TOROIDE");
    const std::uint32_t list = TORUS.slot("TOROIDE", NUMOBJ);
    // GL_FRONT culling shows only the inward faces. Afterwards GL_BACK is set, whatever the caller
    // had set before.
    if (!ESTERNO)
        glCullFace(GL_FRONT);
    glCallList(list);
    if (!ESTERNO)
        glCullFace(GL_BACK);
}

} // namespace nembra
