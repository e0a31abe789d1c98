/*
 * Tracks a child process from ready through starting, running and terminating to finished.
 * ChangeState() is the one place that moves the state, and its transitions block relayed signals
 * during the start and keep the process in a registry searched by process id. Exit status can be
 * collected by a waiting thread or by the signal path, so exitLock_ and a counter decide whose
 * result is stored. The registry lock is recursive and also covers state changes; exitLock_ is
 * separate and not recursive.
 */
#include <frontend/AProcess.h>

#include <frontend/SignalRelay.h>
#include <frontend/SystemProcess.h>

#include <trvutils/AQVException.h>

#include "ProcessRegistry.h"

#include <algorithm>
#include <vector>

#include <sys/wait.h>

using trvutils::AQVException;
using trvutils::AQVInternalException;
using trvutils::AQVNotReadyException;

namespace {

std::vector<AProcess*>& Registry()
{
    static std::vector<AProcess*> registry;
    return registry;
}

}  // namespace

void AddToProcessRegistry(AProcess* process)
{
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    Registry().push_back(process);
}

// A process that is not listed is ignored, which lets the destructor and a start that never
// reached running call this freely.
void RemoveFromProcessRegistry(AProcess* process)
{
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    auto& registry = Registry();
    auto found = std::find(registry.begin(), registry.end(), process);
    if (found != registry.end())
        registry.erase(found);
}

// The lock is released on return. A caller that needs the process to stay registered while using
// the pointer must hold the registry lock itself.
AProcess* FindRegisteredProcess(int pid)
{
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    for (AProcess* process : Registry()) {
        if (process->HasPID(pid))
            return process;
    }
    return nullptr;
}

// Allocates ahead, so that registering up to this many processes needs no further allocation.
void ReserveProcessRegistry(std::size_t count)
{
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    Registry().reserve(count);
}

AProcess::AProcess() = default;

AProcess::~AProcess()
{
    // The blocking level taken on entering pstaStarting ends with it.
    if (state_.load() == pstaStarting)
        OnStarted();
    RemoveFromProcessRegistry(this);
}

void AProcess::ChangeState(int target)
{
    // Declared before the lock, so on leaving, the lock is released first and signals are
    // unblocked after it.
    ARelayedSignalsBlock block;
    // One lock with the relay: a signal is never delivered half-way through
    // a transition.
    std::lock_guard<std::recursive_mutex> hold(GetProcessRegistryLock());
    int const from = state_.load();
    if (from == pstaFinished) {
        if (target == pstaFinished)
            return;
        throw AQVInternalException("pstaFinished -> <any>: transition not allowed");
    }
    if (from == target)
        return;
    // Indexed by current state, then target; null means allowed. Moving backwards is refused,
    // moving forward may skip states. The range check on target must stay ahead of the lookup.
    static char const* const kRefusals[5][5] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr},
        {"pstaStarting->pstaReady: transition not allowed", nullptr, nullptr, nullptr, nullptr},
        {"pstaRunning->pstaReady: transition not allowed", "pstaRunning->pstaStarting: transition not allowed", nullptr,
         nullptr, nullptr},
        {"pstaTerminating->pstaReady: transition not allowed", "pstaTerminating->pstaStarting: transition not allowed",
         "pstaTerminating->pstaRunning: transition not allowed", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    if (target < pstaReady || target > pstaFinished)
        throw AQVInternalException("unknown process state");
    if (char const* refusal = kRefusals[from][target])
        throw AQVInternalException(refusal);

    if (from == pstaReady && target == pstaStarting)
        OnStarting();
    // Registration precedes OnStarted(), so a signal held back during the start finds the process
    // listed once it is delivered.
    if ((from == pstaReady || from == pstaStarting) && target == pstaRunning)
        Register();
    if (from == pstaStarting && target != pstaReady)
        OnStarted();
    if (target == pstaFinished && from != pstaReady)
        Unregister();
    // Stored after the hooks, so an exception from one of them leaves the old state in place.
    state_.store(target);
}

void AProcess::ConfirmState(int expected) const
{
    if (state_.load() != expected)
        throw AQVNotReadyException("State confirmatin failed");
}

