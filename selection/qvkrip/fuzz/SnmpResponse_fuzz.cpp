// SNMP response messages from outside through decodeOidResponse: any bytes
// give the first binding's value or the library's error, and never more
// value bytes than the buffer holds.
#include <qvkrip/SnmpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;  // one datagram
  using namespace QV::SNMP_Printing;
  for (SnmpVersion version : {kSnmpVersion1, kSnmpVersion2c}) {
    SnmpPlusPlus snmp(version, "public", IPAddress{0, 1});
    std::uint8_t value[32];
    unsigned length = 0;
    try {
      snmp.decodeOidResponse("1.3.6.1.2.1.1.5.0", data, static_cast<unsigned>(size), value, sizeof value, length);
    } catch (const ThreadSafeException&) {
      continue;
    }
    if (length > sizeof value || length > size) std::abort();
  }
  return 0;
}
