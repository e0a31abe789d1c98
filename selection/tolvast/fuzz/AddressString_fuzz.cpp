// Address strings from outside: every kind reads without fault, and the
// offline kinds write a string that reads back as the same kind. The same
// bytes as the device URI of a browser's printer dictionary make USB and
// Bonjour addresses without fault.
#include <Tolvast/PrinterAddress.h>
#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void FromPrinterDictionary(const uint8_t* data, size_t size) {
  CFStringRef uri = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
  if (uri == nullptr) return;
  const void* keys[] = {CFSTR("DeviceURI"), CFSTR("Model")};
  const void* values[] = {uri, uri};
  CFDictionaryRef printer =
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  tolvast::USBPrinterAddress usb(printer);
  if (usb.GetPrinterModel() && usb.GetPrinterModel()->size() > size) __builtin_trap();
  (void)usb.GetDeviceURI();
  tolvast::RendezvousPrinterAddress zcf(printer);
  (void)zcf.GetPrinterRendezvousNameString();
  CFRelease(printer);
  CFRelease(uri);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FromPrinterDictionary(data, size);
  std::string text(reinterpret_cast<const char*>(data), size);
  // The factory takes zero-terminated text; network kinds are read but not
  // written (writing asks the printer).
  std::unique_ptr<tolvast::PrinterAddress> a(
      tolvast::PrinterAddress::CreatePrinterAddressFromString(text.c_str(), "mdns://x"));
  if (!a) return 0;
  (void)a->GetPrinterModel();
  (void)a->GetPrinterNameDisplayString();
  auto type = a->GetPrinterAddressType();
  if (type == tolvast::kUSBAddressType || type == tolvast::kATAddressType) {
    std::string written = a->GetPrinterAddressAsString();
    std::unique_ptr<tolvast::PrinterAddress> again(
        tolvast::PrinterAddress::CreatePrinterAddressFromString(written.c_str(), nullptr));
    if (!again || again->GetPrinterAddressType() != type) __builtin_trap();
  }
  return 0;
}
