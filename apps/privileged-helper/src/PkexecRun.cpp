#include "PkexecRun.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace privhelper {

namespace {

// The helper's one failure status: also what the caller sees when pkexec
// cannot start, is refused by polkit (126, 127) or ends by a signal.
constexpr int kNoStatus = 255;

}  // namespace

int RunThroughPkexec(char const* pkexec, char const* helper, std::vector<std::string> const& arguments,
                     std::span<std::uint8_t const> record)
{
    // Made before the fork: the child only calls what is safe there.
    std::vector<char const*> command{pkexec, helper};
    for (auto const& argument : arguments) {
        command.push_back(argument.c_str());
    }
    command.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return kNoStatus;
    }
    pid_t const child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return kNoStatus;
    }
    if (child == 0) {
        if (::dup2(ends[0], STDIN_FILENO) < 0) {
            ::_exit(kNoStatus);
        }
        ::execv(pkexec, const_cast<char* const*>(command.data()));
        ::_exit(kNoStatus);
    }
    ::close(ends[0]);
    // A child that ends without reading its input answers with its status,
    // not with this process's death.
    ::signal(SIGPIPE, SIG_IGN);
    std::uint8_t const* bytes = record.data();
    std::size_t left = record.size();
    while (left > 0) {
        ssize_t const written = ::write(ends[1], bytes, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            break;
        }
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(ends[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return kNoStatus;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kNoStatus;
}

}  // namespace privhelper
