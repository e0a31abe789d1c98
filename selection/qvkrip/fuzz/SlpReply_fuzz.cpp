// SLP replies as the discovery socket receives them: any bytes are decoded or
// refused with the library's error, never read past their end; a datagram
// names a responder only when it decodes and answers a request sent.
#include <qvkrip/PrinterDiscoveryHandler.h>
#include <qvkrip/SlpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // the receive buffer's size
  QV::SNMP_Printing::SlpV1Support slp;
  std::map<std::string, std::string> attributes;
  const std::deque<std::uint16_t> sent = {0x8001, 0x9A3C};
  const bool answer = QV::SNMP_Printing::IsAnswerToRequest(data, static_cast<unsigned>(size), sent);
  try {
    slp.decodeAttribReply("x-qvnp-discover", data, static_cast<unsigned>(size), attributes);
  } catch (const QV::SNMP_Printing::ThreadSafeException&) {
    if (!attributes.empty() || answer) std::abort();  // a refused reply leaves no entries, names no responder
    return 0;
  }
  const unsigned xid = static_cast<unsigned>(data[10] << 8 | data[11]);
  if (answer != (xid == 0x8001 || xid == 0x9A3C)) std::abort();
  std::size_t text = 0;
  for (const auto& [name, value] : attributes)
    text += name.size() + value.size();
  if (text > size) std::abort();  // the entries come from the reply's bytes
  return 0;
}
