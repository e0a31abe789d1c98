// The IEEE 1284 device ID a network printer's SNMP agent gives (SNMPv1 GET,
// community "public", UDP port 161 of the printer's address): the object
// network printers of this family carry it in, else the Printer Port
// Monitor MIB's. At most kMaxDeviceIDBytes; "" when the agent gives none.
#ifndef TRV_DEVICEMODEL_PLUGINS_SNMPDEVICEID_H
#define TRV_DEVICEMODEL_PLUGINS_SNMPDEVICEID_H

#include <sys/socket.h>

#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxDeviceIDBytes = 1024;

// `address` is the printer's (its port is not used); each object is asked
// at most twice within `seconds` (a tenth of a second at least; 2 seconds
// for none or one over 10). A second object is asked only of an agent that
// answered the first.
std::string SnmpDeviceID(const sockaddr_storage& address, socklen_t length, double seconds);

#endif
