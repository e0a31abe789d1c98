// ADMFStatusInterpreter: reads the status keys the device-management
// plug-in provides and decides, by a check sequence the status itself
// names ("check-sequence"), which single event describes the printer now:
// a printer state, or a problem with pens or ink supplies.
#ifndef STATUS_ADMFSTATUSINTERPRETER_H
#define STATUS_ADMFSTATUSINTERPRETER_H

#include <printerstatus/AStatusInterpreterBase.h>

#include <atomic>

class ADMFStatusInterpreter : public AStatusInterpreterBase {
public:
    // Cartridge kinds.
    static constexpr int kInkSupplies = 0;
    static constexpr int kPens = 1;

    bool IsPrinterReadyForJob() override;
    bool ShouldContinueReportStatus() override;
    trvutils::AQVString GetReportLevels() override;
    APrinterStatusInfo RunCheckSequence() override;
    // "kCancelingState" is looked up as "kBusyState" until the printer has
    // been ready for the job.
    void AdjustStateName(trvutils::AQVString& name) override;

    virtual APrinterStatusInfo GetCartridgeStatusInfo();
    virtual void CheckPrinterAndSupplies(APrinterStatusInfo& stateEvent, APrinterStatusInfo& suppliesEvent);
    virtual bool CheckMissingCartridges(int kind, APrinterStatusInfo& event);
    virtual bool CheckCartridgeErrors(int kind, APrinterStatusInfo& event);
    virtual bool CheckUnsupportedCartridges(APrinterStatusInfo& event);
    virtual trvutils::AQVString GetCartridgeType(int kind);

protected:
    ADMFStatusInterpreter() = default;

private:
    std::atomic<bool> printerReady_{false};
};

#endif
