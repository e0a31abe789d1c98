/*
 * Collects the printer's identity through a control-request function supplied by the caller. The
 * device ID comes first and is split into fields by key; string descriptors then fill in only what
 * is still lacking. Each field has a flag that tells an absent value from an empty one. Lengths
 * stated by the device are cut to the bytes that really arrived before any text is decoded.
 */
#include "DeviceIdentity.h"

#include <CoreFoundation/CoreFoundation.h>
#include <DeviceID/DMDeviceID.h>

#include <CFStringText.h>

#include <algorithm>

namespace dot4 {
namespace {

// The USB language ID of US English, used without asking the device which languages it has.
constexpr std::uint16_t kEnglish = 0x0409;

// A UTF-8 copy of a CF string, zero characters included; released here.
std::optional<std::string> Take(CFStringRef string) {
  if (!string) return std::nullopt;
  std::string text;
  const bool whole = cftext::UTF8(string, text);
  CFRelease(string);
  if (!whole) return std::nullopt;
  return text;
}

// Looks a field up under its short and its long key. The string it gets back is passed to Take,
// which releases it.
std::optional<std::string> Field(CFStringRef id, const char* key1, const char* key2) {
  CFStringRef k1 = CFStringCreateWithCString(nullptr, key1, kCFStringEncodingUTF8);
  CFStringRef k2 = CFStringCreateWithCString(nullptr, key2, kCFStringEncodingUTF8);
  std::optional<std::string> value;
  if (k1 && k2) value = Take(DeviceIDCreateValueList(id, k1, k2));
  if (k1) CFRelease(k1);
  if (k2) CFRelease(k2);
  return value;
}

// A missing value leaves the field and its flag as they were.
void Set(std::string& field, bool& has, std::optional<std::string> value) {
  if (!value) return;
  field = std::move(*value);
  has = true;
}

}  // namespace

std::optional<std::string> Dot4ReadDeviceID(const Dot4ControlIn& control, const Dot4InterfaceInfo& interface,
                                            std::string* problem) {
  std::string ignored;
  if (!problem) problem = &ignored;
  *problem = "no reply";
  // The request takes the configuration counted from zero, so configuration 1 goes out as 0. In
  // the index, interface 1 with alternate 2 gives 0x0102.
  const auto value = static_cast<std::uint16_t>(interface.configuration - 1);
  const auto index = static_cast<std::uint16_t>(interface.number << 8 | interface.alternate);
  std::optional<std::vector<std::uint8_t>> reply = control(0xA1, 0, value, index, 256);
  if (!reply || reply->size() < 2) return std::nullopt;
  // Big-endian, and it counts its own two bytes: 0x00 0x40 means 64, of which 62 are text.
  std::size_t length = static_cast<std::size_t>((*reply)[0]) << 8 | (*reply)[1];
  *problem = "an empty reply";
  if (length < 2) return std::nullopt;
  // The whole ID is read again with the stated length, so 0x01 0x40 asks for 320 bytes. The length
  // is then taken afresh from the second reply.
  if (length >= 254) {
    *problem = "no reply";
    reply = control(0xA1, 0, value, index, static_cast<std::uint16_t>(length));
    if (!reply || reply->size() < 2) return std::nullopt;
    length = static_cast<std::size_t>((*reply)[0]) << 8 | (*reply)[1];
    *problem = "an empty reply";
    if (length < 2) return std::nullopt;
  }
  // Only bytes the device sent count.
  const std::size_t end = std::min(length, reply->size());
  // Only the two length bytes came; the problem still reads "an empty reply".
  if (end <= 2) return std::nullopt;
  CFStringRef text =
      CFStringCreateWithBytes(nullptr, reply->data() + 2, static_cast<CFIndex>(end - 2), kCFStringEncodingUTF8, false);
  *problem = "a reply that is not UTF-8";
  std::optional<std::string> id = Take(text);
  if (id) problem->clear();
  return id;
}

std::optional<std::string> Dot4ReadStringDescriptor(const Dot4ControlIn& control, std::uint8_t index,
                                                    std::uint16_t language) {
  if (index == 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> reply =
      control(0x80, 6, static_cast<std::uint16_t>(0x0300 + index), language, 258);
  if (!reply || reply->empty()) return std::nullopt;
  const std::size_t declared = (*reply)[0];
  if (declared > 258) return std::nullopt;
  const std::size_t end = std::min(declared, reply->size());
  // Two header bytes precede the UTF-16 units: 10 bytes hold 4 units, and the division drops an
  // odd last byte.
  const std::size_t units = end >= 2 ? (end - 2) / 2 : 0;
  std::vector<UniChar> chars(units);
  for (std::size_t i = 0; i < units; ++i) {
    chars[i] = static_cast<UniChar>((*reply)[2 + 2 * i] | (*reply)[3 + 2 * i] << 8);
  }
  return Take(CFStringCreateWithCharacters(nullptr, chars.data(), static_cast<CFIndex>(units)));
}

void Dot4ReadDeviceIdentity(const Dot4ControlIn& control, const Dot4InterfaceInfo& interface,
                            Dot4DeviceIdentity* identity) {
  *identity = Dot4DeviceIdentity{};
  if (std::optional<std::string> text = Dot4ReadDeviceID(control, interface, &identity->deviceIDProblem)) {
    // Goes through c_str(), so fields are looked for only up to the first zero byte of the ID.
    CFStringRef id = CFStringCreateWithCString(nullptr, text->c_str(), kCFStringEncodingUTF8);
    if (id) {
      Set(identity->commandSet, identity->hasCommandSet, Field(id, "CMD:", "COMMAND SET:"));
      Set(identity->model, identity->hasModel, Field(id, "MDL:", "MODEL:"));
      Set(identity->manufacturer, identity->hasManufacturer, Field(id, "MFG:", "MANUFACTURER:"));
      Set(identity->serialNumber, identity->hasSerialNumber, Field(id, "SERN:", "SN:"));
      CFRelease(id);
    }
  }
  // The command set is not tested here, because no string descriptor stands in for it.
  if (identity->hasModel && identity->hasManufacturer && identity->hasSerialNumber) return;
  // The device descriptor: bytes 14, 15 and 16 are the string indexes of manufacturer, product and
  // serial number, so 17 of its 18 bytes are enough.
  std::optional<std::vector<std::uint8_t>> descriptor = control(0x80, 6, 0x0100, 0, 18);
  if (!descriptor || descriptor->size() < 17) return;
  const std::vector<std::uint8_t>& d = *descriptor;
  if (!identity->hasModel) Set(identity->model, identity->hasModel, Dot4ReadStringDescriptor(control, d[15], kEnglish));
  if (!identity->hasManufacturer) {
    Set(identity->manufacturer, identity->hasManufacturer, Dot4ReadStringDescriptor(control, d[14], kEnglish));
  }
  if (!identity->hasSerialNumber) {
    if (std::optional<std::string> serial = Dot4ReadStringDescriptor(control, d[16], kEnglish)) {
      // Take keeps zero characters, so they are removed here. A serial number made only of them
      // ends up empty but still counts as present.
      serial->erase(std::remove(serial->begin(), serial->end(), '\0'), serial->end());
      Set(identity->serialNumber, identity->hasSerialNumber, std::move(serial));
    }
  }
}

}  // namespace dot4
