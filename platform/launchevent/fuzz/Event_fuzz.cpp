// Launch events as a listener receives them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LaunchEvent/LaunchEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  launchevent::Event event;
  std::string error;
  if (!launchevent::Decode(data, size, event, error)) return 0;
  // What decodes encodes to an event that decodes the same.
  const std::string bytes = launchevent::Encode(event);
  launchevent::Event again;
  if (!launchevent::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), again, error) ||
      again.parameters.size() != event.parameters.size())
    __builtin_trap();
  for (std::size_t i = 0; i < event.parameters.size(); ++i) {
    if (again.parameters[i].text != event.parameters[i].text || again.parameters[i].items != event.parameters[i].items)
      __builtin_trap();
  }
  return 0;
}
