/*
 * Measure scores one configuration against a request as a Distance; a caller keeps whichever
 * Traits gives the smallest Distance under its operator<.
 */
#include "nembra/platform/linux/pixelformat.h"

namespace nembra {
inline namespace desktop {
namespace pixelformat {

Distance Measure(const PIXELFORMATDESCRIPTOR& request, const Traits& c) {
    Distance d;
    const bool wantDouble = (request.dwFlags & PFD_DOUBLEBUFFER) != 0;
    // A double-buffering mismatch either way costs 1000, more than every other missing item
    // together (115), so it decides first.
    if (wantDouble != c.doubleBuffer)
        d.missing += 1000;
    if ((request.dwFlags & PFD_STEREO) && !c.stereo)
        d.missing += 1;
    if (request.cAlphaBits && !c.alpha)
        d.missing += 1;
    if (request.cDepthBits && !c.depth)
        d.missing += 10; // a depth buffer matters more than the rest
    if (request.cStencilBits && !c.stencil)
        d.missing += 1;
    if (request.cAccumBits && !(c.accumRed + c.accumGreen + c.accumBlue + c.accumAlpha))
        d.missing += 1;
    if (request.cAuxBuffers && !c.aux)
        d.missing += 1;
    // A slow config costs 100, more than all missing buffers short of double buffering together
    // (15).
    if (c.slow)
        d.missing += 100;
    // cColorBits counts the colour planes; 24 and more mean 8 bits a channel.
    const int channel = request.cColorBits >= 24 ? 8 : request.cColorBits / 3;
    auto square = [](long v) { return v * v; };
    d.colour = square(c.red - channel) + square(c.green - channel) + square(c.blue - channel);
    d.extra = square(c.alpha - request.cAlphaBits) + square(c.depth - request.cDepthBits) +
              square(c.stencil - request.cStencilBits) +
              square(c.accumRed + c.accumGreen + c.accumBlue + c.accumAlpha - request.cAccumBits) +
              square(c.aux - request.cAuxBuffers) + square(c.samples) * 4;
    return d;
}

} // namespace pixelformat
} // namespace desktop
} // namespace nembra
