/*
 * Reads and replaces whole files with plain POSIX calls, repeating interrupted ones and continuing
 * after short ones. A replacement is written, given its mode and synchronised before the rename
 * puts it in place.
 */
#include <defaults/FileContents.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadFileContents(std::string const& path, off_t maximumSize, std::vector<UInt8>& bytes)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Checked on the open descriptor, so the answers concern the very file that is read, and the
    // size is bounded before memory is taken.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maximumSize;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t const n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes here mean that the file shrank after fstat; the read then fails.
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

bool ReplaceFileContents(std::string const& path, CFDataRef data, mode_t mode)
{
    std::string const temporary = path + ".new";
    ::unlink(temporary.c_str());
    int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    UInt8 const* bytes = CFDataGetBytePtr(data);
    std::size_t const size = static_cast<std::size_t>(CFDataGetLength(data));
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        ssize_t const n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // fchmod sets the exact bits, which the umask could have narrowed at open.
    ok = ::fchmod(fd, mode) == 0 && ok && ::fsync(fd) == 0;
    // close stands first, so the descriptor is closed after a failed write too.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}
