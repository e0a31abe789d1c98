// AStatusInterpreterBase: what every status interpreter shares: the
// driver's internal error code, the dispatch between internal errors and
// the printer's state, and the mapping of a cancelling printer, which is
// reported as busy while it still belongs to a job cancelled less than the
// model's "job-canceling-timeout" ago (the time stamp of the last accepted
// cancelling state is kept in the driver defaults as
// "QVLastCanceledJobTimeStamp", Core Foundation absolute time).
#ifndef STATUS_ASTATUSINTERPRETERBASE_H
#define STATUS_ASTATUSINTERPRETERBASE_H

#include <printerstatus/IStatusInterpreter.h>

#include <printerdb/IJobSettingsServer.h>

#include <trvutils/ASharedObject.h>

#include <atomic>

class IStatusClock;

class AStatusInterpreterBase : public IStatusInterpreter {
public:
    void UpdateStatus() override;
    // The internal error's event (except 7 from Mac OS X 10.6 on, which is a
    // normal event), else the check sequence's when the status is valid,
    // else a normal event.
    APrinterStatusInfo GetStatusInfo() override;
    bool IsRecoverableErrorPending() override;
    void SetJobParameter(trvutils::AQVString const& parameter) override;
    bool IsPrinterReadyForJob() override;
    bool ShouldContinueReportStatus() override;
    trvutils::AQVString GetReportLevels() override;
    void SetInternalError(std::int32_t code) override { internalError_ = code; }
    std::int32_t GetInternalError() override { return internalError_; }
    void Init(IPrinterStatus* status, IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) override;
    ~AStatusInterpreterBase() override;

    // The clock of the cancel time-out (the system's by default; not owned).
    void SetClock(IStatusClock* clock);

    virtual bool IsStatusValid();
    virtual APrinterStatusInfo GetInternalErrorInfo(std::int32_t code);
    virtual APrinterStatusInfo GetPrinterStateInfo(int state);
    virtual APrinterStatusInfo GetPrinterStateNameInfo(trvutils::AQVString const& name);
    virtual APrinterStatusInfo RunCheckSequence() = 0;
    virtual void AdjustStateName(trvutils::AQVString& name);
    // 5 ("kCancelingState") becomes 1 ("kBusyState") while it belongs to a
    // recently cancelled job; every other state passes.
    virtual int MapPrinterState(int state);

protected:
    AStatusInterpreterBase() = default;

    IPrinterStatus* GetPrinterStatus() const { return status_; }
    IPrinterInformation* GetPrinterInfo() const { return printerInfo_; }

private:
    bool IsCancelOfEarlierJob();

    std::atomic<std::int32_t> internalError_{0};
    std::atomic<bool> cancelSeen_{false};
    IPrinterStatus* status_ = nullptr;
    IPrinterInformation* printerInfo_ = nullptr;
    ASharedObjectPtr<IJobSettingsServer> jobSettings_;
    std::atomic<IStatusClock*> clock_{nullptr};
};

#endif
