// What a device answers to GET_DEVICE_ID and GET_DESCRIPTOR: the first
// byte picks how many bytes the first answer gets, the rest is the answer.
#include "USBRequests.h"

#include <algorithm>
#include <cstring>

namespace {

class ReplyingDevice final : public trvusb::USBDeviceHandle {
 public:
  ReplyingDevice(const std::uint8_t* data, std::size_t size) : reply_(data, data + size) {}
  const trvusb::DeviceDescriptor& Descriptor() const override { return descriptor_; }
  std::uint32_t LocationID() const override { return 0; }
  std::string Identity() const override { return "fuzz"; }
  std::uint8_t ConfigurationValue() const override { return 1; }
  std::vector<trvusb::InterfaceSetting> Interfaces() const override {
    trvusb::InterfaceSetting printer;
    printer.interfaceClass = 7;
    printer.subclass = 1;
    return {printer};
  }
  trvusb::Result ControlIn(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::uint8_t* data,
                           std::uint16_t length, unsigned, std::size_t& transferred) override {
    transferred = std::min<std::size_t>(length, reply_.size());
    if (transferred) std::memcpy(data, reply_.data(), transferred);
    return trvusb::Result::ok;
  }
  std::unique_ptr<trvusb::USBInterface> Claim(std::uint8_t, trvusb::Result& result) override {
    result = trvusb::Result::notFound;
    return nullptr;
  }

 private:
  trvusb::DeviceDescriptor descriptor_;
  std::vector<std::uint8_t> reply_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReplyingDevice device(data, size);
  si::Text id = si::GetDeviceIDOverUSB(device);
  if (id && id->size() + 2 > size) __builtin_trap();  // never more than the device sent
  si::DeviceIDValue(id, "MANUFACTURER:", "MFG:");
  si::CopyUSBStringDescriptor(device, 1);
  return 0;
}
