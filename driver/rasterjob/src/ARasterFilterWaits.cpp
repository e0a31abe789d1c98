// What the raster filter job waits for (a ready printer, a printer that is
// no longer busy, raster from the pre-filters, the printer's last reports),
// the keep-alive command it sends while it waits, and the status it reports
// to CUPS meanwhile.
#include <rasterjob/ARasterFilter.h>

#include "RasterFilterSteps.h"

#include <frontend/ACUPSEnvironment.h>
#include <frontend/ACUPSLogStream.h>
#include <io/IIOConnection.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusNotification.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IStatusInterpreter.h>
#include <render/ACommandSectionList.h>
#include <render/ACommandSender.h>
#include <status/IIPPReason.h>

#include <trvutils/AQVException.h>

#include <cerrno>
#include <sys/select.h>
#include <thread>

namespace rasterfilter {

// Each limit starts at the class's constant. They are atomic, so one can be replaced while another
// thread waits on it.
std::atomic<int> readyWaitSeconds{ARasterFilter::kReadyWaitSeconds};
std::atomic<int> endOfJobWaitSeconds{ARasterFilter::kEndOfJobWaitSeconds};
std::atomic<int> keepAliveSeconds{ARasterFilter::kKeepAliveSeconds};

// The steady clock keeps a deadline where it is when the system time is changed during a wait.
std::chrono::steady_clock::time_point SecondsFromNow(std::atomic<int> const& seconds)
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds.load());
}

}  // namespace rasterfilter

using namespace rasterfilter;

// The limits are globals, so they hold for the whole process and not for one job. A wait that has
// already computed its deadline keeps it; only the next computation sees the new value.
void ARasterFilter::SetWaitLimits(WaitLimits const& limits)
{
    readyWaitSeconds = limits.readySeconds;
    endOfJobWaitSeconds = limits.endOfJobSeconds;
    keepAliveSeconds = limits.keepAliveSeconds;
}

