// The device of connection type "IP": a network printer that takes its
// print data on a raw TCP port (socket://HOST[:PORT], 9100 when the URI names
// none) and answers SNMP. Its device ID comes from the printer's SNMP agent
// (SnmpDeviceID.h); the device exists only while the agent answers one.
#ifndef TRV_DEVICEMODEL_PLUGINS_ADMNETWORKDEVICE_H
#define TRV_DEVICEMODEL_PLUGINS_ADMNETWORKDEVICE_H

#include <Core/DMDevice.h>

#include <sys/socket.h>

#include <string>

class ADMNetworkDevice : public ADMDeviceBase {
 public:
  // False when the info names no host, a port out of range, a host that
  // does not resolve, or a printer whose agent gives no device ID.
  bool initFromInfo(CFDictionaryRef info, IDMDeviceHandler* handler) override;
  CFStringRef newRetrievedDeviceIDWithTimeout(double seconds) override;
  CFDictionaryRef retrieveParameters(CFArrayRef asked, IDMDeviceHandler* handler) override;

  // The printer's address with the print port, as resolved once.
  const sockaddr_storage& printAddress() const { return address_; }
  socklen_t printAddressLength() const { return addressLength_; }

 private:
  sockaddr_storage address_ = {};
  socklen_t addressLength_ = 0;
  std::string host_;
};

#endif
