// Launch requests and printer address strings as an application reads them:
// an input that decodes as an event is read as a request, and its direct
// object (or, for one that does not decode, the input itself) as an address,
// which is then written as a device URI in both forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LaunchEvent/DeviceURI.h"
#include "LaunchEvent/LaunchEvent.h"
#include "LaunchEvent/LaunchRequest.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Every value stays in its part: the URI holds only printable ASCII without
// a blank or "#", the scheme's separators appear once, and a network host
// or a hardware address is the address's value itself.
void CheckURI(const launchevent::PrinterAddress& address, launchevent::SocketURIForm form) {
  const auto uri = launchevent::DeviceURIOf(address, form);
  if (!uri) return;
  for (const char c : *uri)
    Check(c > ' ' && c < 0x7F && c != '#');
  const auto count = [&uri](char c) { return std::count(uri->begin(), uri->end(), c); };
  if (address.type == "USB") {
    Check(uri->rfind("usb://", 0) == 0 && count('/') == 3 && count('?') == 1 && count('&') == 0);
    return;
  }
  const std::string_view rest = std::string_view(*uri).substr(uri->find("://") + 3);
  const std::string_view first = rest.substr(0, rest.find('?'));
  Check(first.find('/') == std::string_view::npos && first.find('@') == std::string_view::npos);
  if (address.type == "BLT") {
    Check(first == address.Value("ADDR") && first.find('%') == std::string_view::npos && count('?') == 1);
    return;
  }
  Check(count('?') == (form == launchevent::SocketURIForm::kVendorAndModel ? 1 : 0));
  const std::string ip = address.Value("IP");
  if (first.front() != '[') {
    Check(first == ip && ip.find('%') == std::string::npos);
    return;
  }
  const std::size_t percent = ip.find('%');
  const std::string zone = percent == std::string::npos ? "" : "%25" + ip.substr(percent + 1);
  Check(first == "[" + ip.substr(0, percent) + zone + "]");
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
  CheckURI(*address, launchevent::SocketURIForm::kHostOnly);
  CheckURI(*address, launchevent::SocketURIForm::kVendorAndModel);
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