// Asks the interpreter about once a millisecond until the printer is ready, the job is stopping or
// the deadline has passed. Running out of time is no failure: the job simply goes on, as it does
// when the status query throws. The deadline is taken after UpdateStatus, so a slow first query
// does not use up the wait.
void ARasterFilter::WaitReadyForBeginJob()
{
    try {
        interpreter_->UpdateStatus();
        auto const deadline = SecondsFromNow(readyWaitSeconds);
        while (!IsStopping(false) && !interpreter_->IsPrinterReadyForJob()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ACUPSLogStream(lkDebug) << "The printer is not ready after " << readyWaitSeconds.load()
                                        << " s; going on" << std::endl;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (...) {
    }
}

// Neither loop has a deadline, since a person may have to act at the printer; only a cleared
// error, a stop or an exception ends the wait. Without a reporter there is no last status to
// follow, so nothing is waited for.
void ARasterFilter::WaitWhilePrinterBusy()
{
    if (!reporter_)
        return;
    try {
        // A recoverable error is reported first, then waited out (the user
        // mends it, or cancels the job).
        interpreter_->UpdateStatus();
        while (interpreter_->IsRecoverableErrorPending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Once the reporter holds an error code, its own status decides, and the loop below
            // takes over from the interpreter's pending flag.
            if (IsStopping(false) || reporter_->GetLastStatusInfo().GetErrorCode() != 0)
                break;
        }
        APrinterStatusInfo last = reporter_->GetLastStatusInfo();
        // Only event type 4 is waited out. Type 5, which IsStopping treats as fatal, falls through
        // at once.
        while (!IsStopping(false) && last.GetErrorCode() != 0 && last.GetEventType() == 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            last = reporter_->GetLastStatusInfo();
        }
    } catch (...) {
    }
}

// Returns when the pipe has data, when its writing end is closed (select counts end of file as
// readable), when select fails or when the job is stopping. It reads nothing and does not tell the
// caller which of these happened.
void ARasterFilter::WaitForRasterInput()
{
    // Polled each second for a cancel; the printer gets a keep-alive command
    // each time the pre-filters keep it waiting for the keep-alive interval.
    auto keepAlive = SecondsFromNow(keepAliveSeconds);
    while (!IsStopping(false)) {
        // select overwrites the set, and on Linux the timeout too, so both are built anew for each
        // round.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(stdIn_, &readable);
        timeval timeout{1, 0};
        int const n = ::select(stdIn_ + 1, &readable, nullptr, nullptr, &timeout);
        // Zero is the one-second timeout. EINTR means that a signal arrived, perhaps the cancel
        // itself, so the loop goes round to look at the stop level again.
        if (n != 0 && !(n < 0 && errno == EINTR))
            break;
        // The clock is looked at only between selects: with an interval of 60 s the command goes
        // out after 60 to 61 s. The next interval starts once the sending is over.
        if (std::chrono::steady_clock::now() >= keepAlive) {
            SendKeepAlive();
            keepAlive = SecondsFromNow(keepAliveSeconds);
        }
    }
}

void ARasterFilter::SendKeepAlive()
{
    try {
        trvutils::ABuffer const command = information_->GetPDLCommand(information_->GetKeepAliveCommandName());
        if (command.size() == 0 || connection_ == nullptr)
            return;
        // The keep-alive may come before anything else has needed a sender. The one made here
        // stays in sender_, so Cancel reaches it and FinishDeviceJob flushes and stops it before
        // closing the connection.
        if (!sender_)
            sender_ =
                std::make_unique<ACommandSender>(connection_->GetIOInterface(), notification_.get(), reporter_.get());
        ACommandSectionList list;
        list.Append(command);
        sender_->Send(list);
        sender_->Flush(true);
        ACUPSLogStream(lkDebug) << "Sent the keep-alive command" << std::endl;
    } catch (trvutils::AQVNotFoundException const&) {
        ACUPSLogStream(lkDebug) << "No keep-alive command for the model" << std::endl;
    } catch (std::exception const& error) {
        ACUPSLogStream(lkDebug) << "Keep-alive command not sent: " << error.what() << std::endl;
    }
}

// FinishDeviceJob calls this after the sender has stopped and before the connection closes, so
// that the last reports can still come in.
void ARasterFilter::WaitWhileReporting()
{
    try {
        interpreter_->UpdateStatus();
        // A busy printer (a recoverable error pending) keeps the job, and
        // its status reports, going up to the end-of-job limit; reporting
        // alone up to 30 s.
        auto const deadline = SecondsFromNow(endOfJobWaitSeconds);
        int count = 30;
        bool goOn = interpreter_->ShouldContinueReportStatus();
        bool busy = interpreter_->IsRecoverableErrorPending();
        while (!IsStopping(false) && count > 0) {
            // Each busy round sets the count back to 30, so the 30 s of reporting run from the
            // last busy round. Five busy rounds followed by reporting alone last about 35 s,
            // unless the end-of-job limit comes first. When the printer is neither busy nor
            // reporting, the wait ends at once.
            if (busy)
                count = 30;
            else if (goOn)
                --count;
            else
                break;
            if (std::chrono::steady_clock::now() >= deadline) {
                ACUPSLogStream(lkDebug) << "The printer kept the job waiting for " << endOfJobWaitSeconds.load()
                                        << " s; going on" << std::endl;
                break;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
            goOn = interpreter_->ShouldContinueReportStatus();
            busy = interpreter_->IsRecoverableErrorPending();
        }
    } catch (...) {
    }
}

void ARasterFilter::ReportSupplyLevels()
{
    try {
        if (notification_ && ACUPSEnvironment::Instance().GetCUPSVersion() >= 0x120)
            notification_->WriteRawText(interpreter_->GetReportLevels());
    } catch (...) {
    }
}

// Either list of reasons goes to ClearReasons; `all` only chooses which one.
void ARasterFilter::ReportIPPReasons(bool all)
{
    if (!notification_ || information_ == nullptr)
        return;
    ReasonList reasons;
    try {
        if (all)
            information_->GetAllStatusReasons(reasons);
        else
            information_->GetReportableStatusReasons(reasons);
        notification_->ClearReasons(reasons);
    } catch (...) {
    }
    // The list holds references that must be given back here. This stands outside the try block so
    // that reasons added before an exception are released too.
    for (IIPPReason* reason : reasons) {
        if (reason != nullptr)
            reason->Release();
    }
}
