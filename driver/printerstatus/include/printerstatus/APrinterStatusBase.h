// APrinterStatusBase: what every printer status shares: the connection's IO
// interface, type and URI, the pen and pen-configuration registries of the
// model, the matched pen configuration and the device subtype.
#ifndef STATUS_APRINTERSTATUSBASE_H
#define STATUS_APRINTERSTATUSBASE_H

#include <printerstatus/IPrinterStatus.h>

#include <io/IIOInterface.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <trvutils/ASharedObject.h>

class APrinterStatusBase : public IPrinterStatus {
public:
    // The connection's interface, type and URI, the model's registries and
    // whether it reads subtypes.
    void Init(IIOConnection* connection, IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) override;
    trvutils::ADictionary GetStatusDictionary() override;
    void PassToIOInterface(long value) override;
    void UpdatePenConfig(IPensConfig* defaultConfig) override;
    IPensConfig* GetPenConfig() override;
    std::int32_t GetDeviceSubtype() override;
    trvutils::AQVString GetDeviceURI() override { return deviceURI_; }
    ~APrinterStatusBase() override;
    std::int32_t GetConnectionType() override { return connectionType_; }
    IIOInterface* GetIOInterface() override { return ioInterface_.Get(); }
    void SetPenConfig(IPensConfig* config) override;
    IPenRegistry* GetPenRegistry() override { return penRegistry_.Get(); }
    IPensConfigRegistry* GetPensConfigRegistry() override { return pensConfigRegistry_.Get(); }
    trvutils::ADictionary GetOptionParameters() override;

protected:
    APrinterStatusBase() = default;

private:
    std::int32_t connectionType_ = 0;
    ASharedObjectPtr<IIOInterface> ioInterface_;
    ASharedObjectPtr<IPensConfig> penConfig_;
    trvutils::AQVString deviceURI_;
    ASharedObjectPtr<IPenRegistry> penRegistry_;
    ASharedObjectPtr<IPensConfigRegistry> pensConfigRegistry_;
    bool subtypeEnabled_ = false;
    std::int32_t subtype_ = 0;
};

#endif
