/*
 * Asks a printer for its identity with control transfers and turns the raw answers into Text.
 * GetDeviceIDOverUSB and CopyUSBStringDescriptor talk to the device, each request limited to
 * kRequestTimeoutMs, and give nullopt when it fails. DeviceIDValue then picks single fields out of
 * an ID already read, while HasUSBInterface looks only at the interface list.
 */
#include "USBRequests.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <DeviceID/DMDeviceID.h>

#include <vector>

namespace si {
namespace {

constexpr unsigned kRequestTimeoutMs = 5000;

}  // namespace

Text GetDeviceIDOverUSB(trvusb::USBDeviceHandle& device) {
  const trvusb::InterfaceSetting* printer = nullptr;
  std::vector<trvusb::InterfaceSetting> interfaces = device.Interfaces();
  for (const auto& s : interfaces) {
    if (s.interfaceClass == kPrinterClass && s.subclass == kPrinterSubclass) {
      printer = &s;
      break;
    }
  }
  if (!printer) return std::nullopt;
  // The request takes a zero-based configuration index, so configuration value 1 is sent as 0. The
  // index word has the interface number in its high byte and the alternate setting in its low one:
  // interface 1, alternate 0 gives 0x0100.
  std::uint16_t value = static_cast<std::uint16_t>(device.ConfigurationValue() - 1);
  std::uint16_t index = static_cast<std::uint16_t>(printer->number << 8 | printer->alternate);
  std::vector<std::uint8_t> buffer(256);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::size_t got = 0;
    if (device.ControlIn(0xA1, 0, value, index, buffer.data(), static_cast<std::uint16_t>(buffer.size()),
                         kRequestTimeoutMs, got) != trvusb::Result::ok ||
        got < 2) {
      return std::nullopt;
    }
    // The length is big-endian and counts its own two bytes: 0x01 0x2C means 300, more than the
    // 256 of the first buffer, so a second request asks for 300. A length of 2 is an empty ID, not
    // a missing one.
    std::size_t length = static_cast<std::size_t>(buffer[0]) << 8 | buffer[1];
    if (length < 2) return std::nullopt;
    if (length > buffer.size() && attempt == 0) {
      buffer.resize(length);  // asked again with room for all of it
      continue;
    }
    // Only what the device sent counts, whatever its length field claims.
    std::size_t end = std::min(length, got);
    return std::string(reinterpret_cast<const char*>(buffer.data()) + 2, end - 2);
  }
  return std::nullopt;
}

Text CopyUSBStringDescriptor(trvusb::USBDeviceHandle& device, std::uint8_t index) {
  std::uint8_t buffer[256];
  std::size_t got = 0;
  if (device.ControlIn(0x80, 6, static_cast<std::uint16_t>(0x0300 + index), 0x0409, buffer, 256, kRequestTimeoutMs,
                       got) != trvusb::Result::ok ||
      got == 0) {
    return std::nullopt;
  }
  // Byte 0 counts the two header bytes as well: 10 declares 4 UTF-16 units, but with 7 bytes
  // received only (7 - 2) / 2 = 2 are taken and the odd byte is dropped.
  std::size_t declared = buffer[0] >= 2 ? (buffer[0] - 2) / 2 : 0;
  std::size_t count = std::min(declared, got >= 2 ? (got - 2) / 2 : 0);  // bounded by the bytes sent
  std::vector<UniChar> chars;
  for (std::size_t i = 0; i < count; ++i) {
    chars.push_back(static_cast<UniChar>(buffer[2 + 2 * i] | buffer[3 + 2 * i] << 8));
  }
  while (!chars.empty() && chars.back() == 0)
    chars.pop_back();
  TRVCFOwner<CFStringRef> text(CFStringCreateWithCharacters(nullptr, chars.data(), static_cast<CFIndex>(chars.size())));
  return CopyUTF8(text);
}

bool HasUSBInterface(const trvusb::USBDeviceHandle& device, std::uint8_t interfaceClass, std::uint8_t subclass) {
  for (const auto& s : device.Interfaces()) {
    if (s.interfaceClass == interfaceClass && s.subclass == subclass) return true;
  }
  return false;
}

Text DeviceIDValue(const Text& deviceID, const char* key1, const char* key2) {
  if (!deviceID) return std::nullopt;
  TRVCFOwner<CFStringRef> id(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(deviceID->data()),
                                                     static_cast<CFIndex>(deviceID->size()), kCFStringEncodingUTF8,
                                                     false));
  // Bytes that are not valid UTF-8 make the first conversion fail; ISO Latin-1 has a character for
  // each byte value, so the ID can still be searched.
  if (!id) {
    id = TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(deviceID->data()),
                                                         static_cast<CFIndex>(deviceID->size()),
                                                         kCFStringEncodingISOLatin1, false));
  }
  TRVCFOwner<CFStringRef> k1(CFStringCreateWithCString(nullptr, key1, kCFStringEncodingUTF8));
  TRVCFOwner<CFStringRef> k2(key2 ? CFStringCreateWithCString(nullptr, key2, kCFStringEncodingUTF8) : nullptr);
  if (!id) return std::nullopt;
  TRVCFOwner<CFStringRef> value(DeviceIDCreateValueList(id, k1, k2));
  return CopyUTF8(value);
}

}  // namespace si
