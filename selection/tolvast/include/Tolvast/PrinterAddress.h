// A printer the selector can reach, on one of five kinds of connection, and
// its one-line address string: a four-character tag naming the kind, then
// "key:value;" fields. The string is how a chosen printer travels between
// programs, so its form never changes: values are written as they are,
// without escaping.
#ifndef TOLVAST_PRINTERADDRESS_H
#define TOLVAST_PRINTERADDRESS_H

#include <cstdint>
#include <optional>
#include <string>

namespace tolvast {

// A string field that may be unset. An unset field equals nothing, not even
// another unset field.
using OptString = std::optional<std::string>;

enum PrinterAddressType : std::uint8_t {
  kUSBAddressType = 1,
  kTCPIPAddressType = 2,
  kATAddressType = 3,
  kRendezvousAddressType = 4,
  kBluetoothAddressType = 5,
};

class PrinterAddress {
 public:
  PrinterAddress() = default;
  PrinterAddress(const PrinterAddress&) = delete;
  PrinterAddress& operator=(const PrinterAddress&) = delete;

  virtual OptString GetPrinterModel() = 0;
  virtual OptString GetPrinterNameDisplayString() = 0;
  virtual OptString GetPrinterModelDisplayString() = 0;
  virtual std::string GetPrinterAddressAsString() = 0;
  virtual PrinterAddressType GetPrinterAddressType() = 0;
  virtual void setQueueId(OptString queueId);
  virtual ~PrinterAddress() = default;
  // Base rule: the two address strings are equal.
  virtual bool IsPrinterAddressEqual(PrinterAddress* other);

  const OptString& queueId() const { return queueId_; }

  // The address a string names by its first four characters ("USB;",
  // "TCP;", "ATK;", "ZCF;", "BLT;", case matters), or null. The printer
  // URI is used only for "ZCF;" strings. The caller owns the result.
  static PrinterAddress* CreatePrinterAddressFromString(const char* string, const char* printerURI);

 protected:
  // Appends `QID:<queue ID>;` when a queue ID is set.
  void AppendQueueId(std::string& out) const;

 private:
  OptString queueId_;
};

}  // namespace tolvast

#endif
