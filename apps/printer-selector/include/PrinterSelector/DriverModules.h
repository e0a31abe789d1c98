// The printer modules of an installed printer driver (plug-in bundles of a
// driver folder): the models they list for USB, with their pictures.
#ifndef PRINTERSELECTOR_DRIVERMODULES_H
#define PRINTERSELECTOR_DRIVERMODULES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selector {

struct DriverEntry {
    std::optional<std::string> modelName;  // "Printer Browser Info"
    std::optional<std::string> deviceID;   // "Printer Browser DeviceID"
    std::vector<std::uint8_t> icon;        // "Printer Browser Icons", empty without
};

// The entries that the modules of the folder give for USB: every
// "*.plugin" bundle of the folder, in directory order, whose identifier
// begins with "com.qv.print" and holds ".pm" and which makes a printer
// module. Modules stay loaded.
std::vector<DriverEntry> DriverEntriesInFolder(const std::string& folder);

// The model of an IEEE 1284 device ID: the text after "MODEL:" up to the
// next ";" or the end; nothing without "MODEL:".
std::optional<std::string> ModelOfDeviceID(std::string_view deviceID);

}  // namespace selector

#endif
