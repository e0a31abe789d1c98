#include <frontend/PPDFile.h>

#include <cups/file.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void PPDCloser::operator()(ppd_file_t* ppd) const
{
    ppdClose(ppd);
}

PPDHandle ReadPPDFile(std::string const& path, std::string& text)
{
    text.clear();
    if (path.empty())
        return nullptr;
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Read in pieces: the text grows only as large as the file (up to one
    // piece past the bound), not to the bound for every job.
    char piece[64 << 10];
    for (;;) {
        ssize_t const got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                text.clear();
            break;
        }
        text.append(piece, static_cast<std::size_t>(got));
        if (text.size() > kMaxPPDFileBytes) {
            text.clear();
            break;
        }
    }
    // libcups reads the same file from its start.
    cups_file_t* const file = ::lseek(fd, 0, SEEK_SET) == 0 ? cupsFileOpenFd(fd, "r") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        return PPDHandle(ppdOpenFile(path.c_str()));
    }
    PPDHandle ppd(ppdOpen2(file));
    cupsFileClose(file);
    return ppd;
}
