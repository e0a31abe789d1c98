/*
 * Holds what identifies a USB printer: its texts and its vendor, product and location numbers. An
 * object comes from a "USB;" string, from separate values, or from a dictionary whose device URI
 * gives the texts and whose "Params" give the numbers. GetPrinterAddressAsString and GetDeviceURI
 * write the fields back in the two text forms that the constructors take apart.
 */
#include <Tolvast/USBPrinterAddress.h>

#include "AddressFields.h"
#include "PrinterDictionary.h"

namespace tolvast {

USBPrinterAddress::USBPrinterAddress(std::string_view s) {
  // Without the tag nothing is read and the fields keep their defaults.
  if (!Contains(s, "USB;")) return;
  name_ = ReadField(s, "Name:");
  model_ = ReadField(s, "MDL:");
  manufacturer_ = ReadField(s, "MANUFACTURER:");
  serial_ = ReadField(s, "SN:", /*toEndWhenOpen=*/true);
  vendorID_ = static_cast<std::uint16_t>(ReadNumberField(s, "VID:", 16));
  productID_ = static_cast<std::uint16_t>(ReadNumberField(s, "PID:", 16));
  locationID_ = ReadNumberField(s, "LID:", 32);
}

// All four parameters have one type, so swapped arguments still compile; keep to the order name,
// manufacturer, model, serial.
USBPrinterAddress::USBPrinterAddress(OptString name, OptString manufacturer, OptString model, OptString serial)
    : name_(std::move(name)),
      manufacturer_(std::move(manufacturer)),
      model_(std::move(model)),
      serial_(std::move(serial)) {}

// Takes no name, so name_ keeps its default.
USBPrinterAddress::USBPrinterAddress(OptString manufacturer, OptString model, OptString serial, std::uint16_t vendorID,
                                     std::uint16_t productID, std::uint32_t locationID)
    : manufacturer_(std::move(manufacturer)),
      model_(std::move(model)),
      serial_(std::move(serial)),
      vendorID_(vendorID),
      productID_(productID),
      locationID_(locationID) {}

USBPrinterAddress::USBPrinterAddress(CFDictionaryRef printerDict) {
  // Spaces are restored before the split, so each part comes out decoded. A missing URI becomes
  // "", has no scheme, and skips to the "Params" step.
  std::string uri = ReplaceAll(DictString(printerDict, CFSTR("DeviceURI")).value_or(""), "%20", " ");
  size_t scheme = uri.find("usb://");
  size_t slash = scheme == std::string::npos ? std::string::npos : uri.find('/', scheme + 6);
  if (slash != std::string::npos) {
    manufacturer_ = uri.substr(scheme + 6, slash - scheme - 6);
    std::string rest = uri.substr(slash + 1);
    size_t serial = rest.find("serial=");
    // Without "serial=" the model, name and serial stay unset, though the manufacturer is already
    // taken.
    if (serial != std::string::npos) {
      // The model ends before the query's "?".
      model_ = rest.substr(0, serial > 0 ? serial - 1 : 0);
      name_ = model_;
      serial_ = rest.substr(serial + 7);
    }
  }
  UpdatePrinterInfo(printerDict);
}

// Without "Params" the three numbers keep their values; with it all three are assigned anew.
void USBPrinterAddress::UpdatePrinterInfo(CFDictionaryRef printerDict) {
  CFDictionaryRef params = DictDictionary(printerDict, CFSTR("Params"));
  if (params == nullptr) return;
  vendorID_ = static_cast<std::uint16_t>(DictInteger(params, CFSTR("vendorID")));
  productID_ = static_cast<std::uint16_t>(DictInteger(params, CFSTR("productID")));
  locationID_ = static_cast<std::uint32_t>(DictInteger(params, CFSTR("addressLocationID")));
}

std::string USBPrinterAddress::GetPrinterAddressAsString() {
  std::string out = "USB;";
  AppendField(out, "MDL:", model_);
  AppendField(out, "MANUFACTURER:", manufacturer_);
  AppendField(out, "SN:", serial_);
  AppendField(out, "Name:", name_);
  // The numbers are written in decimal.
  AppendField(out, "VID:", std::to_string(vendorID_));
  AppendField(out, "PID:", std::to_string(productID_));
  AppendField(out, "LID:", std::to_string(locationID_));
  AppendQueueId(out);
  return out;
}

// Only model and serial count, so the same printer on another port, with another location number,
// is still equal.
bool USBPrinterAddress::IsPrinterAddressEqual(PrinterAddress* other) {
  auto* usb = dynamic_cast<USBPrinterAddress*>(other);
  return usb != nullptr && SameText(model_, usb->model_) && SameText(serial_, usb->serial_);
}

std::string USBPrinterAddress::GetDeviceURI() {
  return "usb://" + manufacturer_.value_or("") + "/" + model_.value_or("") + "?serial=" + serial_.value_or("");
}

}  // namespace tolvast
