/*
 * Holds what the kinds of printer address share: an optional queue id, comparison, and creation
 * from text. Two addresses are equal when their string forms are.
 */
#include <Tolvast/PrinterAddress.h>

#include <Tolvast/ATPrinterAddress.h>
#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <cstring>

#include "AddressFields.h"

namespace tolvast {

void PrinterAddress::setQueueId(OptString queueId) { queueId_ = std::move(queueId); }

bool PrinterAddress::IsPrinterAddressEqual(PrinterAddress* other) {
  return other != nullptr && GetPrinterAddressAsString() == other->GetPrinterAddressAsString();
}

void PrinterAddress::AppendQueueId(std::string& out) const {
  if (queueId_) AppendField(out, "QID:", queueId_);
}

// The first four characters, such as "TCP;", choose the class, which then gets the whole string.
// Shorter text or an unknown tag gives null; the caller owns the new object.
PrinterAddress* PrinterAddress::CreatePrinterAddressFromString(const char* string, const char* printerURI) {
  if (string == nullptr || std::strlen(string) < 4) return nullptr;
  std::string_view tag(string, 4);
  if (tag == "USB;") return new USBPrinterAddress(string);
  if (tag == "TCP;") return new TCPIPPrinterAddress(string);
  if (tag == "ATK;") return new ATPrinterAddress(string);
  if (tag == "ZCF;") return new RendezvousPrinterAddress(string, printerURI);
  if (tag == "BLT;") return new BluetoothAddress(string);
  return nullptr;
}

}  // namespace tolvast
