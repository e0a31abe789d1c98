// ADMFPrinterStatus: the printer status whose values come from the
// device-management plug-in's status engine. Updates and snapshots take
// one recursive status mutex, so the reporter thread's update and the main
// thread's reads never interleave.
#ifndef STATUS_ADMFPRINTERSTATUS_H
#define STATUS_ADMFPRINTERSTATUS_H

#include <printerstatus/ADMFKeyValueInfo.h>
#include <printerstatus/APrinterStatusBase.h>

#include <trvutils/AMutex.h>

#include <memory>

class ADMFPrinterStatus : public APrinterStatusBase {
public:
    // The base part; then, unless the connection is "Bluetooth", a status
    // source over the plug-in of the connection's bundle with the job's
    // parameters. A failure leaves the status without a source.
    void Init(IIOConnection* connection, IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) override;
    bool IsStatusValid() override;
    void UpdateStatus() override;
    std::int32_t GetDynamicCounterValue(bool endOfJob) override;
    std::int64_t GetDynamicCounterValue64(bool endOfJob) override;
    std::int32_t GetStatusFlags() override;
    APrinterStatusSnapshot CreateSnapshot() override;
    IPensConfig* CreatePenConfigFromStatus() override;
    // "PaperSourceCodeName" and "BorderlessPrinting" of the job.
    void FillJobParameters(IJobSettingsServer* jobSettings, trvutils::ADictionary& parameters) override;
    ~ADMFPrinterStatus() override;

protected:
    ADMFPrinterStatus();

private:
    trvutils::AMutex mutex_;
    std::unique_ptr<ADMFKeyValueInfo> source_;
};

#endif
