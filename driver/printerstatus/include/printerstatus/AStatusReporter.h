// AStatusReporterImpl runs the thread "StatusReporter" for the whole job:
// every two seconds it lets the status interpreter update the status and
// produce the current event, decides whether the event must be reported,
// hands it to the status notification, blocks after a fatal event until
// the job releases it, and lends the command sender an output lock.
// AStatusReporter is the job's owning front over it.
//
// Stopping is cooperative: destruction sets the stop flag, wakes every
// condition the thread or a sender may wait on, cancels the thread through
// the foundation's cancel (which wakes its sleeps and waits) and joins it.
// A thread inside the interpreter's update is joined when the update
// returns.
#ifndef STATUS_ASTATUSREPORTER_H
#define STATUS_ASTATUSREPORTER_H

#include <printerstatus/IJobCancellingController.h>
#include <printerstatus/IStatusClock.h>
#include <printerstatus/IStatusInterpreter.h>
#include <printerstatus/IStatusNotification.h>
#include <printerstatus/IStatusReporter.h>

#include <trvutils/ACondition.h>
#include <trvutils/AMutex.h>
#include <trvutils/AThread.h>

#include <atomic>
#include <memory>

class AStatusReporterImpl : public IStatusReporter {
public:
    // None of the arguments is owned; the clock defaults to the system's.
    AStatusReporterImpl(IJobCancellingController* controller, IStatusInterpreter* interpreter,
                        IStatusNotification* notification, IStatusClock* clock = nullptr);
    ~AStatusReporterImpl() override;
    AStatusReporterImpl(AStatusReporterImpl const&) = delete;
    AStatusReporterImpl& operator=(AStatusReporterImpl const&) = delete;

    // The sleep after each poll: `count` steps of `microseconds` (10 of
    // 200000 unless set); set before Start.
    void SetPollInterval(int count, std::uint64_t microseconds);
    void Start() override;
    void ReleaseBlockedReport() override;
    bool LockOutput() override;
    void UnlockOutput() override;
    bool IsOutputLocked() override { return outputLocked_; }
    APrinterStatusInfo GetLastStatusInfo() override;
    // How many senders are inside LockOutput; a stopping reporter waits
    // until none is.
    int SendersInLockOutput() const { return lockers_; }

    // The thread's name.
    static char const* const kThreadName;

private:
    void PollLoop();
    void Report(APrinterStatusInfo const& event);
    void Stop();

    IJobCancellingController* controller_;
    IStatusInterpreter* interpreter_;
    IStatusNotification* notification_;
    IStatusClock* clock_;

    std::atomic<bool> stop_{false};
    std::atomic<bool> ranOnce_{false};
    std::atomic<bool> outputLocked_{false};
    std::atomic<int> lockers_{0};      // senders inside LockOutput
    std::int64_t repeatDeadline_ = 0;  // the reporter thread's own
    int pollCount_ = 10;
    std::uint64_t pollStep_ = 200000;

    trvutils::AMutex lastEventMutex_;
    APrinterStatusInfo lastEvent_;
    trvutils::AMutex pollMutex_;
    trvutils::AMutex outputMutex_;
    trvutils::ACondition outputCondition_;
    trvutils::AMutex fatalMutex_;
    trvutils::ACondition releaseCondition_;
    bool released_ = false;    // under the fatal mutex
    bool destroying_ = false;  // under the fatal mutex

    std::unique_ptr<trvutils::AThread> thread_;
};

class AStatusReporter : public IStatusReporter {
public:
    // Takes the implementation over.
    explicit AStatusReporter(AStatusReporterImpl* impl) : impl_(impl) {}
    ~AStatusReporter() override = default;

    void Start() override { impl_->Start(); }
    void ReleaseBlockedReport() override { impl_->ReleaseBlockedReport(); }
    bool LockOutput() override { return impl_->LockOutput(); }
    void UnlockOutput() override { impl_->UnlockOutput(); }
    bool IsOutputLocked() override { return impl_->IsOutputLocked(); }
    APrinterStatusInfo GetLastStatusInfo() override { return impl_->GetLastStatusInfo(); }

private:
    std::unique_ptr<AStatusReporterImpl> impl_;
};

#endif
