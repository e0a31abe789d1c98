// A Bonjour printer: "ZCF;MDL:...;Display Name:...;IP:...;Name:...;Params:...;ZCFName:...;Dmn:...;"
// "Name:" is written as the printer's SNMP system name, asked when written.
#ifndef TOLVAST_RENDEZVOUSPRINTERADDRESS_H
#define TOLVAST_RENDEZVOUSPRINTERADDRESS_H

#include <Tolvast/TCPIPPrinterAddress.h>

namespace tolvast {

class RendezvousPrinterAddress : public TCPIPPrinterAddress {
 public:
  RendezvousPrinterAddress() = default;
  // From an address string; its name is the service name.
  RendezvousPrinterAddress(std::string_view addressString, const char* printerURI);
  // From a printer dictionary of the printer-browser framework: the printer
  // URI its "DeviceURI"; the service name (also the name) what stands
  // between "mdns://" and "._pdl-datastream._tcp.local." once the URI's
  // escapes are decoded, or, in the scheduler's spelling of the same
  // service, between "dnssd://" and "._ipp._tcp.", "._pdl-datastream._tcp."
  // or "._printer._tcp."; domain "local."; model its "Model"; no IPv4
  // address until the service is resolved.
  explicit RendezvousPrinterAddress(CFDictionaryRef printerDict);

  OptString GetPrinterNameDisplayString() override { return name_; }
  std::string GetPrinterAddressAsString() override;
  PrinterAddressType GetPrinterAddressType() override { return kRendezvousAddressType; }
  int ParseAddressString(const char* addressString) override;
  bool IsPrinterAddressStringValid(const char* addressString) override;

  virtual OptString GetPrinterRendezvousNameString() { return serviceName_; }
  virtual OptString GetPrinterDomainNameString() { return domain_; }
  virtual OptString GetPrinterURI() { return printerURI_; }
  virtual void SetPrinterURI(OptString uri) { printerURI_ = std::move(uri); }

  using TCPIPPrinterAddress::SetPrinterInfo;
  void SetPrinterInfo(OptString name, OptString model, OptString ipv4, OptString serviceName, OptString domain,
                      OptString printerURI);

 private:
  OptString serviceName_, domain_, printerURI_;
};

}  // namespace tolvast

#endif
