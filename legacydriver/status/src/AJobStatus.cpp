/*
 * Holds together the status objects of one print job: the printer status, the interpreter that
 * reads it, an adapter that shows the interpreter to the reporter, and the reporter thread itself.
 * Both constructors build the first three from a printer description. Opening the printer sets one
 * internal error code before the attempt and another after success, and the new connection is
 * attached to the printer status in between. The thread works through the adapter and the
 * interpreter, so it has to stop before either goes away.
 */
#include <legacystatus/AJobStatus.h>

#include <legacystatus/ADescriptionStatusInformation.h>
#include <legacystatus/APrinterStatus.h>
#include <legacystatus/AStatusInterpreter.h>

#include <io/IIOConnection.h>
#include <printerinfo/IPrinterInformation.h>
#include <printerstatus/AStatusReporter.h>
#include <printerstatus/IStatusInterpreter.h>
#include <printerstatus/OpenPrinter.h>

#include <trvutils/AQVException.h>

namespace classic {

namespace {

constexpr std::int32_t kJobOpeningConnection = 7;
constexpr std::int32_t kJobConnectionOpen = 0;
constexpr std::int32_t kJobRasterOpenFailed = 4;
// Event types, compared with GetEventType(); this 4 has nothing to do with the internal error code
// 4 above.
constexpr std::int32_t kJobRecoverableEvent = 4;
constexpr std::int32_t kJobFatalEvent = 5;

}  // namespace

// The older interpreter as the reporter sees an interpreter: an update, the
// current event, the internal error. The older build has no level report,
// job parameter or readiness of its own.
class AJobStatus::AReportedInterpreter final : public ::IStatusInterpreter {
public:
    explicit AReportedInterpreter(classic::IStatusInterpreter& interpreter) : interpreter_(interpreter) {}

