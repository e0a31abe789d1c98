#include <rasterjob/JobTempFile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

int JobTempFile(std::string& name)
{
    char const* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0')
        folder = "/tmp";
    for (int tries = 0; tries < 1000; ++tries) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "/%05x%08x", static_cast<unsigned>(::getpid()),
                      static_cast<unsigned>(now.tv_nsec / 1000 + now.tv_sec * 1000003L + tries));
        name = std::string(folder) + leaf;
        int const fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
