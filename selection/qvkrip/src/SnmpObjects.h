// The SNMP objects the library reads from a printer, and the physical
// address of the printer's interface.
#ifndef QVKRIP_SRC_SNMPOBJECTS_H
#define QVKRIP_SRC_SNMPOBJECTS_H

#include <qvkrip/SnmpSupport.h>

#include <cstdint>
#include <string>

namespace QV::SNMP_Printing {

constexpr char kSystemNameOID[] = "1.3.6.1.2.1.1.5.0";
constexpr char kIPAddrEntIntfcIdxOID[] = "1.3.6.1.2.1.4.20.1.2.";  // + the dotted address
constexpr char kIFPhysAddressOID[] = "1.3.6.1.2.1.2.2.1.6.";       // + the interface index
constexpr unsigned MAC_ADDR_BYTES = 6;

// The index of the interface that carries `address` and its physical
// address; false when that is not 6 bytes long. SNMP errors raise.
bool ReadInterfaceAddress(const SnmpSupport& snmp, const std::string& address, unsigned port, std::string& index,
                          std::uint8_t (&mac)[MAC_ADDR_BYTES]);

}  // namespace QV::SNMP_Printing

#endif
