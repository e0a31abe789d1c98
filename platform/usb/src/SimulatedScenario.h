// The simulated bus's scenario: the devices it shows, read from the
// property list that TRV_USB_SCENARIO names (README.md has the format).
// The reader is bounded (file size, counts, values checked by type and
// range) and answers a readable error for every file it refuses.
#ifndef TRV_PLATFORM_USB_SIMULATEDSCENARIO_H
#define TRV_PLATFORM_USB_SIMULATEDSCENARIO_H

#include <usb/USBBus.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trvusb {

struct SimulatedRead {
  enum class Kind { data, stall, timeout, unplug };
  Kind kind = Kind::data;
  std::vector<std::uint8_t> bytes;
};

// What one bulk write answers: at most `accept` bytes taken (0: none, and
// still a success), or a stall.
struct SimulatedWrite {
  enum class Kind { accept, stall };
  Kind kind = Kind::accept;
  std::size_t accept = 0;
};

struct SimulatedDevice {
  DeviceDescriptor descriptor;
  std::uint32_t location = 0;
  std::uint8_t configurationValue = 1;
  std::map<std::uint8_t, std::vector<std::uint8_t>> strings;  // index -> whole descriptor
  bool hasDeviceIDReply = false;
  std::vector<std::uint8_t> deviceIDReply;  // what GET_DEVICE_ID answers, length field included
  // "DeviceIDs": the replies GET_DEVICE_ID answers in turn (length fields
  // included), the last one again once the list is used up.
  std::vector<std::vector<std::uint8_t>> deviceIDReplies;
  std::vector<InterfaceSetting> interfaces;
  std::vector<SimulatedRead> reads;
  std::vector<SimulatedWrite> writes;  // in order; writes after the last take everything
  std::string presentWhile;            // attached while this file exists ("" = always)
  std::string writeRecord;             // file that receives the bytes written ("" = dropped)
  bool writeStall = false;             // every write stalls
};

struct SimulatedScenario {
  std::vector<SimulatedDevice> devices;
};

inline constexpr std::size_t kScenarioMaxBytes = 1 << 20;
inline constexpr std::size_t kScenarioMaxDevices = 64;
inline constexpr std::size_t kScenarioMaxItems = 4096;

bool ParseSimulatedScenario(const std::uint8_t* bytes, std::size_t length, SimulatedScenario& scenario,
                            std::string& error);
bool LoadSimulatedScenario(const std::string& path, SimulatedScenario& scenario, std::string& error);

}  // namespace trvusb

#endif
