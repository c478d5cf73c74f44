// A directory for the files a test process writes, removed when the process ends.
#pragma once

#include <filesystem>
#include <random>
#include <stdlib.h>
#include <string>

namespace testsupport {

inline const std::filesystem::path& TempDir() {
    static const struct Directory {
        std::filesystem::path path;
        Directory() {
#ifdef _WIN32
            // A fresh name in the user's temporary folder (there is no mkdtemp).
            std::random_device random;
            for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
                const auto candidate =
                    std::filesystem::temp_directory_path() / ("nembra-test-" + std::to_string(random()));
                std::error_code error;
                if (std::filesystem::create_directory(candidate, error))
                    path = candidate;
            }
            if (path.empty())
                path = std::filesystem::temp_directory_path();
#else
            char pattern[] = "/tmp/nembra-test-XXXXXX";
            const char* made = mkdtemp(pattern);
            path = made ? made : std::filesystem::temp_directory_path();
#endif
        }
        ~Directory() {
            if (path != std::filesystem::temp_directory_path())
                std::filesystem::remove_all(path);
        }
    } directory;
    return directory.path;
}

} // namespace testsupport
