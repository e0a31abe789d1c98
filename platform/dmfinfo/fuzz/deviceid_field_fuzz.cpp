// Device IDs: any bytes give, for every key pair, nothing or a value that is
// a piece of the device ID right after a key, without a ";" and not starting
// with a blank.
#include "DMFDeviceIDField.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view id(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kKeys[][2] = {
      {"SERN:", "SN:"}, {"MFG:", "MANUFACTURER:"}, {"MDL:", "MODEL:"}, {"CMD:", "COMMAND SET:"}};
  for (const auto& keys : kKeys) {
    const auto value = DMFDeviceIDField(id, keys[0], keys[1]);
    if (!value) continue;
    if (value->data() < id.data() || value->data() + value->size() > id.data() + id.size()) std::abort();
    if (value->find(';') != std::string_view::npos) std::abort();
    if (!value->empty() && value->front() == ' ') std::abort();
    const std::size_t start = static_cast<std::size_t>(value->data() - id.data());
    const std::string_view before = id.substr(0, start);
    if (before.find_last_not_of(' ') == std::string_view::npos || (before.back() != ':' && before.back() != ' '))
      std::abort();
  }
  return 0;
}
