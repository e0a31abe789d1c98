// What a device answers to GET_DEVICE_ID and GET_DESCRIPTOR: the first
// byte picks how many bytes the first answer gets, the rest is the answer.
#include "../tests/ReplyingPrinter.h"
#include "USBRequests.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trvusb_test::ReplyingPrinter device;
  device.reply.assign(data, data + size);
  si::Text id = si::GetDeviceIDOverUSB(device);
  if (id && id->size() + 2 > size) __builtin_trap();  // never more than the device sent
  si::DeviceIDValue(id, "MANUFACTURER:", "MFG:");
  si::CopyUSBStringDescriptor(device, 1);
  return 0;
}
