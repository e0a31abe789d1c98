#include <frontend/PPDBytes.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

bool ReadPPDBytes(std::string const& path, std::string& text)
{
    text.clear();
    if (path.empty())
        return false;
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Read in pieces: the text grows only as large as the file (up to one
    // piece past the bound), not to the bound for every job.
    char piece[64 << 10];
    for (;;) {
        ssize_t const got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > kMaxPPDFileBytes) {
            text.clear();
            ::close(fd);
            return false;
        }
        text.append(piece, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}