int const& AProcess::GetExitReason()
{
    if (state_.load() != pstaFinished)
        throw AQVNotReadyException("GetExitReason called on not finished process.");
    UpdateExitReason();
    std::lock_guard<std::mutex> hold(exitLock_);
    return exitReason_;
}

rusage const& AProcess::GetResourceUsage()
{
    if (state_.load() != pstaFinished)
        throw AQVNotReadyException("GetResourceUsage called on not finished process.");
    std::lock_guard<std::mutex> hold(exitLock_);
    return usage_;
}

void AProcess::Start(int in, int out, int err)
{
    ChangeState(pstaStarting);
    stdIn_ = in;
    stdOut_ = out;
    stdErr_ = err;
    try {
        // Running is entered first, so the process is already registered when Launch() does its
        // work.
        ChangeState(pstaRunning);
        Launch();
    } catch (AQVException const& error) {
        // A failed launch ends as finished with exit reason 1, which lets GetExitReason() answer.
        // The exception passed on is a plain AQVException, so callers cannot catch it by a derived
        // type.
        ChangeState(pstaFinished);
        SetExitReason(1);
        throw AQVException(error);
    }
}

void AProcess::Wait()
{
    WaitForExit();
    ChangeState(pstaFinished);
}

// Sends the signal without waiting for the exit; Wait() does that. It may be repeated while
// terminating, but throws once the process has finished.
void AProcess::Terminate(int signal)
{
    ChangeState(pstaTerminating);
    SendSignal(signal);
}

bool AProcess::HasPID(int pid)
{
    return GetPID() == pid;
}

void AProcess::OnSignal(int signal)
{
    ChangeState(pstaFinished);
    OnExit(signal);
}

void AProcess::Launch()
{
    ChangeState(pstaRunning);
}

void AProcess::WaitForExit()
{
    Collect(0);
}

void AProcess::SendSignal(int signal)
{
    System::Process::Signal(GetPID(), signal);
}

// Stores the value as a provisional reason, then tries without blocking to replace it with the
// real status. The inner scope ends before Collect() because that locks exitLock_ again.
void AProcess::OnExit(int value)
{
    {
        std::lock_guard<std::mutex> hold(exitLock_);
        if (collected_)
            return;  // a wait has already collected the real status
        exitReason_ = value;
    }
    Collect(WNOHANG);
}

// Several threads may wait for the same child, but the system gives its status to one of them. The
// others fail and wait here until the winner has stored it, or until no thread is still
// collecting.
void AProcess::Collect(int options)
{
    {
        std::lock_guard<std::mutex> hold(exitLock_);
        if (collected_)
            return;
        ++collecting_;
    }
    int reason = -1;
    rusage usage{};
    bool none = false;
    try {
        // Called without exitLock_, since options of 0 can block until the child exits and the
        // signal path needs the lock meanwhile.
        System::Process::Collect(GetPID(), options, &reason, &usage);
    } catch (std::exception const&) {
        none = true;
    }
    std::unique_lock<std::mutex> hold(exitLock_);
    --collecting_;
    if (!none) {
        StoreCollected(reason, usage);
    } else {
        // No such child: another thread of this process (the relay's, or a
        // wait) has taken its status and stores it; only once it has is the
        // exit reason the child's.
        exitCollected_.wait(hold, [this] { return collected_ || collecting_ == 0; });
    }
    // Also needed when nothing was stored: the decrement may have brought collecting_ to 0, which
    // releases the waiting threads.
    exitCollected_.notify_all();
}

void AProcess::OnStarting()
{
    BlockRelayedSignals();
}

void AProcess::OnStarted()
{
    UnblockRelayedSignals(false);
}

void AProcess::Register()
{
    AddToProcessRegistry(this);
}

void AProcess::Unregister()
{
    RemoveFromProcessRegistry(this);
}

// The caller must hold exitLock_. The first real status wins, and later ones are ignored.
void AProcess::StoreCollected(int reason, rusage const& usage)
{
    if (collected_)
        return;
    usage_ = usage;
    if (reason != -1) {  // never a wait status: nothing was collected
        exitReason_ = reason;
        collected_ = true;
        exitCollected_.notify_all();
    }
}

// Does not mark the status as collected, so a later successful collection still replaces this
// value.
void AProcess::SetExitReason(int reason)
{
    std::lock_guard<std::mutex> hold(exitLock_);
    exitReason_ = reason;
}
