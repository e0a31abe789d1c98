// What a launch event asks of the application it is sent to: the printer,
// named by its print queue, its device URI or the selector's printer
// address string, and the action to run; and that address string read into
// its type and pairs.
#ifndef TRV_LAUNCHEVENT_LAUNCHREQUEST_H
#define TRV_LAUNCHEVENT_LAUNCHREQUEST_H

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LaunchEvent/LaunchEvent.h"

namespace launchevent {

// The keywords of a launch event's parameters.
inline constexpr std::string_view kPrintQueueKeyword = "prdt";       // a print-queue ID
inline constexpr std::string_view kDeviceURIKeyword = "pURI";        // a device URI
inline constexpr std::string_view kActionKeyword = "odoc";           // the action: name&argument&...
inline constexpr std::string_view kActionArgumentsKeyword = "AKWP";  // a list of the action's arguments
// The printer address string goes as the direct object (kDirectObject).

struct LaunchRequest {
  bool reopen = false;  // "rapp" rather than "oapp"
  std::optional<std::string> printQueue;
  std::optional<std::string> deviceURI;
  std::optional<std::string> address;  // the printer address string
  std::optional<std::string> action;
  std::optional<std::vector<std::string>> actionArguments;
};

// The request of an "aevt" "oapp" or "rapp" event; none for any other. A
// text parameter sent as a list, or a list sent as a text, counts as absent.
std::optional<LaunchRequest> ReadLaunchRequest(const Event& event);

// The selector's printer address string: a type, then "key:value" pairs,
// each component ended by ";" ("USB;MANUFACTURER:V;MDL:M;SN:S;").
inline constexpr std::size_t kMaxAddressBytes = 64 * 1024;
inline constexpr std::size_t kMaxAddressComponents = 256;

struct PrinterAddress {
  std::string type;  // "USB", "TCP", "ZCF", "BLT" or another
  // A later pair of a key wins; a component without a key or a value
  // before or after its first ":" is left out.
  std::map<std::string, std::string, std::less<>> pairs;

  // The value of the key; empty when there is none.
  std::string Value(std::string_view key) const;
  const std::string* Find(std::string_view key) const;
};

// None for a string longer than kMaxAddressBytes; components after the
// first kMaxAddressComponents are not read.
std::optional<PrinterAddress> ReadPrinterAddress(std::string_view text);

}  // namespace launchevent

#endif
