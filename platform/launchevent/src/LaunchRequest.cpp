/*
 * Turns a decoded event into a launch request, and an address text such as "USB;MDL:M;" into a
 * type with key and value pairs. Both readers leave out a part they cannot use and refuse only the
 * whole: an event of another class or ID, or a text over the byte bound. The address in a request
 * is raw text; ReadPrinterAddress is a separate step.
 */
#include "LaunchEvent/LaunchRequest.h"

namespace launchevent {

namespace {

// A list holds its content in items, so it reads as absent here, while an empty text counts as
// present.
std::optional<std::string> TextOf(const Event& event, std::string_view keyword) {
  const Parameter* parameter = event.Find(keyword);
  if (parameter == nullptr || parameter->type == kTypeList) return std::nullopt;
  return parameter->text;
}

}  // namespace

std::optional<LaunchRequest> ReadLaunchRequest(const Event& event) {
  if (event.eventClass != kCoreEventClass || (event.eventID != kOpenApplication && event.eventID != kReopenApplication))
    return std::nullopt;
  LaunchRequest request;
  request.reopen = event.eventID == kReopenApplication;
  request.printQueue = TextOf(event, kPrintQueueKeyword);
  request.deviceURI = TextOf(event, kDeviceURIKeyword);
  request.address = TextOf(event, kDirectObject);
  request.action = TextOf(event, kActionKeyword);
  if (const Parameter* arguments = event.Find(kActionArgumentsKeyword); arguments && arguments->type == kTypeList)
    request.actionArguments = arguments->items;
  return request;
}

std::string PrinterAddress::Value(std::string_view key) const {
  const std::string* value = Find(key);
  return value ? *value : std::string();
}

// The pointer leads into pairs and lasts no longer than this address.
const std::string* PrinterAddress::Find(std::string_view key) const {
  const auto found = pairs.find(key);
  return found == pairs.end() ? nullptr : &found->second;
}

std::optional<PrinterAddress> ReadPrinterAddress(std::string_view text) {
  if (text.size() > kMaxAddressBytes) return std::nullopt;
  PrinterAddress address;
  std::size_t start = 0;
  // The <= gives an empty text one pass, which sets an empty type. "USB;" gets a second, empty
  // component, skipped for having no colon.
  for (std::size_t component = 0; component < kMaxAddressComponents && start <= text.size(); ++component) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (component == 0) {
      address.type = part;
      continue;
    }
    // The first colon splits, so "ADDR:00:11" gives the key ADDR and the value "00:11".
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == part.size()) continue;
    address.pairs.insert_or_assign(std::string(part.substr(0, colon)), std::string(part.substr(colon + 1)));
  }
  return address;
}

}  // namespace launchevent
