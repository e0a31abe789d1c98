#include <frontend/SignalRelay.h>

#include "ProcessRegistry.h"

#include <frontend/ACUPSLogStream.h>
#include <frontend/AProcess.h>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRelayed[] = {SIGTERM, SIGCHLD, SIGUSR1};

int relayRead = -1;
int relayWrite = -1;
std::thread* relayThread = nullptr;  // never destroyed at exit: a running relay must not end the process

thread_local std::int64_t blockDepth = 0;
thread_local sigset_t savedMask;
thread_local bool savedMaskValid = false;

void WriteRecord(int pid, int signal)
{
    int saved = errno;
    SignalRelayRecord record = {1, pid, signal};
    if (relayWrite >= 0)
        (void)!::write(relayWrite, &record, sizeof record);
    errno = saved;
}

void OnChildSignal(int signal, siginfo_t* info, void*)
{
    WriteRecord(info != nullptr ? info->si_pid : 0, signal);
}

void OnOwnSignal(int signal, siginfo_t*, void*)
{
    WriteRecord(static_cast<int>(::getpid()), signal);
}

void OnAlarm(int)
{
    ::_exit(0);
}

bool ReadRecord(SignalRelayRecord& record)
{
    auto* bytes = reinterpret_cast<char*>(&record);
    std::size_t have = 0;
    while (have < sizeof record) {
        ssize_t got = ::read(relayRead, bytes + have, sizeof record - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;  // end of file or a broken pipe ends the relay
        have += static_cast<std::size_t>(got);
    }
    return true;
}

void SignalRelayThread()
{
    SignalRelayRecord record;
    while (ReadRecord(record) && record.tag == 1) {
        ACUPSLogStream log(lkDebug, 2, false);
        log << "Inercepted signal " << record.signal << " for PID " << record.pid << std::endl;
        std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
        int saved = errno;
        try {
            if (AProcess* process = FindRegisteredProcess(record.pid))
                process->OnSignal(record.signal);
        } catch (...) {
        }
        errno = saved;
    }
}

void Install(int signal, void (*handler)(int, siginfo_t*, void*), std::initializer_list<int> blocked)
{
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    for (int b : blocked)
        sigaddset(&action.sa_mask, b);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

std::recursive_mutex& GetProcessRegistryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void BlockRelayedSignals()
{
    if (blockDepth++ != 0)
        return;
    sigset_t block;
    sigemptyset(&block);
    for (int s : kRelayed)
        sigaddset(&block, s);
    ::pthread_sigmask(SIG_BLOCK, &block, &savedMask);
    savedMaskValid = true;
}

void UnblockRelayedSignals(bool force)
{
    if (!force) {
        if (blockDepth > 0)
            --blockDepth;
        if (blockDepth > 0)
            return;
    }
    if (savedMaskValid)
        ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
}

void UnblockHeldSignals(std::vector<int> const& signals)
{
    sigset_t held;
    sigemptyset(&held);
    for (int s : signals) {
        sigaddset(&held, s);
        if (savedMaskValid)
            sigdelset(&savedMask, s);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

sigset_t GetUnblockedSignalMask()
{
    sigset_t mask;
    if (blockDepth > 0 && savedMaskValid)
        return savedMask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

namespace {

void StartRelay(bool alarmHandler)
{
    BlockRelayedSignals();
    if (relayWrite < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            relayRead = ends[0];
            relayWrite = ends[1];
            // Made while the relayed signals are blocked: the thread keeps
            // them blocked for its whole life.
            relayThread = new std::thread(SignalRelayThread);
            ReserveProcessRegistry(10);
            Install(SIGCHLD, OnChildSignal, {SIGTERM, SIGUSR1});
            Install(SIGTERM, OnOwnSignal, {SIGCHLD, SIGUSR1});
            Install(SIGUSR1, OnOwnSignal, {SIGTERM, SIGCHLD});
            if (alarmHandler) {
                struct sigaction alarm {};
                alarm.sa_handler = OnAlarm;
                sigemptyset(&alarm.sa_mask);
                ::sigaction(SIGALRM, &alarm, nullptr);
            }
        }
    }
    UnblockRelayedSignals(false);
}

}  // namespace

void InstallSignalRelay()
{
    StartRelay(true);
}

void StartSignalRelay()
{
    StartRelay(false);
}

void StopSignalRelay(bool full)
{
    UninstallSignalRelay(full);
}

void UninstallSignalRelay(bool full)
{
    BlockRelayedSignals();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int s : {SIGCHLD, SIGUSR1, SIGTERM})
        ::sigaction(s, &standard, nullptr);
    if (full && relayWrite >= 0) {
        ::close(relayWrite);
        relayWrite = -1;
        if (relayThread != nullptr) {
            relayThread->join();
            delete relayThread;
            relayThread = nullptr;
        }
        ::close(relayRead);
        relayRead = -1;
    }
    UnblockRelayedSignals(false);
}

namespace {

void PrintTimeValue(std::ostream& stream, timeval const& value)
{
    stream << value.tv_sec << "\" " << value.tv_usec << "'";
}

}  // namespace

void PrintResourceUsage(std::ostream& stream, rusage const& usage)
{
    stream << "  user   time    used: ";
    PrintTimeValue(stream, usage.ru_utime);
    stream << std::endl;
    stream << "  system time    used: ";
    PrintTimeValue(stream, usage.ru_stime);
    stream << std::endl;
    struct Counter {
        char const* label;
        long value;
    } const counters[] = {
        {"  max  resident  size: ", usage.ru_maxrss},  {"  shared memory  size: ", usage.ru_ixrss},
        {"  unshared data  size: ", usage.ru_idrss},   {"  unshared stack size: ", usage.ru_isrss},
        {"  page     reclaims  : ", usage.ru_minflt},  {"  page     faults    : ", usage.ru_majflt},
        {"  swaps              : ", usage.ru_nswap},   {"  block inputs  count: ", usage.ru_inblock},
        {"  block outputs count: ", usage.ru_oublock}, {"  messages       sent: ", usage.ru_msgsnd},
        {"  messages\treceived: ", usage.ru_msgrcv},   {"  signals    received: ", usage.ru_nsignals},
        {"  voluntary  switches: ", usage.ru_nvcsw},   {"  preempted  switches: ", usage.ru_nivcsw},
    };
    for (Counter const& counter : counters)
        stream << counter.label << counter.value << std::endl;
}
