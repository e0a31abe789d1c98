// Address strings: parsed, and the names formatted and parsed again.
#include "Address.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The copy supplies the closing null the parsers need; through c_str() they see the input up to
  // its first null byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  si::Address* address = nullptr;
  if (si::CreateAddressFromString(text.c_str(), &address) == si::kOK) {
    auto* usb = static_cast<si::USBAddress*>(address);
    si::USBAddress again;
    std::string vendor = *usb->VendorName(), product = *usb->ProductName(), serial = *usb->SerialNumber();
    // Names that SetNames refuses are passed over; accepted ones must come back unchanged from the
    // formatted string.
    if (again.SetNames(vendor.c_str(), product.c_str(), serial.c_str()) == si::kOK) {
      si::USBAddress parsed;
      if (parsed.SetAddressString(again.AddressString()->c_str()) != si::kOK || *parsed.VendorName() != vendor ||
          *parsed.ProductName() != product || *parsed.SerialNumber() != serial) {
        std::abort();  // the names must survive a round trip
      }
    }
    delete address;
  }
  // Runs for every input, including those refused as an address above.
  si::USBAddress query;
  query.ParseQuery(text.c_str());
  return 0;
}
