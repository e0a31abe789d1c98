// The on-demand check of whether a listed printer is reachable, for the
// details pane when no discovery report has said so yet.
#ifndef PRINTERSELECTOR_AVAILABILITY_H
#define PRINTERSELECTOR_AVAILABILITY_H

#include "PrinterSelector/BluetoothCheck.h"
#include "PrinterSelector/FoundPrinters.h"
#include "PrinterSelector/NetworkSweep.h"

#include <Tolvast/PrinterAddress.h>

#include <functional>

namespace selector {

struct AvailabilityProbes {
    DeviceIDQuery deviceID = SnmpDeviceIDQuery();
    // The model a Bluetooth printer reports, or nothing.
    std::function<std::optional<std::string>(const std::string& deviceAddress)> bluetoothModel =
        [](const std::string& deviceAddress) {
            return BluetoothModel(BluetoothRun{BluetoothBackendPath()}, deviceAddress);
        };
};

// False without waiting when the list is busy, and false for every kind
// when the list is empty (no question is asked then). USB: an entry whose
// "DeviceURI" ends, after its last "serial=", in the address's serial
// number; AppleTalk: an entry whose "UserFriendlyName" is the name; TCP/IP
// and Bonjour: the printer answers the device-ID object (1 s and 0.5 s);
// Bluetooth: the backend reports the address's model; another kind: an
// entry of the same "Model".
bool CheckAvailability(tolvast::PrinterAddress* address, FoundPrinterList& found, const AvailabilityProbes& probes);

}  // namespace selector

#endif
