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
    if (path.empty()) {
        text.clear();
        return nullptr;
    }
    // libcups reads the bytes read here; a file they cannot be kept of
    // (too large, unreadable) it reads itself.
    if (ReadPPDBytes(path, text))
        return ReadPPDText(text);
    return PPDHandle(ppdOpenFile(path.c_str()));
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
