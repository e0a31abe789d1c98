// A printer status that only says what it is given: the device subtype, the
// device URI and whether its values count as read. It reads no printer, has
// no pens, counters, snapshot or IO interface, and its counts are not kept
// (Retain and Release answer 1; ASharedObject<T> of a subclass counts).
// Tests and tools that need a status without a printer subclass it for what
// they need more.
#ifndef STATUS_STANDINPRINTERSTATUS_H
#define STATUS_STANDINPRINTERSTATUS_H

#include <printerstatus/IPrinterStatus.h>

#include <cstdint>
#include <string>

class StandInPrinterStatus : public IPrinterStatus {
public:
    StandInPrinterStatus() = default;
    explicit StandInPrinterStatus(std::string deviceURI, std::int32_t deviceSubtype = 0)
        : subtype(deviceSubtype), uri(std::move(deviceURI))
    {
    }

    long Retain() override;
    long Release() override;
    void Init(IIOConnection*, IPrinterInformation*, IJobSettingsServer*) override;
    bool IsStatusValid() override;
    void UpdateStatus() override;
    std::int32_t GetDynamicCounterValue(bool endOfJob) override;
    std::int64_t GetDynamicCounterValue64(bool endOfJob) override;
    trvutils::ADictionary GetStatusDictionary() override;
    void PassToIOInterface(long value) override;
    void UpdatePenConfig(IPensConfig* defaultConfig) override;
    IPensConfig* GetPenConfig() override;
    std::int32_t GetDeviceSubtype() override;
    std::int32_t GetStatusFlags() override;
    // AQVInternalException "Status is not initialized".
    APrinterStatusSnapshot CreateSnapshot() override;
    trvutils::AQVString GetDeviceURI() override;
    std::int32_t GetConnectionType() override;
    IIOInterface* GetIOInterface() override;
    IPensConfig* CreatePenConfigFromStatus() override;
    void SetPenConfig(IPensConfig* config) override;
    IPenRegistry* GetPenRegistry() override;
    IPensConfigRegistry* GetPensConfigRegistry() override;
    void FillJobParameters(IJobSettingsServer* jobSettings, trvutils::ADictionary& parameters) override;
    trvutils::ADictionary GetOptionParameters() override;

    std::int32_t subtype = 0;
    std::string uri;
    bool valid = false;  // what IsStatusValid answers
};

#endif
