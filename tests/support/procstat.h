// What the kernel says of a process: its resident size and its open file descriptors, read from /proc.
// A pid of 0 is the calling process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// Under AddressSanitizer freed memory waits in a quarantine of up to 256 MB before it is reused, so
// resident size and heap figures grow without any leak; the sanitizer reports real leaks itself.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryFiguresMeanSomething = false;
#else
inline constexpr bool kMemoryFiguresMeanSomething = true;
#endif

inline std::string ProcDir(pid_t pid) { return pid ? "/proc/" + std::to_string(pid) : std::string("/proc/self"); }

// VmRSS in kB, or -1 when the process is gone.
inline long ResidentKb(pid_t pid = 0) {
    std::ifstream status(ProcDir(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Entries of /proc/<pid>/fd, or -1 when the process is gone. For the calling process the count
// includes the one descriptor the listing itself holds open.
inline int OpenDescriptors(pid_t pid = 0) {
    std::error_code error;
    std::filesystem::directory_iterator it(ProcDir(pid) + "/fd", error);
    if (error)
        return -1;
    int count = 0;
    for (auto end = std::filesystem::directory_iterator(); it != end; it.increment(error))
        ++count;
    return count;
}

} // namespace testsupport
