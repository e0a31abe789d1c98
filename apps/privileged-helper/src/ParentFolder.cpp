/*
 * Splits an absolute path into components and opens all but the last, one folder at a time, each
 * relative to the one before. The result is an open parent folder and a bare name, which callers
 * use together in calls such as openat.
 */
#include "ParentFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace privhelper {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kFolderMode = 0775;

// Empty components are dropped: "/a//b/" gives "a" and "b". A trailing slash is thus lost here and
// has to be checked on the path itself.
std::vector<std::string> Components(std::string const& path)
{
    std::vector<std::string> components;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t const end = path.find('/', at);
        std::size_t const stop = end == std::string::npos ? path.size() : end;
        if (stop > at) {
            components.emplace_back(path, at, stop - at);
        }
        at = stop + 1;
    }
    return components;
}

// The folder name inside parent, made first when missing.
Descriptor EnterFolder(int parent, std::string const& name)
{
    int fd = ::openat(parent, name.c_str(), kFolderFlags);
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, name.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            return {};
        }
        fd = ::openat(parent, name.c_str(), kFolderFlags);
        // The mode asked for, whatever the process's mask took from it.
        if (fd >= 0 && ::fchmod(fd, kFolderMode) != 0) {
            ::close(fd);
            return {};
        }
    }
    return Descriptor(fd);
}

}  // namespace

ParentFolder OpenParentFolder(std::string const& path)
{
    std::vector<std::string> components = Components(path);
    if (path.empty() || path.front() != '/' || path.back() == '/' || components.empty() || components.back() == "." ||
        components.back() == "..") {
        return {};
    }
    Descriptor folder(::open("/", kFolderFlags));
    // For "/a/b/c" this enters a and b and leaves c as the name; for "/c" the parent is "/"
    // itself. The assignment closes the previous folder only after the next one is opened, and a
    // failed step ends the loop.
    for (std::size_t i = 0; folder && i + 1 < components.size(); ++i) {
        folder = EnterFolder(folder.get(), components[i]);
    }
    if (!folder) {
        return {};
    }
    return {std::move(folder), std::move(components.back())};
}

}  // namespace privhelper
