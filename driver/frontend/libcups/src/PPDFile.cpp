#include <frontend/PPDFile.h>

#include <cups/file.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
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

PPDHandle ReadPPDText(std::string const& text)
{
    if (text.empty() || text.size() > kMaxPPDFileBytes)
        return nullptr;
    // libcups reads a PPD from a descriptor alone: the bytes go into an
    // anonymous file of memory.
    int const fd = ::memfd_create("ppd", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    for (std::size_t done = 0; done < text.size();) {
        ssize_t const put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::close(fd);
            return nullptr;
        }
        done += static_cast<std::size_t>(put);
    }
    cups_file_t* const file = ::lseek(fd, 0, SEEK_SET) == 0 ? cupsFileOpenFd(fd, "r") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    PPDHandle ppd(ppdOpen2(file));
    cupsFileClose(file);
    return ppd;
}
