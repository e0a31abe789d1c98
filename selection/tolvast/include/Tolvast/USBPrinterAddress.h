// A printer on USB: "USB;MDL:...;MANUFACTURER:...;SN:...;Name:...;VID:...;PID:...;LID:...;"
#ifndef TOLVAST_USBPRINTERADDRESS_H
#define TOLVAST_USBPRINTERADDRESS_H

#include <Tolvast/PrinterAddress.h>

#include <CoreFoundation/CFDictionary.h>

#include <cstdint>
#include <string_view>

namespace tolvast {

class USBPrinterAddress : public PrinterAddress {
 public:
  // From an address string; fields it lacks stay unset.
  explicit USBPrinterAddress(std::string_view addressString);
  USBPrinterAddress(OptString name, OptString manufacturer, OptString model, OptString serialNumber);
  USBPrinterAddress(OptString manufacturer, OptString model, OptString serialNumber, std::uint16_t vendorID,
                    std::uint16_t productID, std::uint32_t locationID);
  // From a printer dictionary of the printer-browser framework: manufacturer,
  // model (also the name) and serial number from its "DeviceURI"
  // (usb://MANUFACTURER/MODEL?serial=SERIAL, "%20" read as a blank), the
  // IDs from its "Params".
  explicit USBPrinterAddress(CFDictionaryRef printerDict);
  // Vendor, product and location IDs from the dictionary's "Params"
  // ("vendorID", "productID", "addressLocationID"; a missing one reads 0);
  // nothing changes without "Params".
  void UpdatePrinterInfo(CFDictionaryRef printerDict);

  OptString GetPrinterModel() override { return model_; }
  OptString GetPrinterNameDisplayString() override { return name_; }
  OptString GetPrinterModelDisplayString() override { return model_; }
  std::string GetPrinterAddressAsString() override;
  PrinterAddressType GetPrinterAddressType() override { return kUSBAddressType; }
  // Same model and same serial number.
  bool IsPrinterAddressEqual(PrinterAddress* other) override;
  // "usb://manufacturer/model?serial=serial", nothing escaped.
  virtual std::string GetDeviceURI();

  const OptString& GetPrinterName() const { return name_; }
  const OptString& GetPrinterSerialNumber() const { return serial_; }
  const OptString& GetPrinterManufacturer() const { return manufacturer_; }
  void SetPrinterSerialNumber(OptString serial) { serial_ = std::move(serial); }
  void SetPrinterManufacturer(OptString manufacturer) { manufacturer_ = std::move(manufacturer); }
  std::uint16_t vendorID() const { return vendorID_; }
  std::uint16_t productID() const { return productID_; }
  std::uint32_t locationID() const { return locationID_; }

 private:
  OptString name_, manufacturer_, model_, serial_;
  std::uint16_t vendorID_ = 0, productID_ = 0;
  std::uint32_t locationID_ = 0;
};

}  // namespace tolvast

#endif
