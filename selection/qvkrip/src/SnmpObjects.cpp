/*
 * Finds the physical address behind a printer's IP address in two SNMP reads: the first gives the
 * interface index that completes the second's OID.
 */
#include "SnmpObjects.h"

namespace QV::SNMP_Printing {

bool ReadInterfaceAddress(const SnmpSupport& snmp, const std::string& address, unsigned port, std::string& index,
                          std::uint8_t (&mac)[MAC_ADDR_BYTES]) {
  index = snmp.getOidString(kIPAddrEntIntfcIdxOID + address, address, port);
  unsigned length = 0;
  snmp.getOidValue(kIFPhysAddressOID + index, mac, MAC_ADDR_BYTES, length, address, port);
  return length == MAC_ADDR_BYTES;
}

}  // namespace QV::SNMP_Printing
