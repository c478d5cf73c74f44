// The small bridges between the library's types and the system's on Windows.
#include "nembra/platform/win.h"

namespace nembra {
inline namespace desktop {

// Window properties hold pointer-sized integers (handles through HandleBits, or small numbers).
BOOL SetPropA(HWND hwnd, const char* name, std::uintptr_t value) {
    return ::SetPropA(hwnd, name, reinterpret_cast<HANDLE>(value));
}

std::uintptr_t GetPropA(HWND hwnd, const char* name) {
    return reinterpret_cast<std::uintptr_t>(::GetPropA(hwnd, name));
}

std::uintptr_t RemovePropA(HWND hwnd, const char* name) {
    return reinterpret_cast<std::uintptr_t>(::RemovePropA(hwnd, name));
}

// A Windows program always has its desktop: message boxes can always be shown.
bool HaveDisplay() { return true; }

} // namespace desktop
} // namespace nembra
