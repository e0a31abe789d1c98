#include <platterline/RunModes.h>

#include <cstdio>
#include <unistd.h>

void CloseInheritedDescriptors()
{
    for (int fd = 5; fd <= 127; ++fd) {
        if (::close(fd) == 0)
            std::fprintf(stderr, "DEBUG: fd %d was open\n", fd);
    }
    std::fflush(stderr);
}
