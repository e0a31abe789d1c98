// A network printer: "TCP;MDL:...;Display Name:...;IP:...;Name:...;Params:...;"
// The params string (interface index and MAC address of the printer) is
// asked of the printer by SNMP each time the string is written.
#ifndef TOLVAST_TCPIPPRINTERADDRESS_H
#define TOLVAST_TCPIPPRINTERADDRESS_H

#include <Tolvast/PrinterAddress.h>

#include <CoreFoundation/CFDictionary.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvast {

class TCPIPPrinterAddress : public PrinterAddress {
 public:
  TCPIPPrinterAddress() = default;
  // From an address string (nothing read when it lacks the tag).
  explicit TCPIPPrinterAddress(std::string_view addressString);
  // A printer found by a device-ID query at `ipv4Address`.
  TCPIPPrinterAddress(const std::string& ipv4Address, std::string_view deviceID);
  // From the printer dictionary of a Bonjour lookup: name its
  // "UserFriendlyName" ("%20" read as a blank), model and IPv4 address the
  // "ty" and "adminurl" entries of its "Params".
  explicit TCPIPPrinterAddress(CFDictionaryRef bonjourDict);

  OptString GetPrinterModel() override { return model_; }
  OptString GetPrinterNameDisplayString() override { return name_; }
  OptString GetPrinterModelDisplayString() override { return model_; }
  std::string GetPrinterAddressAsString() override;
  PrinterAddressType GetPrinterAddressType() override { return kTCPIPAddressType; }
  // The other is a network address with the same IPv4 address and model.
  bool IsPrinterAddressEqual(PrinterAddress* other) override;

  virtual OptString GetPrinterIPString() { return ipv4_; }
  virtual std::string GetPrinterParamsString() { return GetWendrelParams(); }
  virtual OptString GetPrinterName() { return name_; }
  virtual void SetPrinterAddress(OptString ipv4) { ipv4_ = std::move(ipv4); }
  virtual void SetPrinterName(OptString name) { name_ = std::move(name); }
  virtual void SetIPv6Address(OptString ipv6) { ipv6_ = std::move(ipv6); }
  virtual OptString IPv6Address() { return ipv6_; }
  virtual bool IsIPAddressEqual(PrinterAddress* other);
  // 0, or -50 when the string is null or lacks the class's tag.
  virtual int ParseAddressString(const char* addressString);
  virtual bool IsPrinterAddressStringValid(const char* addressString);

  void SetPrinterInfo(OptString name, OptString model, OptString ipv4);

  // The printer's interface index, ":", and that interface's MAC bytes in
  // lower-case hexadecimal joined by "." ("2:2.5a.c.7d.b1.4"); empty when
  // the printer does not say.
  std::string GetWendrelParams();

  // One SNMPv1 GET of `object` (dotted numeric identifier) from `host`
  // (dotted IPv4 address), waiting `timeout` hundredths of a second, once
  // retried. The value as text (a string's bytes, an integer in decimal),
  // or nothing on any failure.
  static OptString SnmpGet(const char* host, const char* object, int timeout);
  // The value's bytes when it is an octet string.
  static std::optional<std::vector<std::uint8_t>> SnmpGetData(const char* host, const char* object, int timeout);
  // The read community of these queries: the one set here, else the
  // application's "SNMPCommunity" preference, else "public".
  static void SetSnmpCommunity(std::string community);
  static std::string SnmpCommunity();

 protected:
  // The TCP/IP reading with the given tag.
  int ParseFields(const char* addressString, std::string_view tag);
  void AppendCommonFields(std::string& out, std::string_view tag, const OptString& name);

  OptString model_, ipv4_, name_, ipv6_;
};

}  // namespace tolvast

#endif
