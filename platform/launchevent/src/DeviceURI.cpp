/*
 * Builds a device URI from a printer address that was already split into type and pairs.
 * DeviceURIOf picks the form by type; names and serial numbers pass through EscapeURIComponent,
 * while hosts and hardware addresses are checked and refused rather than escaped. URIHostOf makes
 * that check for network addresses and can be called on its own.
 */
#include "LaunchEvent/DeviceURI.h"

#include <arpa/inet.h>

namespace launchevent {

namespace {

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// True for an empty text, so callers that need a value test for empty themselves.
bool AllOf(std::string_view text, bool (*allowed)(char)) {
  for (const char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHardwareAddressCharacter(char c) { return IsUnreserved(c) || c == ':'; }
bool IsIPv6Character(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

}  // namespace

std::optional<std::string> URIHostOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  // Fewer than two colons means an IPv4 address or a name, perhaps with a port, as in
  // "printer.lan:9100"; even the shortest IPv6 address, "::", has two.
  if (colon == std::string_view::npos || address.find(':', colon + 1) == std::string_view::npos) {
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? std::string_view() : address.substr(colon + 1);
    if (host.empty() || !AllOf(host, IsUnreserved)) return std::nullopt;
    if (colon != std::string_view::npos && (port.empty() || port.size() > 5 || !AllOf(port, IsDigit)))
      return std::nullopt;
    return std::string(address);
  }
  const std::size_t percent = address.find('%');
  // The zone is split off because inet_pton does not read one. For "fe80::1%en0" it sees
  // "fe80::1".
  const std::string ip(address.substr(0, percent));
  const std::string_view zone = percent == std::string_view::npos ? std::string_view() : address.substr(percent + 1);
  in6_addr parsed{};
  // The character check comes first: a zero byte inside the text would end it early for inet_pton,
  // which would then judge only the part before it.
  if (!AllOf(ip, IsIPv6Character) || inet_pton(AF_INET6, ip.c_str(), &parsed) != 1) return std::nullopt;
  if (percent != std::string_view::npos && (zone.empty() || !AllOf(zone, IsUnreserved))) return std::nullopt;
  return "[" + ip + (percent == std::string_view::npos ? "" : "%25" + std::string(zone)) + "]";
}

std::string EscapeURIComponent(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    // Unsigned, since a negative char would give a negative index into kHex. Byte 0xC3 gives 0xC
    // and 0x3, hence "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(c)) {
      escaped.push_back(c);
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 0x0F]);
    }
  }
  return escaped;
}

std::optional<std::string> DeviceURIOf(const PrinterAddress& address, SocketURIForm socketForm) {
  const auto escaped = [&address](std::string_view key) { return EscapeURIComponent(address.Value(key)); };
  if (address.type == "USB")
    return "usb://" + escaped("MANUFACTURER") + "/" + escaped("MDL") + "?serial=" + escaped("SN");
  if (address.type == "TCP" || address.type == "ZCF") {
    const std::optional<std::string> host = URIHostOf(address.Value("IP"));
    if (!host) return std::nullopt;
    std::string uri = "socket://" + *host;
    if (socketForm == SocketURIForm::kVendorAndModel) uri += "?vendor=qv&product=" + escaped("MDL");
    return uri;
  }
  if (address.type == "BLT") {
    const std::string hardware = address.Value("ADDR");
    // Checked but not parsed: the characters must fit, the count and grouping of the digits are
    // left open.
    if (hardware.empty() || !AllOf(hardware, IsHardwareAddressCharacter)) return std::nullopt;
    return "bluetooth://" + hardware + "?vendor=" + escaped("MANUFACTURER") + "&product=" + escaped("MDL");
  }
  return std::nullopt;
}

}  // namespace launchevent
