/*
 * Finds the source and build trees for tests. Environment variables come first; otherwise the code
 * climbs from the running program to the folder holding CMakeCache.txt, which is the build tree
 * and also names the source tree. When neither way gives a path, Required throws.
 */
#include "testsupport/TreePaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one look the same to the callers, and both lead to the search.
std::string Environment(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr ? value : "";
}

fs::path BuildTreeAboveProgram()
{
    std::error_code error;
    fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    // The climb ends at the root, which has no relative part; a failed read of the link skips it.
    while (!error && folder.has_relative_path()) {
        // A folder without the cache file is no error: look further up.
        std::error_code missing;
        if (fs::is_regular_file(folder / "CMakeCache.txt", missing))
            return folder;
        folder = folder.parent_path();
    }
    return {};
}

// The value of `key` in the build tree's CMakeCache.txt ("KEY:TYPE=value").
std::string CacheValue(fs::path const& build, std::string const& key)
{
    std::ifstream cache(build / "CMakeCache.txt");
    std::string line;
    while (std::getline(cache, line)) {
        std::string::size_type const equals = line.find('=');
        // The colon after the key keeps longer keys with the same beginning from matching. For
        // CMAKE_HOME_DIRECTORY the line "CMAKE_HOME_DIRECTORY:INTERNAL=/src" gives "/src".
        if (equals != std::string::npos && line.compare(0, key.size() + 1, key + ":") == 0)
            return line.substr(equals + 1);
    }
    return {};
}

std::string Required(std::string const& path, char const* variable)
{
    if (path.empty())
        throw std::runtime_error(std::string(variable) +
                                 " is not set and no build tree lies above the program: run it through ctest or "
                                 "set " +
                                 variable);
    return path;
}

}  // namespace

std::string SourceTree()
{
    std::string path = Environment("TRV_SOURCE_DIR");
    if (path.empty()) {
        fs::path const build = BuildTreeAboveProgram();
        if (!build.empty())
            path = CacheValue(build, "CMAKE_HOME_DIRECTORY");
    }
    return Required(path, "TRV_SOURCE_DIR");
}

std::string BuildTree()
{
    std::string const path = Environment("TRV_BINARY_DIR");
    return Required(path.empty() ? BuildTreeAboveProgram().string() : path, "TRV_BINARY_DIR");
}

std::string SourcePath(std::string const& relative)
{
    return SourceTree() + "/" + relative;
}

std::string BuildPath(std::string const& relative)
{
    return BuildTree() + "/" + relative;
}

}  // namespace testsupport
