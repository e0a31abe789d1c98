// SLP replies as the discovery socket receives them: any bytes are decoded or
// refused with the library's error, never read past their end.
#include <qvkrip/SlpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // the receive buffer's size
  QV::SNMP_Printing::SlpV1Support slp;
  std::map<std::string, std::string> attributes;
  try {
    slp.decodeAttribReply("x-qvnp-discover", data, static_cast<unsigned>(size), attributes);
  } catch (const QV::SNMP_Printing::ThreadSafeException&) {
    if (!attributes.empty()) std::abort();  // a refused reply leaves no entries
    return 0;
  }
  std::size_t text = 0;
  for (const auto& [name, value] : attributes)
    text += name.size() + value.size();
  if (text > size) std::abort();  // the entries come from the reply's bytes
  return 0;
}
