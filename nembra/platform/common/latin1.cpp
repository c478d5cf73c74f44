// Latin-1 text (the "A" calls' texts) as UTF-8, for standard error and, on Linux, for X.
#include "nembra/platform/win.h"

#include <string>

namespace nembra {
inline namespace desktop {

std::string Latin1ToUtf8(const char* text) {
    std::string out;
    if (!text)
        return out;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x80) {
            out += static_cast<char>(*c);
        } else {
            out += static_cast<char>(0xC0 | (*c >> 6));
            out += static_cast<char>(0x80 | (*c & 0x3F));
        }
    }
    return out;
}

} // namespace desktop
} // namespace nembra
