// A printer status that knows only its device URI: what the disc clipper
// asks of it.
#ifndef RENDER_TESTS_STANDINPRINTERSTATUS_H
#define RENDER_TESTS_STANDINPRINTERSTATUS_H

#include <status/IPrinterStatus.h>

#include <trvutils/AQVException.h>

#include <string>

namespace render_test {

// Answers the printer-status interface from one string fixed at construction, with no device or
// connection behind it. Init, the updates and the setters discard their arguments, so the answers
// stay the same for the object's life and no order of calls matters.
class StandInPrinterStatus : public IPrinterStatus {
public:
    explicit StandInPrinterStatus(std::string uri) : uri_(std::move(uri)) {}

    trvutils::AQVString GetDeviceURI() override { return trvutils::AQVString(uri_.c_str()); }

    // Nothing is counted: Retain and Release both return 1 and Release deletes nothing, so whoever
    // creates the object decides how long it lives and must keep it beyond its last user.
    long Retain() override { return 1; }
    long Release() override { return 1; }
    void Init(IIOConnection*, IPrinterInformation*, IJobSettingsServer*) override {}
    // Stays false even after Init or UpdateStatus, which agrees with CreateSnapshot throwing.
    bool IsStatusValid() override { return false; }
    void UpdateStatus() override {}
    std::int32_t GetDynamicCounterValue(bool) override { return 0; }
    std::int64_t GetDynamicCounterValue64(bool) override { return 0; }
    trvutils::ADictionary GetStatusDictionary() override { return {}; }
    void PassToIOInterface(long) override {}
    void UpdatePenConfig(IPensConfig*) override {}
    IPensConfig* GetPenConfig() override { return nullptr; }
    std::int32_t GetDeviceSubtype() override { return 0; }
    std::int32_t GetStatusFlags() override { return 0; }
    APrinterStatusSnapshot CreateSnapshot() override
    {
        // Throws instead of returning an empty snapshot, so code that needs real status stops here
        // and cannot go on with made-up values.
        throw trvutils::AQVInternalException("Status is not initialized");
    }
    std::int32_t GetConnectionType() override { return 0; }
    IIOInterface* GetIOInterface() override { return nullptr; }
    IPensConfig* CreatePenConfigFromStatus() override { return nullptr; }
    void SetPenConfig(IPensConfig*) override {}
    IPenRegistry* GetPenRegistry() override { return nullptr; }
    IPensConfigRegistry* GetPensConfigRegistry() override { return nullptr; }
    void FillJobParameters(IJobSettingsServer*, trvutils::ADictionary&) override {}
    trvutils::ADictionary GetOptionParameters() override { return {}; }

private:
    std::string uri_;
};

} // namespace render_test

#endif
