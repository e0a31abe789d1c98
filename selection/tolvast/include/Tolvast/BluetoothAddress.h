// A Bluetooth printer: "BLT;MDL:...;MANUFACTURER:...;ADDR:...;Name:...;"
#ifndef TOLVAST_BLUETOOTHADDRESS_H
#define TOLVAST_BLUETOOTHADDRESS_H

#include <Tolvast/PrinterAddress.h>

#include <string_view>

namespace tolvast {

class BluetoothAddress : public PrinterAddress {
 public:
  explicit BluetoothAddress(std::string_view addressString);
  BluetoothAddress(OptString name, OptString manufacturer, OptString model, OptString deviceAddress);

  OptString GetPrinterModel() override { return model_; }
  OptString GetPrinterNameDisplayString() override { return name_; }
  // The model database's display name for this printer, else the model.
  OptString GetPrinterModelDisplayString() override;
  std::string GetPrinterAddressAsString() override;
  PrinterAddressType GetPrinterAddressType() override { return kBluetoothAddressType; }
  // Both device addresses set and equal.
  bool IsPrinterAddressEqual(PrinterAddress* other) override;

  const OptString& GetPrinterName() const { return name_; }
  const OptString& GetPrinterManufacturer() const { return manufacturer_; }
  const OptString& GetPrinterAddress() const { return deviceAddress_; }

 private:
  OptString name_, manufacturer_, model_, deviceAddress_;
};

}  // namespace tolvast

#endif
