#include <frontend/SystemProcess.h>

#include <frontend/SignalRelay.h>

#include <trvutils/AQVException.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using trvutils::AQVBadParameterException;
using trvutils::AQVException;
using trvutils::AQVInternalException;
using trvutils::AQVNotFoundException;
using trvutils::AQVNotReadyException;

namespace {

// A copy of a descriptor above 2 that the child does not inherit (the
// child's own 0-2 are made from it).
class HighCopy {
public:
    explicit HighCopy(int descriptor) : descriptor_(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3)) {}
    ~HighCopy()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    HighCopy(HighCopy const&) = delete;
    HighCopy& operator=(HighCopy const&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

[[noreturn]] void ThrowSpawnError(int error, char const* path)
{
    if (error == ENOMEM)
        throw AQVException(static_cast<trvutils::TamselError>(-108), "Not enough memory", 0, nullptr);
    std::string message =
        std::string("Unable to run \"") + (path != nullptr ? path : "") + "\": " + std::strerror(error);
    if (error == EAGAIN)
        throw AQVNotReadyException(message.c_str());
    throw AQVInternalException(message.c_str());
}

class SpawnSettings {
public:
    SpawnSettings()
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings()
    {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(SpawnSettings const&) = delete;
    SpawnSettings& operator=(SpawnSettings const&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

namespace System::Process {

pid_t Spawn(char const* path, char* const* argv, char* const* envp, int in, int out, int err)
{
    if (path == nullptr || argv == nullptr || envp == nullptr)
        throw AQVBadParameterException("'System::Process::Spawn()' - missing path, argv or envp");
    HighCopy childIn(in), childOut(out), childErr(err);
    if (childIn.Get() < 0 || childOut.Get() < 0 || childErr.Get() < 0)
        ThrowSpawnError(errno == EBADF ? EBADF : errno, path);

    SpawnSettings settings;
    int rc = ::posix_spawn_file_actions_adddup2(&settings.actions_, childIn.Get(), 0);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_adddup2(&settings.actions_, childOut.Get(), 1);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_adddup2(&settings.actions_, childErr.Get(), 2);
    if (rc == 0)
        rc = ::posix_spawn_file_actions_addclosefrom_np(&settings.actions_, 3);

    sigset_t defaults;
    sigemptyset(&defaults);
    for (int relayed : {SIGCHLD, SIGTERM, SIGUSR1, SIGALRM})
        sigaddset(&defaults, relayed);
    sigset_t mask = GetUnblockedSignalMask();
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(&settings.attributes_, &defaults);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(&settings.attributes_, &mask);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(&settings.attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (rc != 0)
        ThrowSpawnError(rc, path);

    pid_t pid = 0;
    rc = ::posix_spawn(&pid, path, &settings.actions_, &settings.attributes_, argv, envp);
    if (rc != 0)
        ThrowSpawnError(rc, path);
    return pid;
}

void Collect(pid_t pid, int options, int* reason, rusage* usage)
{
    if (pid == 0) {
        ::getrusage(RUSAGE_CHILDREN, usage);
        return;
    }
    if (pid == ::getpid()) {
        ::getrusage(RUSAGE_SELF, usage);
        return;
    }
    int status = 0;
    rusage collected{};
    pid_t rc;
    do {
        rc = ::wait4(pid, &status, options, &collected);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        if (errno == EFAULT)
            throw AQVBadParameterException(
                "'System::Process::Collect()' - params 'reason' or 'rusage' point to an illegal address");
        throw AQVNotFoundException("'System::Process::Collect()' - no existing unwaited-for child process");
    }
    if (rc == 0)
        return;  // still running
    if (reason != nullptr)
        *reason = status;
    if (usage != nullptr)
        *usage = collected;
}

void Signal(pid_t pid, int signal)
{
    if (pid == 1)
        return;
    // 0 and negative pids name process groups (-1 every process): never
    // a single child.
    if (pid <= 0)
        throw AQVBadParameterException("'System::Process::Signal()' - param 'who' is invalid");
    if (::kill(pid, signal) == 0)
        return;
    if (errno == EPERM)
        throw AQVException(trvutils::kTamselTimeoutError, "'System::Process::Signal()' - unable to send signal", 0,
                           nullptr);
    if (errno == EINVAL)
        throw AQVBadParameterException("'System::Process::Signal()' - param 'who' is invalid");
    throw AQVNotFoundException("'System::Process::Signal()' - no such process");
}

}  // namespace System::Process
