// Private: the MIB-II objects a network printer is asked for.
#ifndef TOLVAST_SNMPOBJECTS_H
#define TOLVAST_SNMPOBJECTS_H

namespace tolvast {

// sysName.0
inline constexpr char kSystemNameObject[] = "1.3.6.1.2.1.1.5.0";
// ipAdEntIfIndex, followed by the IPv4 address
inline constexpr char kInterfaceIndexObject[] = "1.3.6.1.2.1.4.20.1.2.";
// ifPhysAddress, followed by the interface index
inline constexpr char kPhysicalAddressObject[] = ".1.3.6.1.2.1.2.2.1.6.";

}  // namespace tolvast

#endif
