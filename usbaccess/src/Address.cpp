/*
 * Keeps a device's names as optional texts and converts between them and the address string. A
 * string given to SetAddressString is stored and run through Parse, which fills the names; names
 * given to SetNames pass through SetVendorAndProduct and then Format, which builds the string.
 * Clear resets the names but leaves addressString_ alone. CreateAddressFromString checks the
 * scheme first and hands the parsed object over to its caller.
 */
#include "Address.h"

#include "AddressText.h"

#include <CFStringText.h>

#include <strings.h>

#include <cstring>
#include <new>
#include <vector>

namespace si {
namespace {

constexpr std::string_view kUSBPrefix = "usb://";

bool SameOrBothMissing(const Text& a, const Text& b) { return (!a && !b) || SameName(a, b); }

}  // namespace

// The sizes are compared first so that one length covers both texts; without that, "AB" would
// match "ABC".
bool SameName(const Text& a, const Text& b) {
  return a && b && a->size() == b->size() && strncasecmp(a->c_str(), b->c_str(), a->size()) == 0;
}

Text CopyUTF8(CFStringRef string) {
  std::string text;
  if (!cftext::CString(string, text)) return std::nullopt;
  return text;
}

CFStringRef CreateEscapedCFString(CFStringRef string) {
  Text utf8 = CopyUTF8(string);
  if (!utf8) return nullptr;
  std::optional<std::string> escaped = EscapeAddressText(*utf8);
  if (!escaped) return nullptr;
  // Escaped text holds nothing but ASCII characters, so it is valid UTF-8 whatever the name
  // contained.
  return CFStringCreateWithCString(nullptr, escaped->c_str(), kCFStringEncodingUTF8);
}

void Address::Clear() {
  vendor_.reset();
  product_.reset();
}

Status Address::SetAddressString(const char* text) {
  if (!text) return kBadArgument;
  addressString_ = std::string(text);
  return Parse();
}

Status Address::SetAddressStringCF(CFStringRef text) {
  if (!text) return kBadArgument;
  Text utf8 = CopyUTF8(text);
  if (!utf8) return kNoMemory;
  return SetAddressString(utf8->c_str());
}

Status Address::SetVendorAndProduct(const char* vendor, const char* product) {
  if (!vendor || !product) return kBadArgument;
  // Clear is virtual: on a USBAddress it drops the serial too, which is why SetNames stores the
  // serial after this call.
  Clear();
  vendor_ = std::string(vendor);
  product_ = std::string(product);
  return kOK;
}

// Nothing is cleared first, so a name already set, by an earlier call or a repeated key, gives
// kBadAddress. With "vendor=A&product=B" the first pass stores "A" and leaves "product=B"; the
// second finds no "&", stores "B" and empties the rest, which ends the loop.
Status Address::ParseQuery(const char* query) {
  if (!query) return kBadArgument;
  std::string_view rest(query);
  for (;;) {
    std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) break;
    std::string_view key = rest.substr(0, equals);
    rest.remove_prefix(equals + 1);
    Text* field = key == "product" ? &product_ : key == "vendor" ? &vendor_ : nullptr;
    if (!field) continue;  // the text up to the next "=" is taken as the next key
    if (*field) return kBadAddress;
    std::size_t amp = rest.find('&');
    *field = UnescapeAddressText(rest.substr(0, amp));
    if (!*field) return kBadAddress;
    if (amp == std::string_view::npos) {
      rest = std::string_view();
    } else {
      rest.remove_prefix(amp + 1);
    }
  }
  return vendor_ && product_ ? kOK : kBadAddress;
}

bool Address::IsEqual(const Address& other) const {
  return SameOrBothMissing(product_, other.product_) && SameOrBothMissing(vendor_, other.vendor_);
}

void USBAddress::Clear() {
  Address::Clear();
  serial_.reset();
}

Status USBAddress::Parse() {
  if (!addressString_) return kBadAddress;
  std::string_view text(*addressString_);
  // This test comes before Clear, so a text with another prefix, or with nothing after the prefix,
  // leaves the earlier names in place.
  if (text.size() <= kUSBPrefix.size() || text.substr(0, kUSBPrefix.size()) != kUSBPrefix) return kBadAddress;
  Clear();
  text.remove_prefix(kUSBPrefix.size());
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return kBadAddress;
  vendor_ = UnescapeAddressText(text.substr(0, slash));
  text.remove_prefix(slash + 1);
  if (!vendor_) return kBadAddress;
  std::size_t question = text.find('?');
  if (question == std::string_view::npos) {
    Clear();
    return kBadAddress;
  }
  product_ = UnescapeAddressText(text.substr(0, question));
  text.remove_prefix(question + 1);
  if (!product_) {
    Clear();
    return kBadAddress;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || text.substr(0, equals) != "serial") {
    Clear();
    return kBadAddress;
  }
  // Everything after the first "=" belongs to the serial, including any further "=" or "&".
  serial_ = UnescapeAddressText(text.substr(equals + 1));
  if (!serial_) {
    Clear();
    return kBadAddress;
  }
  return kOK;
}

Status USBAddress::Format() {
  if (!vendor_ || !product_ || !serial_) return kBadAddress;
  // Dropped before escaping, so that a name too long to escape does not leave a string made from
  // older names.
  addressString_.reset();
  std::optional<std::string> vendor = EscapeAddressText(*vendor_);
  std::optional<std::string> product = EscapeAddressText(*product_);
  std::optional<std::string> serial = EscapeAddressText(*serial_);
  if (!vendor || !product || !serial) return kBadAddress;  // a name too long to escape
  addressString_ = std::string(kUSBPrefix) + *vendor + "/" + *product + "?serial=" + *serial;
  return kOK;
}

Status USBAddress::SetNames(const char* vendor, const char* product, const char* serial) {
  if (!vendor || !product || !serial) return kBadArgument;
  Clear();
  Status status = SetVendorAndProduct(vendor, product);
  if (status != kOK) return status;
  serial_ = std::string(serial);
  status = Format();
  if (status != kOK) Clear();
  return status;
}

Status USBAddress::SetNamesCF(CFStringRef vendor, CFStringRef product, CFStringRef serial) {
  if (!vendor || !product || !serial) return kBadArgument;
  Text v = CopyUTF8(vendor), p = CopyUTF8(product);
  if (!v || !p) {
    Clear();
    return kBadAddress;
  }
  Text s = CopyUTF8(serial);
  if (!s) return kNoMemory;
  return SetNames(v->c_str(), p->c_str(), s->c_str());
}

bool USBAddress::IsEqual(const Address& other) const {
  const auto* usb = dynamic_cast<const USBAddress*>(&other);
  if (!usb) return false;
  // Serials must match exactly, while the base class compares vendor and product without regard to
  // case. Two missing serials count as equal.
  if (serial_.has_value() != usb->serial_.has_value() || (serial_ && *serial_ != *usb->serial_)) return false;
  return Address::IsEqual(other);
}

Status CreateAddressFromString(const char* text, Address** out) {
  if (!text || !out) return kBadArgument;
  *out = nullptr;
  if (!*text) return kBadAddress;
  const char* colon = std::strchr(text, ':');
  // The scheme is case-sensitive. "usb:x" passes here and is then refused by Parse, which wants
  // the whole prefix.
  if (!colon || std::string_view(text, static_cast<std::size_t>(colon - text)) != "usb") return kBadAddress;
  auto* address = new (std::nothrow) USBAddress;
  if (!address) return kNoMemory;
  Status status = address->SetAddressString(text);
  if (status != kOK) {
    delete address;
    return status;
  }
  *out = address;
  return kOK;
}

}  // namespace si
