/*
 * Keeps a Bluetooth printer as four optional texts, read from and written to a "BLT;" string.
 * Equality rests on the device address alone, while the display name is looked up in the model
 * database.
 */
#include <Tolvast/BluetoothAddress.h>

#include <Tolvast/PrinterModelDB.h>

#include "AddressFields.h"

namespace tolvast {

BluetoothAddress::BluetoothAddress(std::string_view s) {
  // The tag may stand anywhere in the string; without it, all four texts stay unset.
  if (!Contains(s, "BLT;")) return;
  model_ = ReadField(s, "MDL:");
  manufacturer_ = ReadField(s, "MANUFACTURER:");
  deviceAddress_ = ReadField(s, "ADDR:");
  name_ = ReadField(s, "Name:");
}

BluetoothAddress::BluetoothAddress(OptString name, OptString manufacturer, OptString model, OptString deviceAddress)
    : name_(std::move(name)),
      manufacturer_(std::move(manufacturer)),
      model_(std::move(model)),
      deviceAddress_(std::move(deviceAddress)) {}

std::string BluetoothAddress::GetPrinterAddressAsString() {
  std::string out = "BLT;";
  AppendField(out, "MDL:", model_);
  AppendField(out, "MANUFACTURER:", manufacturer_);
  AppendField(out, "ADDR:", deviceAddress_);
  AppendField(out, "Name:", name_);
  AppendQueueId(out);
  return out;
}

bool BluetoothAddress::IsPrinterAddressEqual(PrinterAddress* other) {
  // The cast gives null for a null pointer or another kind of address, so both compare as unequal.
  auto* blt = dynamic_cast<BluetoothAddress*>(other);
  return blt != nullptr && SameText(deviceAddress_, blt->deviceAddress_);
}

OptString BluetoothAddress::GetPrinterModelDisplayString() {
  PrinterModelDBIterator it(PrinterModelDB::GetPrinterModelDB());
  Str255 name{};
  // The first byte of a Str255 is its length, so an empty database name falls back to the stored
  // model.
  if (it.GetModelDisplayName(this, &name) && name[0] != 0) return Str255Text(name);
  return model_;
}

}  // namespace tolvast
