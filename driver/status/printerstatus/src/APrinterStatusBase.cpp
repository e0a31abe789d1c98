/*
 * Keeps the parts common to printer statuses: counted references to the IO interface, the pen
 * registries and the current pen configuration, plus the connection's type and URI. Init fills in
 * what its non-null arguments offer, and the references are swapped through Hold. The pen
 * configuration and the device subtype are worked out from the status when asked for.
 */
#include <status/APrinterStatusBase.h>

#include <printerinfo/IPrinterInformation.h>

#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <io/IIOInterface.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <trvutils/AQVException.h>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Retains the new object before releasing the old one.
template <class T>
void Hold(T*& slot, T* object)
{
    if (object == slot)
        return;
    if (object != nullptr)
        object->Retain();
    T* old = slot;
    // The slot is updated before the old object is released, so code run by that release cannot
    // find the old pointer in it.
    slot = object;
    if (old != nullptr)
        old->Release();
}

}  // namespace

void APrinterStatusBase::Init(IIOConnection* connection, IPrinterInformation* printerInfo, IJobSettingsServer*)
{
    if (connection != nullptr) {
        Hold(ioInterface_, connection->GetIOInterface());
        connectionType_ = connection->GetConnectionInfo().GetType();
        deviceURI_ = connection->GetPrinterURIString();
    }
    if (printerInfo != nullptr) {
        Hold(penRegistry_, printerInfo->GetCartridgeDyeSets());
        Hold(pensConfigRegistry_, printerInfo->GetPenConfigurationRegistry());
        subtypeEnabled_ = printerInfo->SupportsDeviceSubtypes();
    }
}

APrinterStatusBase::~APrinterStatusBase()
{
    // The type is spelled out because it cannot be deduced from nullptr.
    Hold<IPensConfig>(penConfig_, nullptr);
    Hold<IPensConfigRegistry>(pensConfigRegistry_, nullptr);
    Hold<IPenRegistry>(penRegistry_, nullptr);
    Hold<IIOInterface>(ioInterface_, nullptr);
}

ADictionary APrinterStatusBase::GetStatusDictionary()
{
    return ADictionary();
}

void APrinterStatusBase::PassToIOInterface(long value)
{
    if (ioInterface_ != nullptr)
        ioInterface_->Notify(value, 0);
}

void APrinterStatusBase::UpdatePenConfig(IPensConfig* defaultConfig)
{
    try {
        UpdateStatus();
    } catch (...) {
    }
    // An exception from the update was swallowed above, so this step still runs; a null result
    // empties the slot and lets the default in.
    SetPenConfig(CreatePenConfigFromStatus());
    if (penConfig_ == nullptr)
        SetPenConfig(defaultConfig);
}

IPensConfig* APrinterStatusBase::GetPenConfig()
{
    // A null result leaves the held configuration in place, whereas UpdatePenConfig clears it.
    if (IPensConfig* fromStatus = CreatePenConfigFromStatus())
        SetPenConfig(fromStatus);
    return penConfig_;
}

void APrinterStatusBase::SetPenConfig(IPensConfig* config)
{
    Hold(penConfig_, config);
}

std::int32_t APrinterStatusBase::GetDeviceSubtype()
{
    if (!subtypeEnabled_ || !IsStatusValid())
        return 0;
    // Only a non-zero subtype is remembered; after a 0 the serial number is read again on the next
    // call.
    if (subtype_ != 0)
        return subtype_;
    AQVString serial;
    {
        APrinterStatusSnapshot const snapshot = CreateSnapshot();
        serial = snapshot.TryGetValueForKey<AQVString>(AQVString("device-serial-number"), AQVString());
    }
    if (!serial.IsEmpty()) {
        auto const startsWith = [&serial](char const* prefix) {
            return serial.Find(prefix, 0, true, false) == 0;
        };
        // The longer prefix must be tested first: "Drellmar01" also starts with "Drell" and would
        // otherwise give 1 instead of 2.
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
