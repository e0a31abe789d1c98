// Who the printer is: the IEEE 1284 device ID read with the printer-class
// request, its manufacturer, model, serial number and command set, and the
// USB string descriptors for whichever of the first three it lacks.
#ifndef TRV_DOT4D_DEVICEIDENTITY_H
#define TRV_DOT4D_DEVICEIDENTITY_H

#include "Transport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dot4 {

// A request on the default pipe (type, request, value, index, length): the
// bytes the device sent, or nothing when the request failed.
using Dot4ControlIn = std::function<std::optional<std::vector<std::uint8_t>>(
    std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length)>;

struct Dot4InterfaceInfo {
  std::uint8_t configuration = 1;
  std::uint8_t number = 0;
  std::uint8_t alternate = 0;
};

// The device ID, or nothing: at most the bytes the device sent, whatever
// its length field says; a length above 253 is asked for again in full.
// `problem`, when given, says why there is nothing (empty when there is).
std::optional<std::string> Dot4ReadDeviceID(const Dot4ControlIn& control, const Dot4InterfaceInfo& interface,
                                            std::string* problem = nullptr);
// The text of string descriptor `index` in `language`; nothing for index 0.
std::optional<std::string> Dot4ReadStringDescriptor(const Dot4ControlIn& control, std::uint8_t index,
                                                    std::uint16_t language);
void Dot4ReadDeviceIdentity(const Dot4ControlIn& control, const Dot4InterfaceInfo& interface,
                            Dot4DeviceIdentity* identity);

}  // namespace dot4

#endif
