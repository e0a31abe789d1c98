// The USB bus as the device-access library sees it: the devices attached
// now, their descriptors, requests on the default pipe, and interfaces
// claimed for exclusive use with bulk transfers. Two buses stand behind
// it: the system's (libusb) and a simulated one, chosen once per process
// (USBBus::Shared).
#ifndef TRV_PLATFORM_USB_USBBUS_H
#define TRV_PLATFORM_USB_USBBUS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trvusb {

enum class Result { ok, timeout, stall, noDevice, io, busy, access, notFound, invalid };

inline constexpr std::uint8_t kTransferBulk = 2;

struct Endpoint {
  std::uint8_t address = 0;     // bit 7 set: device to host
  std::uint8_t attributes = 0;  // transfer type in the low two bits
  std::uint16_t maxPacketSize = 0;
  std::uint8_t interval = 0;
  bool IsIn() const { return (address & 0x80) != 0; }
  std::uint8_t TransferType() const { return attributes & 3; }
};

// One alternate setting of one interface of the active configuration.
struct InterfaceSetting {
  std::uint8_t number = 0;
  std::uint8_t alternate = 0;
  std::uint8_t interfaceClass = 0;
  std::uint8_t subclass = 0;
  std::uint8_t protocol = 0;
  std::vector<Endpoint> endpoints;
};

struct DeviceDescriptor {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  std::uint8_t manufacturerIndex = 0;  // string descriptor indexes; 0 = none
  std::uint8_t productIndex = 0;
  std::uint8_t serialIndex = 0;
};

// An interface claimed for exclusive use (the kernel's driver detached);
// the claim ends with the object.
class USBInterface {
 public:
  virtual ~USBInterface() = default;
  virtual Result CurrentAlternate(std::uint8_t& alternate) = 0;
  virtual Result SelectAlternate(std::uint8_t alternate) = 0;
  // timeoutMs 0 waits without limit.
  virtual Result BulkRead(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                          std::size_t& transferred) = 0;
  virtual Result BulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length, unsigned timeoutMs,
                           std::size_t& transferred) = 0;
  virtual Result ClearStall(std::uint8_t endpoint) = 0;
  virtual Result Abort(std::uint8_t endpoint) = 0;

  // Asynchronous bulk transfers, at most one per endpoint in flight, each
  // without time-out; `data` stays the caller's until the end. A started
  // transfer ends with one call of `done`, made by HandleEvents on the
  // thread that watches EventDescriptors() for readability. Transfers still
  // in flight when the interface goes end without a call.
  using TransferDone = void (*)(void* context, Result result, std::size_t transferred);
  virtual Result StartBulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t length, TransferDone done,
                           void* context) = 0;
  virtual std::vector<int> EventDescriptors() = 0;
  virtual void HandleEvents() = 0;
};

class USBDeviceHandle {
 public:
  virtual ~USBDeviceHandle() = default;
  virtual const DeviceDescriptor& Descriptor() const = 0;
  // Bus number in the top byte, then the port path one nibble per hop.
  virtual std::uint32_t LocationID() const = 0;
  // Names the attachment: the same while the device stays attached, never
  // the same for two devices attached at once.
  virtual std::string Identity() const = 0;
  virtual std::uint8_t ConfigurationValue() const = 0;
  // Every alternate setting of every interface of the active configuration.
  virtual std::vector<InterfaceSetting> Interfaces() const = 0;
  // A request on the default pipe from device to host.
  virtual Result ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                           std::uint8_t* data, std::uint16_t length, unsigned timeoutMs, std::size_t& transferred) = 0;
  virtual std::unique_ptr<USBInterface> Claim(std::uint8_t interfaceNumber, Result& result) = 0;
};

// Arrivals and removals of devices from the watch's making on (the devices
// attached before are the bus's Devices()). Each change is reported by a
// call of the watch's callback made by HandleEvents, on the thread that
// watches EventDescriptors() for readability. The watch ends with the
// object: no call is made after its destruction has begun.
class DeviceWatch {
 public:
  enum class Change { arrived, left };
  // A device that left answers Identity() and Descriptor() only.
  using Callback = void (*)(void* context, Change change, const std::shared_ptr<USBDeviceHandle>& device);
  virtual ~DeviceWatch() = default;
  virtual std::vector<int> EventDescriptors() = 0;
  virtual void HandleEvents() = 0;
  // True when the bus announces its changes; false when the watch looks at
  // the bus every half second instead.
  virtual bool Announced() const = 0;
};

class USBBus {
 public:
  virtual ~USBBus() = default;
  // The devices attached now, in bus order.
  virtual std::vector<std::shared_ptr<USBDeviceHandle>> Devices() = 0;
  // A watch of arrivals and removals; null when none can be made.
  virtual std::unique_ptr<DeviceWatch> WatchDevices(DeviceWatch::Callback callback, void* context) = 0;

  // The bus of the process: the simulated bus of the scenario that
  // TRV_USB_SCENARIO names when it is set, else the system's. A scenario
  // that cannot be read gives a bus without devices and Error() says why.
  static USBBus& Shared();
  virtual const std::string& Error() const = 0;
};

// The environment variable that selects the simulated bus.
inline constexpr const char* kUSBScenarioVariable = "TRV_USB_SCENARIO";

}  // namespace trvusb

#endif
