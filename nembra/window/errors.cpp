// The library's two ways of stopping the program: the fatal message and the fatal bound check.
#include "nembra/platform/win.h"
#include "nembra/window/internal.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace nembra {

namespace {

// The bound check's stop: the line on standard error, then the range-check exit code, releasing nothing.
[[noreturn]] void StopOnRange(const std::string& line) {
    std::fprintf(stderr, "nembra: %s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(201);
}

std::string Element(const char* name, long long index) { return std::string(name) + "[" + std::to_string(index) + "]"; }

} // namespace

void detail::RangeCheckFailed(const char* name, long long index) {
    StopOnRange("range check error: " + Element(name, index));
}

void detail::SlotCheckFailed(const char* routine, const char* name, long long index, long long low, long long high) {
    StopOnRange(std::string(routine) + ": slot " + std::to_string(index) + " is not one of " + std::to_string(low) +
                ".." + std::to_string(high) + " (range check error: " + Element(name, index) + ")");
}

void THROWERROR(const char* PCERRORMESSAGE) {
    // Standard error first: the message must survive a user who never dismisses the box, and with no
    // display the box itself writes nothing else.
    std::fprintf(stderr, "Error: %s\n", win::Latin1ToUtf8(PCERRORMESSAGE).c_str());
    std::fflush(stderr);
    if (win::HaveDisplay()) {
        // A destroyed GL window leaves a quit message waiting, and a message box that finds one ends
        // at once: taken out here, the box waits for the user.
        MSG quit;
        win::PeekMessageA(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE);
        win::MessageBoxA(0, PCERRORMESSAGE, "Error", MB_OK);
    }
    // A failure ends with a failure status; the window and contexts go with the process.
    std::exit(1);
}

void SAYONCE(const char* ROUTINE, const char* CAUSE) {
    static std::set<std::pair<std::string, std::string>> said;
    if (!said.emplace(ROUTINE, CAUSE).second)
        return;
    std::fprintf(stderr, "nembra: %s: %s\n", ROUTINE, CAUSE);
    std::fflush(stderr);
}

void NEEDSGLWINDOW(const char* ROUTINE) {
    // After the window, a missing context means the window went away mid-frame; that is not the
    // caller's mistake and stays quiet.
    if (HWINDOW == 0 && !win::wglGetCurrentContext())
        SAYONCE(ROUTINE, "no GL window yet");
}

} // namespace nembra
