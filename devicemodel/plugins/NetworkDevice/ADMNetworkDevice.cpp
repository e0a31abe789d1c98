/*
 * Turns a service's info dictionary into one socket address and accepts the device only if a
 * device ID comes back for it. initFromInfo picks a host and port according to the connection
 * type, resolves them and fills address_ and addressLength_. The device ID is asked for last,
 * because newRetrievedDeviceIDWithTimeout gives up while addressLength_ is 0.
 */
#include "ADMNetworkDevice.h"

#include <Core/DMServiceURI.h>

#include <netdb.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "BonjourAddress.h"
#include "SnmpDeviceID.h"

namespace {

constexpr int kRawPrintPort = 9100;
// How long a Bonjour queue's service may take to resolve.
constexpr double kBonjourSeconds = 5;

std::string Text(CFTypeRef value) {
  // Null and values of other types become "", so callers can pass dictionary lookups in unchecked.
  // Text that does not fit the buffer with its terminator also gives "", not a shortened string.
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return {};
  char buffer[1024];
  if (!CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
  return buffer;
}

// The port a URI names: 1 to 65535 in decimal, nothing else.
int PortOf(const std::string& text) {
  if (text.empty()) return kRawPrintPort;
  // At most five digits reach atoi, so it cannot overflow: "99999" passes here and the range check
  // turns it into 0, which initFromInfo refuses.
  if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int port = std::atoi(text.c_str());
  return port > 0 && port < 65536 ? port : 0;
}

}  // namespace

bool ADMNetworkDevice::initFromInfo(CFDictionaryRef info, IDMDeviceHandler*) {
  CFTypeRef params = info ? CFDictionaryGetValue(info, kParamsProp) : nullptr;
  if (!params || CFGetTypeID(params) != CFDictionaryGetTypeID()) return false;
  const auto* p = static_cast<CFDictionaryRef>(params);
  const std::string connection = Text(CFDictionaryGetValue(info, kConnectionTypeProp));
  bool numeric = true;
  int port = kRawPrintPort;
  if (connection == "Rendezvous") {
    const std::string type = Text(CFDictionaryGetValue(p, kBonjourServiceTypeParam));
    const BonjourAddress found =
        ResolveBonjour(Text(CFDictionaryGetValue(p, kBonjourServiceNameParam)), type,
                       Text(CFDictionaryGetValue(p, kBonjourServiceDomainParam)), kBonjourSeconds);
    host_ = found.host;
    // Any other service type keeps 9100, since the port found belongs to that service's own
    // protocol.
    if (type.starts_with("_pdl-datastream.")) port = found.port;
  } else {
    host_ = Text(CFDictionaryGetValue(p, kIPAddressParam));
    numeric = !host_.empty();
    if (!numeric) host_ = Text(CFDictionaryGetValue(p, kHostNameParam));
    if (connection == "IP") port = PortOf(Text(CFDictionaryGetValue(p, kIPPortParam)));
  }
  if (host_.empty() || port == 0) return false;
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With a numeric host, AI_NUMERICHOST keeps getaddrinfo from doing a name lookup; only a host
  // taken from kHostNameParam may need one.
  hints.ai_flags = AI_NUMERICSERV | (numeric ? AI_NUMERICHOST : 0);
  addrinfo* found = nullptr;
  if (getaddrinfo(host_.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
  bool usable = false;
  for (const addrinfo* a = found; a && !usable; a = a->ai_next) {
    // The first IPv4 or IPv6 result that fits is kept, without trying to connect to it.
    if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && a->ai_addrlen <= sizeof address_) {
      std::memcpy(&address_, a->ai_addr, a->ai_addrlen);
      addressLength_ = a->ai_addrlen;
      usable = true;
    }
  }
  freeaddrinfo(found);
  return usable && cachedDeviceID() != nullptr;
}

CFStringRef ADMNetworkDevice::newRetrievedDeviceIDWithTimeout(double seconds) {
  if (addressLength_ == 0) return nullptr;
  const std::string id = SnmpDeviceID(address_, addressLength_, seconds);
  if (id.empty()) return nullptr;
  // Bytes that are not valid UTF-8 give null here, the same result as no answer.
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(id.data()), static_cast<CFIndex>(id.size()),
                                 kCFStringEncodingUTF8, false);
}

CFDictionaryRef ADMNetworkDevice::retrieveParameters(CFArrayRef asked, IDMDeviceHandler*) {
  return newParametersFromDeviceID(asked);
}

OBJC_REGISTER_CLASS(
    kNetworkDeviceClass,
    {"ADMNetworkDevice", "ADMDeviceBase", []() -> objc::Object* { return new ADMNetworkDevice(); }, {}, {}});
