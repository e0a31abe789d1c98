// A device's answers to the device-ID and descriptor requests, taken in
// turn from the input: each answer a length byte pair and that many bytes.
#include "DeviceIdentity.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dot4;
  std::size_t at = 0;
  Dot4ControlIn control = [&](std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                              std::uint16_t length) -> std::optional<std::vector<std::uint8_t>> {
    if (size - at < 2) return std::nullopt;
    std::size_t n = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    if (n > length) n = length;  // a device never sends more than was asked for
    std::vector<std::uint8_t> reply(data + at, data + at + n);
    at += n;
    return reply;
  };
  Dot4DeviceIdentity identity;
  Dot4ReadDeviceIdentity(control, {}, &identity);
  return 0;
}
