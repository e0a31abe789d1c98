// The simulated bus: the devices of a scenario, with their descriptors,
// device ID, interfaces and a script of what bulk reads answer.
#ifndef TRV_PLATFORM_USB_SIMULATEDBUS_H
#define TRV_PLATFORM_USB_SIMULATEDBUS_H

#include "SimulatedScenario.h"

#include <memory>

namespace trvusb {

std::unique_ptr<USBBus> MakeSimulatedBus(SimulatedScenario scenario, std::string error);

}  // namespace trvusb

#endif
