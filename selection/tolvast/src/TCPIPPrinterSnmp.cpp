// What a network printer tells about itself by SNMP: its params string, and
// the address built from a device-ID answer.
#include <Tolvast/TCPIPPrinterAddress.h>

#include "AddressFields.h"
#include "SnmpAnswer.h"
#include "SnmpObjects.h"

namespace tolvast {

namespace {
constexpr char kPrinterAddressIntToHexMap[] = "0123456789abcdef";

// The value behind `key` up to the next ";" or the end.
OptString DeviceIDValue(std::string_view deviceID, std::string_view key) {
  size_t at = deviceID.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = deviceID.substr(at + key.size());
  // Without a ";" find gives npos, and substr then takes everything to the end. "MDL:Net 2;CLS:x"
  // gives "Net 2"; a key with nothing behind it gives an empty string, not an absent one.
  return std::string(rest.substr(0, rest.find(';')));
}
}  // namespace

// Two queries in sequence: the first asks for the interface index belonging to this IPv4 address,
// the second uses that index to ask for the physical address. No address or no bytes gives an
// empty string.
std::string TCPIPPrinterAddress::GetWendrelParams() {
  std::string params;
  if (!ipv4_) return params;
  OptString index = SnmpGet(ipv4_->c_str(), (kInterfaceIndexObject + *ipv4_).c_str(), 100);
  std::string macObject = kPhysicalAddressObject + index.value_or("");
  auto bytes = SnmpGetData(ipv4_->c_str(), macObject.c_str(), 100);
  if (!bytes) return params;
  return ParamsString(index.value_or(""), *bytes);
}

// Index "2" with the bytes 0x00, 0x1b, 0x0a gives "2:0.1b.a": a high digit of zero is left out. No
// bytes give an empty string, without the index.
std::string ParamsString(const std::string& index, const std::vector<std::uint8_t>& bytes) {
  std::string params;
  if (bytes.empty()) return params;
  params = index + ":";
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::uint8_t b = bytes[i];
    if (i > 0) params += '.';
    if (b >= 16) params += kPrinterAddressIntToHexMap[b >> 4];
    params += kPrinterAddressIntToHexMap[b & 15];
  }
  return params;
}

TCPIPPrinterAddress::TCPIPPrinterAddress(const std::string& ipv4Address, std::string_view deviceID)
    : ipv4_(ipv4Address) {
  model_ = DeviceIDValue(deviceID, "MDL:");
  // Tried only when "MDL:" is absent; an "MDL:" with an empty value counts as found.
  if (!model_) model_ = DeviceIDValue(deviceID, "MODEL:");
  OptString systemName = SnmpGet(ipv4Address.c_str(), kSystemNameObject, 5);
  name_ = (systemName && !systemName->empty()) ? systemName : model_;
  // Must stay after the name is chosen: with neither a system name nor a model, name_ stays absent
  // while model_ becomes empty.
  if (!model_) model_ = std::string();
}

}  // namespace tolvast
