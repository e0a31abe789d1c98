// Launch requests and printer address strings as an application reads them:
// an input that decodes as an event is read as a request, and its direct
// object (or, for one that does not decode, the input itself) as an address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LaunchEvent/LaunchEvent.h"
#include "LaunchEvent/LaunchRequest.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void ReadAddress(std::string_view text) {
  const auto address = launchevent::ReadPrinterAddress(text);
  Check(address.has_value() == (text.size() <= launchevent::kMaxAddressBytes));
  if (!address) return;
  Check(address->type.find(';') == std::string::npos);
  Check(address->pairs.size() < launchevent::kMaxAddressComponents);
  for (const auto& [key, value] : address->pairs) {
    Check(!key.empty() && !value.empty());
    Check(key.find(':') == std::string::npos && key.find(';') == std::string::npos);
    Check(value.find(';') == std::string::npos);
    Check(text.find(key + ":" + value) != std::string_view::npos);
    Check(address->Value(key) == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  launchevent::Event event;
  std::string error;
  if (!launchevent::Decode(data, size, event, error)) {
    ReadAddress(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  const auto request = launchevent::ReadLaunchRequest(event);
  const bool launch =
      event.eventClass == launchevent::kCoreEventClass &&
      (event.eventID == launchevent::kOpenApplication || event.eventID == launchevent::kReopenApplication);
  Check(request.has_value() == launch);
  if (!request) return 0;
  Check(request->reopen == (event.eventID == launchevent::kReopenApplication));
  if (request->address) ReadAddress(*request->address);
  return 0;
}
