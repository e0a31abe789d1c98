// Platterline: the disc printer's CUPS raster driver. One program plays the
// queue's filter, the CUPS driver interface, the auto-setup tool and the
// build's generators; the command line picks the role. The queue's filter
// is the start program, which runs this program in its own process once it
// has started the job's rasterizer (StartedRasterizer.h).
#include <frontend/IFilterRunMode.h>
#include <platterline/RunModes.h>
#include <posix/WaitUntilPipeIsRead.h>
#include <rasterjob/ARasterFilterMode.h>
#include <rasterjob/StartedRasterizer.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The record named by "--started-rasterizer=FD"; its rasterizer must be this
// process's child.
std::optional<StartedRasterizer> TakeStartedRasterizer(char const* word, std::string& error)
{
    char const* const number = word + sizeof kStartedRasterizerWord - 1;
    char const* const end = number + std::strlen(number);
    int fd = -1;
    auto const parsed = std::from_chars(number, end, fd);
    if (parsed.ec != std::errc() || parsed.ptr != end || fd < 3) {
        error = "no record descriptor";
        return std::nullopt;
    }
    std::optional<StartedRasterizer> started = ReadStartedRasterizer(fd, error);
    ::close(fd);
    if (!started)
        return std::nullopt;
    siginfo_t child{};
    if (::waitid(P_PID, static_cast<id_t>(started->pid), &child, WEXITED | WNOHANG | WNOWAIT) != 0) {
        error = "the rasterizer is no child of the driver";
        return std::nullopt;
    }
    if (::fcntl(started->errorFd, F_SETFD, FD_CLOEXEC) != 0) {
        error = "no rasterizer error descriptor";
        return std::nullopt;
    }
    return started;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<StartedRasterizer> started;
    if (argc >= 2 && std::strncmp(argv[1], kStartedRasterizerWord, sizeof kStartedRasterizerWord - 1) == 0) {
        std::string error;
        started = TakeStartedRasterizer(argv[1], error);
        if (!started) {
            std::fprintf(stderr, "ERROR: The job's rasterizer cannot be taken over: %s\n", error.c_str());
            return 1;
        }
        // The filter's own command line follows the word.
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    CloseInheritedDescriptors(started ? started->errorFd : -1);
    IFilterRunMode* mode =
        started ? CreateRasterJobFilterMode(argc, argv, std::move(started)) : CreateRunMode(argc, argv);
    if (mode == nullptr)
        return 1;
    int const result = mode->Run();
    mode->Release();
    // A failed job's reason reaches the scheduler before the exit does: one
    // that reaped the filter first would show its own "Filter failed".
    if (result != 0)
        posix::WaitUntilPipeIsRead(2, std::chrono::seconds(10));
    return result;
}
