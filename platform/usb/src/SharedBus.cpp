// The bus of the process, chosen on first use.
#include "SimulatedBus.h"
#include "SystemBus.h"

#include <cstdlib>

namespace trvusb {

USBBus& USBBus::Shared() {
  static USBBus* const bus = [] {
    const char* path = std::getenv(kUSBScenarioVariable);
    if (path && *path) {
      SimulatedScenario scenario;
      std::string error;
      if (!LoadSimulatedScenario(path, scenario, error)) scenario = SimulatedScenario();
      return MakeSimulatedBus(std::move(scenario), std::move(error)).release();
    }
    return MakeSystemBus().release();
  }();  // lives as long as the process: callers may run at exit
  return *bus;
}

}  // namespace trvusb
