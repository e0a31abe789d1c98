// Address strings from outside: every kind reads without fault, and the
// offline kinds write a string that reads back as the same kind.
#include <Tolvast/PrinterAddress.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
