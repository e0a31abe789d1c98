// The objects the simulated disc printer's SNMP agent answers, made from its
// device ID of the moment: the system group's description and name, the
// host resources' printer entry (type, description, status, error state),
// the device ID where network printers of the family and the Printer Port
// Monitor MIB carry it, the Printer MIB's localization, page count, marker
// supplies (black and colour ink, levels in percent from the device ID's
// status field, data/README.md) and colorants, and the interface table's
// address entry for `address` (a dotted IPv4 address).
#ifndef TRV_TESTSUPPORT_SIMULATOR_PRINTERMIB_H
#define TRV_TESTSUPPORT_SIMULATOR_PRINTERMIB_H

#include "SnmpAgent.h"

#include <optional>
#include <string>

// The two ink levels (percent) of a device ID's status field, when it has one.
struct InkLevels {
    int black = 0;
    int color = 0;
};
std::optional<InkLevels> InkLevelsOf(const std::string& deviceID);

// A silent printer (no device ID) has no table: the agent gives no answer.
snmpsim::Table PrinterTable(const std::string& deviceID, const std::string& address);

#endif
