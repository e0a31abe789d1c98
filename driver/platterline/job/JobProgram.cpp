// The job program: the raster job of a queue whose job the start program
// (the queue's filter) started, run in the start program's process with
// exec once its rasterizer runs. It takes the rasterizer over as its child
// (StartedRasterizer.h) and runs the job; it plays no other role of the
// driver (the driver program does). It reads the queue's PPD from the
// start program's bytes and takes the job's ring as the start program had
// it from the scheduler, so it links no CUPS library and maps none on its
// way: a job makes no network connection. Its command line is the
// filter's, after the word "--started-rasterizer=FD".
#include <platterline/CloseInheritedDescriptors.h>
#include <platterline/RunFilterMode.h>
#include <rasterjob/ARasterFilterMode.h>
#include <rasterjob/StartedRasterizer.h>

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

// The record named by "--started-rasterizer=FD" (the first argument); its
// rasterizer must be this process's child.
std::optional<StartedRasterizer> TakeStartedRasterizer(int argc, char** argv, std::string& error)
{
    if (argc < 2 || std::strncmp(argv[1], kStartedRasterizerWord, sizeof kStartedRasterizerWord - 1) != 0) {
        error = "no record descriptor";
        return std::nullopt;
    }
    char const* const number = argv[1] + sizeof kStartedRasterizerWord - 1;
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
    std::string error;
    std::optional<StartedRasterizer> started = TakeStartedRasterizer(argc, argv, error);
    if (!started) {
        std::fprintf(stderr, "ERROR: The job's rasterizer cannot be taken over: %s\n", error.c_str());
        return 1;
    }
    // The filter's own command line follows the word.
    argv[1] = argv[0];
    ++argv;
    --argc;
    CloseInheritedDescriptors(started->errorFd);
    return RunFilterMode(CreateRasterJobFilterMode(argc, argv, std::move(started)));
}
