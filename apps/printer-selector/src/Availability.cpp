#include "PrinterSelector/Availability.h"

#include <Tolvast/ATPrinterAddress.h>
#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

namespace selector {

namespace {

std::optional<std::string> AfterLastSerial(const std::optional<std::string>& uri)
{
    if (!uri)
        return std::nullopt;
    const std::size_t at = uri->rfind("serial=");
    if (at == std::string::npos)
        return uri;  // the whole text is its one part
    return uri->substr(at + 7);
}

}  // namespace

bool CheckAvailability(tolvast::PrinterAddress* address, FoundPrinterList& found, const AvailabilityProbes& probes)
{
    if (!address)
        return false;
    std::unique_lock<std::mutex> hold = found.TryLock();
    if (!hold.owns_lock())
        return false;
    const std::vector<PrinterDict>& entries = found.Entries();
    if (entries.empty())
        return false;
    switch (address->GetPrinterAddressType()) {
    case tolvast::kUSBAddressType: {
        const tolvast::OptString& serial = static_cast<tolvast::USBPrinterAddress*>(address)->GetPrinterSerialNumber();
        for (const PrinterDict& entry : entries) {
            if (serial && AfterLastSerial(entry.Text("DeviceURI")) == *serial)
                return true;
        }
        return false;
    }
    case tolvast::kATAddressType: {
        const std::string name = static_cast<tolvast::ATPrinterAddress*>(address)->GetATName();
        for (const PrinterDict& entry : entries) {
            if (!name.empty() && entry.Text("UserFriendlyName") == name)
                return true;
        }
        return false;
    }
    case tolvast::kTCPIPAddressType:
    case tolvast::kRendezvousAddressType: {
        const tolvast::OptString ip = static_cast<tolvast::TCPIPPrinterAddress*>(address)->GetPrinterIPString();
        if (!ip)
            return false;
        const int timeout = address->GetPrinterAddressType() == tolvast::kTCPIPAddressType ? 100 : 50;
        return UsableDeviceID(probes.deviceID(*ip, timeout));
    }
    case tolvast::kBluetoothAddressType: {
        auto* bluetooth = static_cast<tolvast::BluetoothAddress*>(address);
        const tolvast::OptString model = address->GetPrinterModel();
        const tolvast::OptString& deviceAddress = bluetooth->GetPrinterAddress();
        if (!model || !deviceAddress)
            return false;
        return probes.bluetoothModel(*deviceAddress) == *model;
    }
    }
    const tolvast::OptString model = address->GetPrinterModel();
    for (const PrinterDict& entry : entries) {
        if (model && entry.Text("Model") == *model)
            return true;
    }
    return false;
}

}  // namespace selector
