/*
 * Resolves where an image file lives. FINDIMAGE finds the running executable's folder
 * (GetModuleFileNameA on Windows, /proc/self/exe elsewhere) and passes it to FINDIMAGEIN.
 * FINDIMAGEIN tries the name as given, then beside the executable, then in the data folder
 * relative to it.
 */
#include "images.h"

#include <nembra/nembra.h> // on Windows: GetModuleFileNameA

#include <filesystem>
#include <system_error>

namespace demo {

namespace fs = std::filesystem;

std::string FINDIMAGEIN(const char* file, const std::string& EXEDIR) {
    std::error_code error;
    if (fs::is_regular_file(file, error))
        return file;
    if (EXEDIR.empty())
        return file;
    for (const fs::path& dir : {fs::path(EXEDIR), fs::path(EXEDIR) / NEMBRA_DEMO_DATA_FROM_BIN}) {
        // lexically_normal folds any "." and ".." steps the joined path holds.
        const fs::path candidate = (dir / file).lexically_normal();
        if (fs::is_regular_file(candidate, error))
            return candidate.string();
    }
    return file;
}

namespace {

// The folder of the running executable; empty when it cannot be told.
std::string EXECUTABLEDIR() {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the name was truncated, so it counts as unknown.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return fs::path(path).parent_path().string();
#else
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
#endif
}

} // namespace

std::string FINDIMAGE(const char* file) { return FINDIMAGEIN(file, EXECUTABLEDIR()); }

} // namespace demo
