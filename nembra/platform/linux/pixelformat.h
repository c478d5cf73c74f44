// Choosing the GL framebuffer configuration closest to a pixel format request, for GLX and EGL alike.
#pragma once

#include "nembra/platform/linux/desktop.h"

namespace nembra {
inline namespace desktop {
namespace pixelformat {

// What a configuration offers.
struct Traits {
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
    int accumRed = 0, accumGreen = 0, accumBlue = 0, accumAlpha = 0, aux = 0, samples = 0;
    bool doubleBuffer = false, stereo = false;
    bool slow = false; // marked slow by the GL (a caveat)
};

// How far a config is from the request, compared in order: buffers asked for and missing (double
// buffering counts most), then the colour channels, then the sizes of everything else. The same
// order of judgement as good GL window libraries use when no config matches exactly.
struct Distance {
    long missing = 0;
    long colour = 0;
    long extra = 0;
    bool operator<(const Distance& other) const {
        if (missing != other.missing)
            return missing < other.missing;
        if (colour != other.colour)
            return colour < other.colour;
        return extra < other.extra;
    }
};

Distance Measure(const PIXELFORMATDESCRIPTOR& request, const Traits& c);

} // namespace pixelformat
} // namespace desktop
} // namespace nembra
