// SNMP response messages from outside through decodeOidResponse: any bytes
// give the first binding's value or the library's error, never more value
// bytes than the buffer holds. A decoded value is then read as a printer's
// device ID: its model (as UTF-8 or else Mac OS Roman text, which every byte
// string is), and the device URI made with it.
#include <qvkrip/NetworkPrinterHandler.h>
#include <qvkrip/SnmpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ReadAsDeviceID(const std::string& deviceID) {
  using QV::SNMP_Printing::ANetworkPrinterHandler;
  std::string model = ANetworkPrinterHandler::ExtractModelName(deviceID);
  if (model.size() > deviceID.size() || model.find(';') != std::string::npos) std::abort();
  CFStringRef text = ANetworkPrinterHandler::CreateOctetStringText(model);
  if (text == nullptr) std::abort();
  CFStringRef uri = ANetworkPrinterHandler::CreateWendrelURI(CFSTR("10.0.0.2"), text, CFSTR("2:0.1b.78.a.bc.de"));
  if (uri == nullptr) std::abort();
  CFRelease(uri);
  CFRelease(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;  // one datagram
  using namespace QV::SNMP_Printing;
  for (SnmpVersion version : {kSnmpVersion1, kSnmpVersion2c}) {
    SnmpPlusPlus snmp(version, "public", IPAddress{0, 1});
    std::uint8_t value[1024];
    unsigned length = 0;
    try {
      snmp.decodeOidResponse("1.3.6.1.4.1.11.2.3.9.1.1.7.0", data, static_cast<unsigned>(size), value, sizeof value,
                             length);
    } catch (const ThreadSafeException&) {
      continue;
    }
    if (length > sizeof value || length > size) std::abort();
    ReadAsDeviceID(std::string(reinterpret_cast<const char*>(value), length));
  }
  // The bytes themselves as a device ID.
  ReadAsDeviceID(std::string(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096));
  return 0;
}
