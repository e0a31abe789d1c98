// The network sweep: each pass re-checks the printers it knows, then asks
// every host of the local /24 network (prefix.0 to prefix.254) for the
// printer device-ID object, and reports finds and losses to the found list.
#ifndef PRINTERSELECTOR_NETWORKSWEEP_H
#define PRINTERSELECTOR_NETWORKSWEEP_H

#include "PrinterSelector/FoundPrinters.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace selector {

inline constexpr char kDeviceIDObject[] = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
// A device ID longer than this is not a printer's answer and is left out.
inline constexpr std::size_t kMaxDeviceIDBytes = 4096;

// One GET of the device-ID object; `timeout` in hundredths of a second.
using DeviceIDQuery = std::function<std::optional<std::string>(const std::string& host, int timeout)>;
// The query through the selection framework's SNMP (its community setting).
DeviceIDQuery SnmpDeviceIDQuery();
// An answer counts when it is a non-empty text of at most
// kMaxDeviceIDBytes that is UTF-8.
bool UsableDeviceID(const std::optional<std::string>& answer);

// The network part of a dotted address: up to its last "."; nothing
// without one.
std::optional<std::string> NetworkPrefix(const std::string& address);

class NetworkSweep {
public:
    NetworkSweep(std::string prefix, FoundPrinterList& found, DeviceIDQuery query);
    // One pass. `keepGoing` is asked before each host; false ends the pass.
    void RunPass(const std::function<bool()>& keepGoing = {});
    std::size_t KnownCount() const { return known_.size(); }

private:
    struct Known {
        std::string host, deviceID;
        PrinterDict printer;
    };
    std::string prefix_;
    FoundPrinterList& found_;
    DeviceIDQuery query_;
    std::vector<Known> known_;
};

}  // namespace selector

#endif
