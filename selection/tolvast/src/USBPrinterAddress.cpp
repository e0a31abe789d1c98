#include <Tolvast/USBPrinterAddress.h>

#include "AddressFields.h"

namespace tolvast {

USBPrinterAddress::USBPrinterAddress(std::string_view s) {
  if (!Contains(s, "USB;")) return;
  name_ = ReadField(s, "Name:");
  model_ = ReadField(s, "MDL:");
  manufacturer_ = ReadField(s, "MANUFACTURER:");
  serial_ = ReadField(s, "SN:", /*toEndWhenOpen=*/true);
  vendorID_ = static_cast<std::uint16_t>(ReadNumberField(s, "VID:", 16));
  productID_ = static_cast<std::uint16_t>(ReadNumberField(s, "PID:", 16));
  locationID_ = ReadNumberField(s, "LID:", 32);
}

USBPrinterAddress::USBPrinterAddress(OptString name, OptString manufacturer, OptString model, OptString serial)
    : name_(std::move(name)), manufacturer_(std::move(manufacturer)), model_(std::move(model)),
      serial_(std::move(serial)) {}

USBPrinterAddress::USBPrinterAddress(OptString manufacturer, OptString model, OptString serial,
                                     std::uint16_t vendorID, std::uint16_t productID, std::uint32_t locationID)
    : manufacturer_(std::move(manufacturer)), model_(std::move(model)), serial_(std::move(serial)),
      vendorID_(vendorID), productID_(productID), locationID_(locationID) {}

std::string USBPrinterAddress::GetPrinterAddressAsString() {
  std::string out = "USB;";
  AppendField(out, "MDL:", model_);
  AppendField(out, "MANUFACTURER:", manufacturer_);
  AppendField(out, "SN:", serial_);
  AppendField(out, "Name:", name_);
  AppendField(out, "VID:", std::to_string(vendorID_));
  AppendField(out, "PID:", std::to_string(productID_));
  AppendField(out, "LID:", std::to_string(locationID_));
  AppendQueueId(out);
  return out;
}

bool USBPrinterAddress::IsPrinterAddressEqual(PrinterAddress* other) {
  auto* usb = dynamic_cast<USBPrinterAddress*>(other);
  return usb != nullptr && SameText(model_, usb->model_) && SameText(serial_, usb->serial_);
}

std::string USBPrinterAddress::GetDeviceURI() {
  return "usb://" + manufacturer_.value_or("") + "/" + model_.value_or("") + "?serial=" + serial_.value_or("");
}

}  // namespace tolvast
