// Scenario files of the simulated bus.
#include "SimulatedScenario.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trvusb::SimulatedScenario scenario;
  std::string error;
  trvusb::ParseSimulatedScenario(data, size, scenario, error);
  return 0;
}
