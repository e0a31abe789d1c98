#include "PrinterSelector/BluetoothCheck.h"

#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>

#include <CFOwner.h>
#include <CFStringText.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

extern char** environ;

namespace selector {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe()
    {
        for (int& f : fd) {
            if (f >= 0)
                close(f);
        }
    }
};

}  // namespace

std::string BluetoothBackendPath()
{
    __CFOwner<CFPropertyListRef> value(
        CFPreferencesCopyAppValue(CFSTR("BluetoothBackendPath"), kCFPreferencesCurrentApplication));
    if (value.get() && CFGetTypeID(value.get()) == CFStringGetTypeID()) {
        std::string path;
        if (cftext::CString(static_cast<CFStringRef>(value.get()), path) && !path.empty())
            return path;
    }
    return kDefaultBluetoothBackend;
}

std::optional<std::string> DeviceIDModel(const std::string& text)
{
    const std::size_t start = text.find("MDL:");
    if (start == std::string::npos)
        return std::nullopt;
    const std::size_t end = text.find(';', start + 4);
    if (end == std::string::npos)
        return std::nullopt;
    return text.substr(start + 4, end - start - 4);
}

std::optional<std::string> BluetoothModel(const BluetoothRun& run, const std::string& deviceAddress)
{
    if (run.program.empty() || access(run.program.c_str(), X_OK) != 0)
        return std::nullopt;
    Pipe out, err;
    if (pipe2(out.fd, O_CLOEXEC) != 0 || pipe2(err.fd, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The backend gets a process group of its own, so that a time-out ends
    // whatever it started as well.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::string program = run.program, flag = "-idof", address = deviceAddress;
    char* argv[] = {program.data(), flag.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(std::exchange(out.fd[1], -1));
    close(std::exchange(err.fd[1], -1));
    if (spawned != 0)
        return std::nullopt;

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + run.timeout;
    bool outOpen = true, errOpen = true, timedOut = false;
    char buffer[4096];
    while (outOpen || errOpen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2] = {{outOpen ? out.fd[0] : -1, POLLIN, 0}, {errOpen ? err.fd[0] : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            if (i == 0 && output.size() < kMaxBackendOutput)
                output.append(buffer,
                              std::min<std::size_t>(static_cast<std::size_t>(n), kMaxBackendOutput - output.size()));
        }
    }
    // Both pipes closed: the program still has until the deadline to end.
    int status = 0;
    bool ended = false;
    while (!timedOut && !outOpen && !errOpen) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            timedOut = true;
        else
            usleep(5000);
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (timedOut || outOpen || errOpen)
            return std::nullopt;
    }
    for (char c : output) {
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    }
    return DeviceIDModel(output);
}

}  // namespace selector
