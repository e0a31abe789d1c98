#include <printerstatus/AStatusReporter.h>

#include <printerinfo/StatusVocabulary.h>

#include <trvutils/AQVException.h>

#include <boost/bind/bind.hpp>

#include <pthread.h>

char const* const AStatusReporterImpl::kThreadName = "StatusReporter";

namespace {

constexpr std::int64_t kRepeatInterval = 1800000000;  // 30 minutes
constexpr std::uint64_t kSenderGrace = 500000;

bool Cancelled()
{
    return trvutils::AThread::IsCancelled();
}

}  // namespace

AStatusReporterImpl::AStatusReporterImpl(IJobCancellingController* controller, IStatusInterpreter* interpreter,
                                         IStatusNotification* notification, IStatusClock* clock)
    : controller_(controller),
      interpreter_(interpreter),
      notification_(notification),
      clock_(clock != nullptr ? clock : &IStatusClock::System())
{
}

AStatusReporterImpl::~AStatusReporterImpl()
{
    Stop();
}

void AStatusReporterImpl::SetPollInterval(int count, std::uint64_t microseconds)
{
    pollCount_ = count;
    pollStep_ = microseconds;
}

void AStatusReporterImpl::Start()
{
    if (thread_ != nullptr)
        return;  // it runs, or has run and stopped
    thread_ = std::make_unique<trvutils::AThread>(boost::bind(&AStatusReporterImpl::PollLoop, this));
    thread_->Start();
    while (!ranOnce_ && !stop_)
        trvutils::AThread::Sleep(10);
}

void AStatusReporterImpl::Stop()
{
    stop_ = true;
    if (thread_ == nullptr)
        return;
    thread_->Cancel();
    {
        trvutils::AMutex::ALock const lock(outputMutex_);
        outputCondition_.Broadcast();
    }
    {
        trvutils::AMutex::ALock const lock(fatalMutex_);
        destroying_ = true;
        releaseCondition_.Broadcast();
    }
    thread_->WaitForThreadToEnd();
    // A sender still inside LockOutput leaves it (refused) before the
    // reporter goes away.
    while (lockers_ > 0) {
        {
            trvutils::AMutex::ALock const lock(outputMutex_);
            outputCondition_.Broadcast();
        }
        trvutils::AThread::Sleep(100);
    }
}

void AStatusReporterImpl::ReleaseBlockedReport()
{
    trvutils::AMutex::ALock const lock(fatalMutex_);
    released_ = true;
    releaseCondition_.Signal();
}

bool AStatusReporterImpl::LockOutput()
{
    // Counted in before the stop flag is read: a reporter that stops after
    // this sender came in waits until it has left.
    ++lockers_;
    if (stop_) {
        --lockers_;
        return false;
    }
    outputMutex_.Lock();
    // Held off while a recoverable error shows, until the reporter reports a
    // change or stops.
    while (GetLastStatusInfo().GetEventType() == kRecoverableEventType && !stop_ && !Cancelled())
        outputCondition_.Wait(outputMutex_);
    bool const locked = !stop_ && GetLastStatusInfo().GetEventType() != kFatalEventType;
    outputLocked_ = locked;
    if (!locked)
        outputMutex_.Unlock();
    --lockers_;  // last: a stopping reporter may go away once it reads 0
    return locked;
}

void AStatusReporterImpl::UnlockOutput()
{
    outputLocked_ = false;
    outputMutex_.Unlock();
}

APrinterStatusInfo AStatusReporterImpl::GetLastStatusInfo()
{
    trvutils::AMutex::ALock const lock(lastEventMutex_);
    return lastEvent_;
}

void AStatusReporterImpl::PollLoop()
{
    pthread_setname_np(pthread_self(), kThreadName);
    while (!stop_ && !Cancelled()) {
        try {
            interpreter_->UpdateStatus();
            if (stop_ || Cancelled())
                break;
            APrinterStatusInfo const event = interpreter_->GetStatusInfo();
            Report(event);
            if (event.GetErrorCode() == kCancelingError && controller_ != nullptr && !controller_->IsJobStopped()) {
                controller_->CancelJob();
                stop_ = true;
            }
        } catch (...) {
        }
        ranOnce_ = true;
        for (int i = 0; i < pollCount_ && !stop_ && !Cancelled(); ++i) {
            trvutils::AMutex::ALock const lock(pollMutex_);
            clock_->Sleep(pollStep_);
        }
    }
    ranOnce_ = true;
}

void AStatusReporterImpl::Report(APrinterStatusInfo const& event)
{
    APrinterStatusInfo const last = GetLastStatusInfo();
    std::int64_t const now = clock_->NowMicroseconds();
    int const type = event.GetEventType();
    if (event == last && !event.IsNormalOrWarning() && type != 2 && !(repeatDeadline_ != 0 && now >= repeatDeadline_))
        return;
    repeatDeadline_ = now + kRepeatInterval;

    bool transition = false;
    if (!last.IsNormalOrWarning()) {
        if (event.IsNormalOrWarning()) {
            if (last.GetEventType() != kRecoverableEventType)
                return;  // what followed an informational event stays unreported
            transition = true;
        } else if (type == kFatalEventType) {
            transition = true;
        }
    }

    try {
        bool const fatal = type == kFatalEventType;
        if (fatal) {
            // Refuse the sender from now on, wake one that waits, and block
            // until the job releases the report or the reporter stops.
            trvutils::AMutex::ALock const fatalLock(fatalMutex_);
            stop_ = true;
            if (controller_ != nullptr)
                controller_->StopJobOnPrinterError();
            {
                trvutils::AMutex::ALock const outputLock(outputMutex_);
                outputCondition_.Broadcast();
            }
            while (!released_ && !destroying_ && !Cancelled())
                releaseCondition_.Wait(fatalMutex_);
        }

        // Every report is written under the output lock (also a normal one),
        // so status lines never interleave with the sender's page and
        // progress lines; the lock is not held while blocked above.
        bool const senderHeld = outputLocked_;
        trvutils::AMutex::ALock const outputLock(outputMutex_);
        if (senderHeld && !transition && !fatal && !event.IsNormalOrWarning())
            clock_->Sleep(kSenderGrace);
        if (!last.IsNormalOrWarning() && event.IsNormalOrWarning())
            notification_->ReportRecovered(last.GetErrorCode());
        else
            notification_->ReportEvent(event);
        {
            trvutils::AMutex::ALock const lastLock(lastEventMutex_);
            lastEvent_ = event;
        }
        if (transition)
            outputCondition_.Broadcast();
    } catch (...) {
    }
}
