#include <platterline/CloseInheritedDescriptors.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

void CloseInheritedDescriptors(int keep)
{
    // A standard descriptor that came closed is held by /dev/null, opened the
    // other way round: no file or pipe the program opens takes its number
    // (the job's temporary copy or a pre-filter's pipe would get the print
    // data), and reading or writing it still fails as on a closed one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int const held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
    for (int fd = 5; fd <= 127; ++fd) {
        if (fd != keep && ::close(fd) == 0)
            std::fprintf(stderr, "DEBUG: fd %d was open\n", fd);
    }
    std::fflush(stderr);
}
