/*
 * Carries what status interpreters share: choosing between an internal error and the printer's own
 * status, and turning state codes or names into events. GetStatusInfo lets an internal error, such
 * as one left by a failed UpdateStatus, go before the derived class's check sequence. A cancelling
 * state given by code is first tested for being left over from an earlier job, using a time stamp
 * kept in the driver defaults. Init has to come before the event lookups.
 */
#include <printerstatus/AStatusInterpreterBase.h>

#include <printerstatus/IPrinterStatus.h>
#include <printerstatus/IStatusClock.h>

#include <printerdb/ADriverDefaults.h>
#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerinfo/StatusVocabulary.h>

#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

using trvutils::AQVString;

namespace {

constexpr int kBusyState = 1;
constexpr int kCancelingState = 5;
char const* const kCancelStampKey = "QVLastCanceledJobTimeStamp";

}  // namespace

void AStatusInterpreterBase::Init(IPrinterStatus* status, IPrinterInformation* printerInfo,
                                  IJobSettingsServer* jobSettings)
{
    status_ = status;
    printerInfo_ = printerInfo;
    jobSettings_.Reset(jobSettings, true);
}

AStatusInterpreterBase::~AStatusInterpreterBase() = default;

void AStatusInterpreterBase::SetClock(IStatusClock* clock)
{
    clock_ = clock;
}

void AStatusInterpreterBase::UpdateStatus()
{
    if (status_ == nullptr)
        return;
    try {
        status_->UpdateStatus();
    } catch (trvutils::AQVException const&) {
        SetInternalError(kCommunicationFailedError);
    }
}

APrinterStatusInfo AStatusInterpreterBase::GetStatusInfo()
{
    std::int32_t const code = GetInternalError();
    if (code != kNoQVInternalError) {
        // From system version 0x1060 on, the error for opening the connection gives the default
        // event instead of an error event; other codes are reported on any version.
        if (trvutils::GetSystemVersion() < 0x1060 || code != kOpeningPrinterConnectionInternalError)
            return GetInternalErrorInfo(code);
        return APrinterStatusInfo();
    }
    if (IsStatusValid())
        return RunCheckSequence();
    return APrinterStatusInfo();
}

bool AStatusInterpreterBase::IsRecoverableErrorPending()
{
    try {
        APrinterStatusInfo const event = GetStatusInfo();
        return event.GetErrorCode() != 0 && event.GetEventType() == kRecoverableEventType;
    } catch (...) {
        // A status that cannot be read counts as no error, so a failed read does not look like a
        // pending one.
        return false;
    }
}

void AStatusInterpreterBase::SetJobParameter(AQVString const&) {}

bool AStatusInterpreterBase::IsPrinterReadyForJob()
{
    return true;
}

bool AStatusInterpreterBase::ShouldContinueReportStatus()
{
    return false;
}

AQVString AStatusInterpreterBase::GetReportLevels()
{
    return AQVString();
}

bool AStatusInterpreterBase::IsStatusValid()
{
    return status_ != nullptr && status_->IsStatusValid();
}

APrinterStatusInfo AStatusInterpreterBase::GetInternalErrorInfo(std::int32_t code)
{
    return printerInfo_->GetInternalErrorEvent(code);
}

APrinterStatusInfo AStatusInterpreterBase::GetPrinterStateInfo(int state)
{
    return printerInfo_->GetPrinterStateEvent(MapPrinterState(state));
}

APrinterStatusInfo AStatusInterpreterBase::GetPrinterStateNameInfo(AQVString const& name)
{
    AQVString adjusted(name);
    AdjustStateName(adjusted);
    return printerInfo_->GetPrinterStateEventByName(adjusted);
}

void AStatusInterpreterBase::AdjustStateName(AQVString&) {}

int AStatusInterpreterBase::MapPrinterState(int state)
{
    if (state != kCancelingState)
        return state;
    double timeout = 0;
    // Without a time-out there is nothing to measure an earlier cancel against, so the state stays
    // cancelling.
    if (printerInfo_ == nullptr || !printerInfo_->GetJobCancelingTimeout(&timeout))
        return kCancelingState;
    return IsCancelOfEarlierJob() ? kBusyState : kCancelingState;
}

// Whether the cancelling state still belongs to a job cancelled less than
// the time-out ago; otherwise it is this job's, and its time is kept.
bool AStatusInterpreterBase::IsCancelOfEarlierJob()
{
    // Once the cancel has been taken as this job's, it stays so. Without this the time stamp
    // written below would look like a recent earlier cancel at the next poll.
    if (cancelSeen_)
        return false;
    IStatusClock* const clock = clock_ != nullptr ? clock_.load() : &IStatusClock::System();
    // The stamp is in seconds less the offset: 2500000 microseconds become 2.5 before the offset
    // is taken off.
    double const now = static_cast<double>(clock->NowMicroseconds()) / 1e6 - kAbsoluteTimeOffset;
    ADriverDefaults& defaults = ADriverDefaults::Instance();
    try {
        double stamp = 0;
        defaults.GetFloat(AQVString(kCancelStampKey), stamp);
        double timeout = 0;
        printerInfo_->GetJobCancelingTimeout(&timeout);
        double const elapsed = now - stamp;
        // With a time-out of 60 and a stamp of 1000, now at 1030 gives 30 elapsed and an earlier
        // job, so busy is shown; at 1070 the cancel is this job's. Zero or negative elapsed time,
        // as after the clock is set back, also counts as this job's.
        if (timeout > elapsed && elapsed > 0)
            return true;
    } catch (...) {
        defaults.SetFloat(AQVString(kCancelStampKey), now);
        return false;
    }
    defaults.SetFloat(AQVString(kCancelStampKey), now);
    cancelSeen_ = true;
    return false;
}
