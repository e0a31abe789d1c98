// The end of the printer's job (the device closed, or aborted on a printer
// error), the clean-up of the pre-filters, the reporter and the temporary
// file, and the job's stopping: a cancel from CUPS, from the printer or on
// a printer error.
#include <rasterjob/ARasterFilter.h>

#include "RasterFilterSteps.h"

#include <rasterjob/AlarmCleanup.h>

#include <frontend/ACUPSLogStream.h>
#include <frontend/SignalRelay.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <printerdb/ADriverDefaults.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IStatusInterpreter.h>
#include <render/ACommandSender.h>
#include <render/IRenderer.h>

#include <cstdint>
#include <mutex>
#include <signal.h>
#include <unistd.h>

using rasterfilter::ReleaseRef;

void ARasterFilter::FinishDeviceJob()
{
    ReportIPPReasons(false);
    try {
        if (sender_) {
            if (IsPrinterInError()) {
                if (connection_ != nullptr && connection_->GetIOInterface() != nullptr)
                    connection_->GetIOInterface()->Abort();
                // Nothing more reaches the aborted interface, nor its status:
                // a sender thread that waits for a recoverable error to clear
                // before it reports its last page would wait for ever. Its
                // thread ends now; deleting the sender below waits for it.
                sender_->Kill();
            } else {
                sender_->Flush(true);
                sender_->Stop();
                WaitWhileReporting();
                connection_->Close();
            }
        } else if (connection_ != nullptr && !IsPrinterInError()) {
            connection_->Close();
        }
    } catch (std::exception const& error) {
        if (!IsStopping(false)) {
            ACUPSLogStream(lkError) << error.what() << std::endl;
            failed_ = true;
        }
    }
    sender_.reset();
    ReleaseRef(renderer_);
    monitor_.SetJobState(8);
}

void ARasterFilter::Cleanup()
{
    // A stopping job ends its pre-filters before it closes their pipe: one
    // still writing would otherwise fail on the closed pipe first and fail
    // the job, which only stopped. So does a job that failed before it read
    // their first page (they start before the device is opened): its own
    // error says why, not theirs.
    if ((IsStopping(false) || page_ == nullptr) && chain_) {
        try {
            chain_->Terminate(SIGTERM);
        } catch (...) {
        }
    }
    ::close(stdIn_);
    if (chain_) {
        try {
            chain_->Wait();
        } catch (...) {
        }
    }
    if (reporter_) {
        if (monitor_.GetStopLevel() == 2 && !cancelled_) {
            reporter_->ReleaseBlockedReport();
            monitor_.RaiseStopLevel(3);
            monitor_.TimedWaitForStopLevel(4, 10000000);
        }
        reporter_.reset();
    }
    ReleaseRef(connection_);
    if (teeFd_ >= 0)
        ::close(teeFd_);
    teeFd_ = -1;
    ReportIPPReasons(false);
    if (notification_)
        notification_->WithdrawRaisedReasons();
    ADriverDefaults::Instance().Commit();
    if (!tempPath_.IsEmpty()) {
        ::unlink(tempPath_.GetUTF8String());
        AlarmCleanup::SetTemporaryFile(nullptr);
    }
    monitor_.SetJobState(9);
}

// ---- cancellation

bool ARasterFilter::IsPrinterInError()
{
    if (interpreter_ == nullptr)
        return false;
    try {
        int const type = interpreter_->GetStatusInfo().GetEventType();
        return type == 4 || type == 5;
    } catch (...) {
        return false;
    }
}

void ARasterFilter::Cancel(int origin)
{
    // The registry's lock before the job's, as the signal relay takes them:
    // a cancel that stops the pre-filters changes their state under it.
    std::lock_guard<std::recursive_mutex> registry(GetProcessRegistryLock());
    std::lock_guard<std::recursive_mutex> hold(jobLock_);
    bool inError = true;
    int level = 2;
    if (origin != 2) {
        inError = IsPrinterInError();
        // A repeated cancel from CUPS writes nothing and keeps the alarm.
        if (origin == 0 && !cancelled_) {
            cancelled_ = true;
            if (notification_)
                notification_->ReportMessage(2, "Canceling job");
            int timeout = 10;
            try {
                if (information_ != nullptr && information_->GetCompleteCancelingSequenceTimeout() > 0)
                    timeout = information_->GetCompleteCancelingSequenceTimeout();
            } catch (...) {
            }
            ::alarm(static_cast<unsigned>(timeout));
        }
        level = inError ? 2 : (origin <= 1 ? 1 : 0);
    }
    if (!monitor_.RaiseStopLevel(level))
        return;
    int const state = monitor_.GetJobState();
    if (state == 2) {
        if (chain_) {
            try {
                chain_->Terminate(SIGTERM);
            } catch (...) {
            }
        }
    } else if (state >= 3 && state <= 5) {
        if (sender_)
            sender_->Cancel();
        if (connection_ != nullptr && connection_->GetIOInterface() != nullptr)
            connection_->GetIOInterface()->DeliverCancelSignal(inError);
        if (renderer_ != nullptr)
            renderer_->Cancel(inError);
    }
}

bool ARasterFilter::IsStopping(bool waitOnError)
{
    if (monitor_.GetStopLevel() == 0 && waitOnError && reporter_ && interpreter_ != nullptr) {
        bool fatal = false;
        try {
            fatal = interpreter_->GetStatusInfo().GetEventType() == 5;
        } catch (...) {
        }
        if (fatal) {
            reporter_->Start();
            monitor_.WaitForStopLevel(2);
        }
    }
    return monitor_.GetStopLevel() != 0;
}

bool ARasterFilter::StopFollowsSoon()
{
    // CUPS signals the filters one after another, at once: two seconds
    // cover a loaded machine.
    constexpr std::uint64_t kStopWaitMicroseconds = 2 * 1000 * 1000;
    monitor_.TimedWaitForStopLevel(1, kStopWaitMicroseconds);
    return IsStopping(false);
}

void ARasterFilter::OnSignal(int signal)
{
    if (signal != SIGTERM)
        return;
    if (monitor_.GetStopLevel() == 3) {
        monitor_.RaiseStopLevel(4);
        return;
    }
    Cancel(0);
}
