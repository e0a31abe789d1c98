/*
 * Holds what printer statuses share: the IO interface, the device URI and connection type, the pen
 * configuration and the device subtype. Init takes what the connection and the printer information
 * supply, and either may be null. Pen configuration and subtype are worked out on request from the
 * status the derived class provides.
 */
#include <printerstatus/APrinterStatusBase.h>

#include <printerinfo/IPrinterInformation.h>

#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <trvutils/AQVException.h>

using trvutils::ADictionary;
using trvutils::AQVString;

void APrinterStatusBase::Init(IIOConnection* connection, IPrinterInformation* printerInfo, IJobSettingsServer*)
{
    if (connection != nullptr) {
        ioInterface_.Reset(connection->GetIOInterface(), true);
        connectionType_ = connection->GetConnectionInfo().GetType();
        deviceURI_ = connection->GetPrinterURIString();
    }
    if (printerInfo != nullptr) {
        penRegistry_.Reset(printerInfo->GetCartridgeDyeSets(), true);
        pensConfigRegistry_.Reset(printerInfo->GetPenConfigurationRegistry(), true);
        subtypeEnabled_ = printerInfo->SupportsDeviceSubtypes();
    }
}

APrinterStatusBase::~APrinterStatusBase() = default;

ADictionary APrinterStatusBase::GetStatusDictionary()
{
    return ADictionary();
}

void APrinterStatusBase::PassToIOInterface(long value)
{
    if (ioInterface_)
        ioInterface_->Notify(value, 0);
}

void APrinterStatusBase::UpdatePenConfig(IPensConfig* defaultConfig)
{
    // A failed update is ignored; the configuration is then built from whatever status is already
    // there, or the default is used.
    try {
        UpdateStatus();
    } catch (...) {
    }
    SetPenConfig(CreatePenConfigFromStatus());
    if (!penConfig_)
        SetPenConfig(defaultConfig);
}

IPensConfig* APrinterStatusBase::GetPenConfig()
{
    // Unlike UpdatePenConfig, this neither refreshes the status nor drops the held configuration
    // when the status yields none.
    if (IPensConfig* fromStatus = CreatePenConfigFromStatus())
        SetPenConfig(fromStatus);
    return penConfig_.Get();
}

void APrinterStatusBase::SetPenConfig(IPensConfig* config)
{
    if (config != penConfig_.Get())
        penConfig_.Reset(config, true);
}

std::int32_t APrinterStatusBase::GetDeviceSubtype()
{
    if (!subtypeEnabled_ || !IsStatusValid())
        return 0;
    // Only a recognized serial number is remembered; while the result is 0, a call reads the
    // status again.
    if (subtype_ != 0)
        return subtype_;
    AQVString serial;
    {
        APrinterStatusSnapshot const snapshot = CreateSnapshot();
        serial = snapshot.TryGetValueForKey<AQVString>(AQVString("device-serial-number"), AQVString());
    }
    if (!serial.IsEmpty()) {
        auto const startsWith = [&serial](char const* prefix) { return serial.Find(prefix, 0, true, false) == 0; };
        // The longer prefix has to be tested first: it begins with the shorter one, so in the
        // other order its serials would give 1 instead of 2.
        if (startsWith("Drellmar"))
            subtype_ = 2;
        else if (startsWith("Drell") || startsWith("Vosk"))
            subtype_ = 1;
    }
    return subtype_;
}

ADictionary APrinterStatusBase::GetOptionParameters()
{
    return ADictionary();
}
