// The walk to a destination's parent folder.
#pragma once

#include <string>

namespace privhelper {

// An owned descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// The parent folder of an absolute path, opened by a walk from "/" that
// follows no symbolic link, and the path's last component. Missing folders
// are made on the way with mode 0775. An empty descriptor when a component
// is a symbolic link or not a folder, a folder cannot be made, or the path
// has no last component.
struct ParentFolder {
    Descriptor folder;
    std::string name;
};
ParentFolder OpenParentFolder(std::string const& path);

}  // namespace privhelper