    // Reference counts pass straight to the older interpreter, so a Release made through the
    // adapter does not free the adapter, which reported_ owns.
    long Retain() override { return interpreter_.Retain(); }
    long Release() override { return interpreter_.Release(); }
    void UpdateStatus() override { interpreter_.UpdateStatus(); }
    APrinterStatusInfo GetStatusInfo() override { return interpreter_.GetCurrentStatusInfo(); }
    bool IsRecoverableErrorPending() override { return interpreter_.HasRecoverableError(); }
    void SetJobParameter(trvutils::AQVString const&) override {}
    bool IsPrinterReadyForJob() override { return true; }
    bool ShouldContinueReportStatus() override { return false; }
    trvutils::AQVString GetReportLevels() override { return {}; }
    void SetInternalError(std::int32_t code) override { interpreter_.SetInternalError(code); }
    std::int32_t GetInternalError() override { return interpreter_.GetInternalError(); }
    void Init(::IPrinterStatus*, ::IPrinterInformation*, ::IJobSettingsServer*) override {}

private:
    classic::IStatusInterpreter& interpreter_;
};

// The reporter thread and the interpreter it polls through.
class AJobStatus::AReporter {
public:
    AReporter(classic::IStatusInterpreter& interpreter, ::IStatusInterpreter& reported,
              IJobCancellingController& controller, IStatusNotification& notification)
    {
        auto* impl = new AStatusReporterImpl(&controller, &reported, &notification);
        reporter_ = std::make_unique<AStatusReporter>(impl);
        // The description's intervals; a count or value below 1 would make
        // the thread spin or sleep without end: the reporter's own then.
        std::int32_t const count = interpreter.GetStatusIntervalCount();
        std::int32_t const value = interpreter.GetStatusIntervalValue();
        if (count > 0 && value > 0)
            impl->SetPollInterval(count, static_cast<std::uint64_t>(value));
        // Started last, so the poll interval is already in place when the thread begins to run.
        reporter_->Start();
    }
    IStatusReporter* Get() { return reporter_.get(); }

private:
    std::unique_ptr<AStatusReporter> reporter_;
};

AJobStatus::AJobStatus(::IPrinterInformation& information)
    : engine_(&information), owned_(std::make_unique<ADescriptionStatusInformation>(information))
{
    // Create() dereferences information_, so it must point at the owned description before the
    // call.
    information_ = owned_.get();
    Create();
}

// Only the address of the description is kept, and AttachConnection uses it again later, so the
// caller must keep it alive. Without an engine description, OpenPrinter raises
// AQVNotReadyException.
AJobStatus::AJobStatus(IStatusInformation const& information) : information_(&information)
{
    Create();
}

void AJobStatus::Create()
{
    status_ = APrinterStatus::Create(*information_);
    // This runs inside a constructor, and the destructor of an object whose constructor throws is
    // not run. The counted references taken so far must therefore be given back here, the
    // interpreter first and then the status it was created from.
    try {
        interpreter_ = IStatusInterpreter::Create(status_, *information_);
        reported_ = std::make_unique<AReportedInterpreter>(*interpreter_);
        interpreter_->SetJobValue(kJobValue);
    } catch (...) {
        if (interpreter_ != nullptr)
            interpreter_->Release();
        status_->Release();
        throw;
    }
}

// Teardown runs against the order of use: the thread first, then the adapter that refers to the
// interpreter, then the interpreter, and last the status it was created from.
AJobStatus::~AJobStatus()
{
    StopReporter();
    reported_.reset();
    interpreter_->Release();
    status_->Release();
}

// Works on a copy of the opening so that this job's interpreter can be put in as its I/O status.
// When the printer does not open, the method returns before Opened(), so the internal error is not
// set to 0 here.
bool AJobStatus::OpenPrinter(PrinterOpening const& opening, std::int32_t penConfiguration, IIOConnection*& connection)
{
    if (engine_ == nullptr)
        throw trvutils::AQVNotReadyException("No printer information to open the printer with");
    BeginOpening();
    PrinterOpening own = opening;
    own.ioStatus = GetIOStatus();
    if (!::OpenPrinter(*engine_, own, connection,
                       [&](IIOConnection& made) { AttachConnection(made, penConfiguration); }))
        return false;
    Opened();
    return true;
}

void AJobStatus::BeginOpening()
{
    interpreter_->SetInternalError(kJobOpeningConnection);
}

IIOStatusInterpreter* AJobStatus::GetIOStatus()
{
    return interpreter_;
}

void AJobStatus::AttachConnection(IIOConnection& connection, std::int32_t penConfiguration)
{
    status_->Initialize(connection, *information_);
    // Must follow Initialize: it may read the device through the interface and parser set there,
    // and pens found in the status replace the value passed in.
    status_->SetPenConfiguration(penConfiguration);
}

void AJobStatus::Opened()
{
    interpreter_->SetInternalError(kJobConnectionOpen);
}

std::int32_t AJobStatus::GetPenConfiguration() const
{
    return status_->GetPenConfiguration();
}

// While a reporter exists, a further call does nothing, and its controller and notification are
// ignored. After StopReporter a new one can be started.
void AJobStatus::StartReporter(IJobCancellingController& controller, IStatusNotification& notification)
{
    if (reporter_ == nullptr)
        reporter_ = std::make_unique<AReporter>(*interpreter_, *reported_, controller, notification);
}

// The pointer stays owned by this object and is good only until StopReporter; null when no
// reporter runs.
IStatusReporter* AJobStatus::GetReporter()
{
    return reporter_ != nullptr ? reporter_->Get() : nullptr;
}

void AJobStatus::StopReporter()
{
    reporter_.reset();
}

void AJobStatus::ReportRasterOpenFailure()
{
    interpreter_->SetInternalError(kJobRasterOpenFailed);
}

// Gives 1 for a recoverable event (type 4), 2 for a fatal one (type 5) and 0 for the rest. A
// failure to get the event also counts as 0, so callers need not catch.
int AJobStatus::GetPrinterCondition()
{
    try {
        std::int32_t const type = interpreter_->GetCurrentStatusInfo().GetEventType();
        return type == kJobRecoverableEvent ? 1 : type == kJobFatalEvent ? 2 : 0;
    } catch (...) {
        return 0;
    }
}

IPrinterStatus& AJobStatus::GetPrinterStatus()
{
    return *status_;
}

IStatusInterpreter& AJobStatus::GetInterpreter()
{
    return *interpreter_;
}

::IStatusInterpreter& AJobStatus::GetReportedInterpreter()
{
    return *reported_;
}

}  // namespace classic
