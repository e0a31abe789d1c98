// Private to the tests and fuzzers: a printer on the bus that answers every
// control request with fixed bytes (no more than the request asks for) and
// has no interface to claim.
#ifndef TRV_USBACCESS_TESTS_REPLYINGPRINTER_H
#define TRV_USBACCESS_TESTS_REPLYINGPRINTER_H

#include <usb/USBBus.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace trvusb_test {

class ReplyingPrinter final : public trvusb::USBDeviceHandle {
 public:
  std::vector<std::uint8_t> reply;
  // The length of each control request, in order.
  std::vector<std::uint16_t> lengthsAsked;

  const trvusb::DeviceDescriptor& Descriptor() const override { return descriptor_; }
  std::uint32_t LocationID() const override { return 0; }
  std::string Identity() const override { return "fake"; }
  std::uint8_t ConfigurationValue() const override { return 1; }
  std::vector<trvusb::InterfaceSetting> Interfaces() const override {
    trvusb::InterfaceSetting printer;
    printer.interfaceClass = 7;
    printer.subclass = 1;
    return {printer};
  }
  trvusb::Result ControlIn(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::uint8_t* data,
                           std::uint16_t length, unsigned, std::size_t& transferred) override {
    lengthsAsked.push_back(length);
    transferred = std::min<std::size_t>(length, reply.size());
    if (transferred) std::memcpy(data, reply.data(), transferred);
    return trvusb::Result::ok;
  }
  std::unique_ptr<trvusb::USBInterface> Claim(std::uint8_t, trvusb::Result& result) override {
    result = trvusb::Result::notFound;
    return nullptr;
  }

 private:
  trvusb::DeviceDescriptor descriptor_;
};

}  // namespace trvusb_test

#endif  // TRV_USBACCESS_TESTS_REPLYINGPRINTER_H
