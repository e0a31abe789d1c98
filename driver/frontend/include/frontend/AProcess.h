// AProcess: the base of everything that runs like a process (filter
// programs, the filter chain, the in-process filter job): a state machine,
// the three descriptors for the child, its wait status and resource usage,
// and membership of the registry through which relayed signals reach it.
#ifndef FRONTEND_APROCESS_H
#define FRONTEND_APROCESS_H

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/resource.h>

enum EProcessState {
    pstaReady = 0,
    pstaStarting = 1,
    pstaRunning = 2,
    pstaTerminating = 3,
    pstaFinished = 4,
};

class AProcess {
public:
    AProcess();
    virtual ~AProcess();

    AProcess(AProcess const&) = delete;
    AProcess& operator=(AProcess const&) = delete;

    // Starts the process on the three descriptors; a launch failure leaves
    // it finished with exit reason 1 and rethrows the error.
    virtual void Start(int in, int out, int err);
    virtual void Wait();
    virtual void Terminate(int signal);
    virtual bool HasPID(int pid);
    virtual void OnSignal(int signal);
    virtual int GetPID() = 0;

    // One transition; AQVInternalException with the refusal's text.
    void ChangeState(int target);
    int GetState() const { return state_.load(); }
    // AQVNotReadyException "State confirmatin failed" unless in `expected`.
    void ConfirmState(int expected) const;
    // Only when finished; AQVNotReadyException otherwise.
    int const& GetExitReason();
    rusage const& GetResourceUsage();

protected:
    virtual void Launch();
    virtual void WaitForExit();
    virtual void SendSignal(int signal);
    virtual void OnExit(int value);
    virtual void UpdateExitReason() {}
    virtual void OnStarting();
    virtual void OnStarted();
    virtual void Register();
    virtual void Unregister();

    void SetExitReason(int reason);

    int stdIn_ = 0;
    int stdOut_ = 1;
    int stdErr_ = 2;

private:
    // Collects the child's wait status (wait4's `options`) and stores it.
    // The relay's thread and a wait may both try: the one that finds the
    // status taken waits until the other has stored it.
    void Collect(int options);
    // Stores a collected usage and wait status (-1: none collected), the
    // exit lock held; the first collected status stays.
    void StoreCollected(int reason, rusage const& usage);

    std::atomic<int> state_{pstaReady};
    std::mutex exitLock_;
    std::condition_variable exitCollected_;
    bool collected_ = false;
    // The threads inside Collect's wait for the status.
    int collecting_ = 0;
    int exitReason_ = 0;
    rusage usage_{};
};

#endif
