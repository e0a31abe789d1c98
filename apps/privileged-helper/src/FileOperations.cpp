/*
 * Creates files by copying or by atomic replacement, each relative to an open descriptor of the
 * destination's parent folder, so that a later change to the path above it cannot redirect the
 * work. Both operations open the parent through OpenParentFolder, write through WriteAll, and call
 * fsync before they report success. Whatever file they made is removed again when a later step
 * fails.
 */
#include "privhelper/FileOperations.h"

#include "ParentFolder.h"
#include "SourceFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace privhelper {

namespace {

constexpr mode_t kWrittenFileMode = 0644;
// What a copy keeps of its source's permissions.
constexpr mode_t kCopiedModeBits = 0755;

// A write may take only part of the bytes, so the rest is offered again until none is left; an
// interrupted call is repeated.
bool WriteAll(int fd, std::uint8_t const* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t const written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CopyContent(int from, int to)
{
    std::array<std::uint8_t, 64 * 1024> block{};
    for (;;) {
        ssize_t const got = ::read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!WriteAll(to, block.data(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
}

// A file made exclusively in folder under a name of its own beside name.
Descriptor CreateTemporary(int folder, std::string const& name, std::string& temporaryName)
{
    std::random_device seed;
    std::mt19937_64 generator(seed());
    // Only a name already taken is worth another try; any other error ends the loop. The longest
    // name is 1 + 200 + 1 + 9 + 4 = 215 bytes, under the usual limit of 255.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Cut so that the longest name still leaves room for the suffix.
        temporaryName = "." + name.substr(0, 200) + "." + std::to_string(generator() % 1000000000u) + ".tmp";
        int const fd = ::openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                kWrittenFileMode);
        if (fd >= 0) {
            return Descriptor(fd);
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return {};
}

}  // namespace

bool CopyFile(std::string const& source, std::string const& destination, Caller const& caller)
{
    Descriptor from = OpenSourceAs(source, caller);
    struct stat status {};
    // The check is made on the open descriptor, so it holds for the very file that is read. It
    // also precedes the walk to the destination, so that an unusable source leaves no new folders
    // behind.
    if (!from || ::fstat(from.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    ParentFolder parent = OpenParentFolder(destination);
    if (!parent.folder) {
        return false;
    }
    // A source mode of 0666 becomes 0644 and 04755 becomes 0755, without the set-user-ID bit; the
    // process's mask may take away more.
    Descriptor to(::openat(parent.folder.get(), parent.name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & kCopiedModeBits));
    if (!to) {
        return false;
    }
    if (!CopyContent(from.get(), to.get()) || ::fsync(to.get()) != 0) {
        ::unlinkat(parent.folder.get(), parent.name.c_str(), 0);
        return false;
    }
    return true;
}

bool WriteDataAtomically(std::span<std::uint8_t const> data, std::string const& destination)
{
    ParentFolder parent = OpenParentFolder(destination);
    if (!parent.folder) {
        return false;
    }
    struct stat status {};
    // Not following links makes a symbolic link show up as itself, hence as no regular file. A
    // missing destination is fine; any other error is not.
    if (::fstatat(parent.folder.get(), parent.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    std::string temporaryName;
    Descriptor temporary = CreateTemporary(parent.folder.get(), parent.name, temporaryName);
    if (!temporary) {
        return false;
    }
    // The order matters: the content has to be written and synced before the rename makes it
    // visible. The descriptor is released into close so that its result counts and the destructor
    // does not close it a second time.
    bool const written = WriteAll(temporary.get(), data.data(), data.size()) && ::fsync(temporary.get()) == 0 &&
        ::close(temporary.release()) == 0;
    if (!written ||
        ::renameat(parent.folder.get(), temporaryName.c_str(), parent.folder.get(), parent.name.c_str()) != 0) {
        ::unlinkat(parent.folder.get(), temporaryName.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace privhelper
