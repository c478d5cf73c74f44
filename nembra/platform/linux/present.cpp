// The presenter in use, for the model's own drawing: the one place that picks X11 or Wayland for it.
#include "nembra/platform/linux/model.h"
#include "nembra/platform/x11/x11.h"
#ifdef NEMBRA_WAYLAND
#include "nembra/platform/wayland/wayland.h"
#endif

namespace nembra {
inline namespace desktop {
namespace model {

bool ShowPixels(WindowRecord* rec, int x, int y, int width, int height, const std::uint32_t* xrgb, int stride) {
#ifdef NEMBRA_WAYLAND
    if (rec->wl) {
        wayland::PutPixels(rec, x, y, width, height, xrgb, stride);
        return true;
    }
#endif
    return rec->x && x11::PutPixels(rec, x, y, width, height, xrgb, stride);
}

} // namespace model
} // namespace desktop
} // namespace nembra
