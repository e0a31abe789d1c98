// The signal relay: the handlers of SIGCHLD, SIGTERM and SIGUSR1 only write
// a 12-byte record into a pipe; a relay thread reads the records and calls
// OnSignal of the registered process that the record names. SIGALRM ends
// the process with status 0.
#ifndef FRONTEND_SIGNALRELAY_H
#define FRONTEND_SIGNALRELAY_H

#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

// The pid a filter holds before its child is started; never signalled.
constexpr int kNoProcessID = 1;
constexpr int kStdInDescriptor = 0;
constexpr int kStdOutDescriptor = 1;
constexpr int kStdErrDescriptor = 2;

struct SignalRelayRecord {
    std::int32_t tag;  // always 1
    std::int32_t pid;
    std::int32_t signal;
};
static_assert(sizeof(SignalRelayRecord) == 12);

void InstallSignalRelay();
// Puts the relayed signals back to their default action; `full` also ends
// the relay thread and closes the pipe.
void UninstallSignalRelay(bool full);
// The relay as the older driver's entry runs it: no SIGALRM handler.
void StartSignalRelay();
void StopSignalRelay(bool full);

// A nesting guard per thread: the first level blocks SIGTERM, SIGCHLD and
// SIGUSR1 for the calling thread and saves its mask; the last level (or
// `force`) puts the saved mask back.
void BlockRelayedSignals();
void UnblockRelayedSignals(bool force);
// Holds one blocking level for a scope.
class ARelayedSignalsBlock {
public:
    ARelayedSignalsBlock() { BlockRelayedSignals(); }
    ~ARelayedSignalsBlock() { UnblockRelayedSignals(false); }
    ARelayedSignalsBlock(ARelayedSignalsBlock const&) = delete;
    ARelayedSignalsBlock& operator=(ARelayedSignalsBlock const&) = delete;
};

// The calling thread's mask as it was before its first blocking level.
sigset_t GetUnblockedSignalMask();
// Unblocks for the calling thread the signals the program that ran before
// this one in the process kept blocked (one that came meanwhile is
// delivered now), also in the mask its blocking levels put back.
void UnblockHeldSignals(std::vector<int> const& signals);

// The lock of the process registry; held while a signal is delivered and
// while a child is started and its pid stored.
std::recursive_mutex& GetProcessRegistryLock();

// 16 lines, each ended with std::endl.
void PrintResourceUsage(std::ostream& stream, rusage const& usage);

#endif
