// The device of connection types "IP", "IPP", "LPD" and "Rendezvous": a
// network printer that takes its print data on a raw TCP port and answers
// SNMP. The port is the one a socket:// URI names (9100 when it names none);
// an ipp:// or lpd:// URI's port is that protocol's, so the printer's raw
// port 9100 serves its print channel. A Bonjour queue's (dnssd:// or
// mdns://) service is resolved through the mDNS daemon to the printer's
// address, and a raw-port service ("_pdl-datastream") gives the port too.
// Its device ID comes from the printer's SNMP agent (SnmpDeviceID.h); the
// device exists only while the agent answers one: a queue's address that is
// a print server, not the printer, has none.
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
