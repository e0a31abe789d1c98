// Device addresses: a device named by vendor, product and serial number,
// whether it is attached or not, written "usb://VENDOR/PRODUCT?serial=SERIAL"
// with the three names escaped (AddressText.h).
#ifndef TRV_USBACCESS_ADDRESS_H
#define TRV_USBACCESS_ADDRESS_H

#include "SIResults.h"

#include <CoreFoundation/CoreFoundation.h>

#include <optional>
#include <string>

namespace si {

using Text = std::optional<std::string>;

inline const char* Lent(const Text& text) { return text ? text->c_str() : nullptr; }

enum AddressType : std::uint32_t { kUSBAddressType = 1 };

class Address {
 public:
  virtual ~Address() = default;
  virtual void Clear();
  virtual AddressType GetType() const = 0;
  virtual Status Parse() = 0;
  // "vendor=A&product=B".
  Status ParseQuery(const char* query);
  virtual Status Format() = 0;
  virtual Status SetNames(const char* vendor, const char* product, const char* serial) = 0;
  virtual Status SetNamesCF(CFStringRef vendor, CFStringRef product, CFStringRef serial) = 0;

  Status SetAddressString(const char* text);
  Status SetAddressStringCF(CFStringRef text);
  Status SetVendorAndProduct(const char* vendor, const char* product);
  virtual bool IsEqual(const Address& other) const;

  const Text& AddressString() const { return addressString_; }
  const Text& VendorName() const { return vendor_; }
  const Text& ProductName() const { return product_; }

 protected:
  Text addressString_;
  Text vendor_;
  Text product_;
};

class USBAddress final : public Address {
 public:
  void Clear() override;
  AddressType GetType() const override { return kUSBAddressType; }
  Status Parse() override;
  Status Format() override;
  Status SetNames(const char* vendor, const char* product, const char* serial) override;
  Status SetNamesCF(CFStringRef vendor, CFStringRef product, CFStringRef serial) override;
  bool IsEqual(const Address& other) const override;

  const Text& SerialNumber() const { return serial_; }

 private:
  Text serial_;
};

// Parses an address string of the usb scheme into a new address.
Status CreateAddressFromString(const char* text, Address** out);

// Both names present and equal without regard to ASCII case.
bool SameName(const Text& a, const Text& b);

// A UTF-8 copy of a CF string; nothing when it cannot be converted.
Text CopyUTF8(CFStringRef string);
// A new string of the escaped UTF-8 text (the caller releases it); null
// when it cannot be converted or is too long to escape.
CFStringRef CreateEscapedCFString(CFStringRef string);

}  // namespace si

#endif
