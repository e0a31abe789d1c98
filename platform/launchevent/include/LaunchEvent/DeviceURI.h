// The device URI a printer address string names, in one form for every
// application that takes the selector's launch events: each value of the
// address stays inside its own part of the URI.
#ifndef TRV_LAUNCHEVENT_DEVICEURI_H
#define TRV_LAUNCHEVENT_DEVICEURI_H

#include <optional>
#include <string>
#include <string_view>

#include "LaunchEvent/LaunchRequest.h"

namespace launchevent {

// `value` as one URI component: every byte but letters, digits and "-",
// ".", "_", "~" becomes %XX (upper-case hex), so that a blank is %20 and
// "&", "?", "#" or "/" in a value cannot end it.
std::string EscapeURIComponent(std::string_view value);

// A network address as the host of a URI: an IPv4 address or a host name
// (letters, digits, "-", ".", "_", "~") as it is, with an optional port (":"
// and up to five digits); an IPv6 address in brackets, its zone's "%"
// written "%25" (as the device model writes and reads it). None for
// anything else, which would end the host or name another.
std::optional<std::string> URIHostOf(std::string_view address);

// How a network printer's URI ends: after its host, or with the vendor
// "qv" and the escaped model ("?vendor=qv&product=MDL").
enum class SocketURIForm { kHostOnly, kVendorAndModel };

// The device URI of a printer address:
//   "USB"          usb://MANUFACTURER/MDL?serial=SN, each value escaped (a
//                  missing one counts as empty);
//   "TCP", "ZCF"   socket://IP, then the query of `socketForm`: an IPv4
//                  address or a host name (letters, digits, "-", ".", "_",
//                  "~") as it is, with an optional port (":" and up to five
//                  digits); an IPv6 address in brackets, its zone's "%"
//                  written "%25" (socket://[fe80::1%25en0]);
//   "BLT"          bluetooth://ADDR?vendor=MANUFACTURER&product=MDL, the
//                  hardware address as it is (the host name's characters
//                  and ":"), the two names escaped.
// None for another type, and for an IP or ADDR that is missing or holds
// anything else (a blank, "/", "?", "#", "@", "%", a ":" out of place, a
// byte outside ASCII): such a value names no host or hardware address a
// printer could be at (escaped, the device model would look for a host of
// that very name).
std::optional<std::string> DeviceURIOf(const PrinterAddress& address,
                                       SocketURIForm socketForm = SocketURIForm::kHostOnly);

}  // namespace launchevent

#endif
