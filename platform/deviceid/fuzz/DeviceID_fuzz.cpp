// Device IDs as a printer or a peer sends them: every reader, as bytes and
// as a string. Input: "<values>\n<device ID>" or a device ID alone.
#include <DeviceID/DMDeviceID.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// CFRelease must not be given NULL, which the readers return for a missing field.
void Drop(CFTypeRef cf) {
  if (cf) CFRelease(cf);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Used when the input has no newline and is a device ID alone.
  std::string values = "PCL, NVL";
  std::string id = input;
  // The first newline splits: "A,B\nCMD:A;" gives the values "A,B" and the ID "CMD:A;".
  if (std::size_t newline = input.find('\n'); newline != std::string::npos) {
    values = input.substr(0, newline);
    id = input.substr(newline + 1);
  }
  // The byte readers take C strings, so the ID ends at its first NUL; the string readers below get
  // it whole.
  const std::string bytes = id.substr(0, id.find('\0'));
  char *model = nullptr, *maker = nullptr, *description = nullptr;
  ParseDeviceStatusString(bytes.c_str(), &model, &maker, &description);
  std::free(model);
  std::free(maker);
  std::free(description);
  // The input's size serves as the channel, cut to 16 bits.
  CheckBiDiChannelExists(bytes.c_str(), static_cast<uint16_t>(size));

  CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(id.data()),
                                          static_cast<CFIndex>(id.size()), kCFStringEncodingUTF8, false);
  CFStringRef v = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(values.data()),
                                          static_cast<CFIndex>(values.size()), kCFStringEncodingUTF8, false);
  // Bytes that are not valid UTF-8 give no string.
  if (s) {
    CFStringRef m = nullptr, f = nullptr, d = nullptr;
    ParseDeviceStatusCFString(s, &m, &f, &d);
    Drop(m);
    Drop(f);
    Drop(d);
    Drop(DeviceIDCreateValueList(s, CFSTR("SN:"), CFSTR("SERN:")));
    if (v) {
      CFRange r = DeviceIDSupportedValue(v, s, CFSTR("CMD:"), CFSTR("COMMAND SET:"));
      // A match must lie within the values; the trap makes a breach a crash that the fuzzer
      // reports.
      if (r.length > 0 && (r.location < 0 || r.location + r.length > CFStringGetLength(v))) __builtin_trap();
      // An ID without "XYZ:" takes the anchored comparison through key 2.
      DeviceIDSupportedValue(v, s, CFSTR("XYZ:"), CFSTR("CMD:"));
    }
  }
  Drop(s);
  Drop(v);
  return 0;
}
