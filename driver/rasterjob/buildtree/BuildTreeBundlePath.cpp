#include "../src/BuildTreeBundle.h"

#include <filesystem>
#include <string>
#include <system_error>

// The bundle lies at the top of the build tree (TRV_DRIVER_BUNDLE, relative
// to it), above every program of the build: it is found from the running
// program's own path, so that no object holds the checkout's path. Empty for
// a program outside a build tree.
char const* BuildTreeDriverBundle()
{
    static std::string const bundle = [] {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        while (!error && folder.has_relative_path()) {
            if (std::filesystem::exists(folder / "CMakeCache.txt", error) &&
                std::filesystem::is_directory(folder / TRV_DRIVER_BUNDLE, error))
                return (folder / TRV_DRIVER_BUNDLE).string();
            folder = folder.parent_path();
        }
        return std::string();
    }();
    return bundle.c_str();
}
