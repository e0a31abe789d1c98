// Scenario files of the simulated bus, read and then answered: each
// device's device-ID replies in turn and its scripted writes.
#include "SimulatedBus.h"
#include "SimulatedScenario.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trvusb::SimulatedScenario scenario;
  std::string error;
  if (!trvusb::ParseSimulatedScenario(data, size, scenario, error)) return 0;
  for (auto& device : scenario.devices) {
    device.writeRecord.clear();  // the fuzzer writes no files
    device.reads.clear();        // nor waits out scripted time-outs
  }
  auto bus = trvusb::MakeSimulatedBus(std::move(scenario), error);
  std::vector<std::uint8_t> buffer(1024);
  const std::uint8_t bytes[16] = {};
  for (const auto& device : bus->Devices()) {
    std::size_t n = 0;
    for (std::uint16_t room : {1024, 4, 1024, 1024}) {
      device->ControlIn(0xA1, 0, 0, 0, buffer.data(), room, 10, n);
    }
    for (const auto& setting : device->Interfaces()) {
      for (const auto& endpoint : setting.endpoints) {
        if (endpoint.IsIn()) continue;
        trvusb::Result result;
        auto claimed = device->Claim(setting.number, result);
        for (int i = 0; claimed && i < 4; ++i) {
          claimed->BulkWrite(endpoint.address, bytes, sizeof bytes, 10, n);
        }
        break;
      }
    }
  }
  return 0;
}
