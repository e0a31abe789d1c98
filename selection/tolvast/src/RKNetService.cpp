/*
 * Resolves a network service to numeric IP addresses, either blocking or with a call to a
 * delegate. Both ways pass through startResolution, and the answer arrives in
 * netServiceDidResolveAddress, which stores the address arrays and sets isResolved_. The blocking
 * way turns the run loop until it sees that flag; the other returns at once. Strings and arrays
 * returned to callers carry a reference that the caller must release.
 */
#include <Tolvast/RKNetService.h>

#include <netdb.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <string>

#include "CFText.h"

namespace tolvast {

namespace {

// Takes over the caller's reference to value without retaining it, and releases the array held
// before. A null value just empties the slot.
void Replace(CFArrayRef* slot, CFArrayRef value) {
  if (*slot != nullptr) CFRelease(*slot);
  *slot = value;
}

constexpr double kStep = 0.25;  // seconds of one run-loop step

}  // namespace

RKNetService::RKNetService(CFStringRef domain, CFStringRef type, CFStringRef name)
    : netService_(std::make_unique<NetService>(Utf8(domain), Utf8(type), Utf8(name))) {}

RKNetService::~RKNetService() {
  if (netService_) {
    // The delegate is removed before stopping, so that no callback reaches an object being
    // destroyed.
    netService_->setDelegate(nullptr);
    netService_->stop();
  }
  Replace(&ipv4_, nullptr);
  Replace(&ipv6_, nullptr);
}

CFStringRef RKNetService::name() const {
  return netService_ ? CFStringCreateWithCString(nullptr, netService_->name().c_str(), kCFStringEncodingUTF8) : nullptr;
}

void RKNetService::setTimeout(float seconds) {
  // The negated test also turns NaN into 0. Fractions are dropped: 2.9 becomes 2, and 0.5 becomes
  // 0, with which the blocking way returns null at once.
  timeout_ = !(seconds > 0) ? 0u : static_cast<unsigned>(std::floor(std::fmin(seconds, 86400.0f)));
}

void RKNetService::startResolution() {
  // Cleared before the start, so an earlier answer is not taken for the new one.
  isResolved_ = false;
  netService_->setDelegate(this);
  netService_->resolveWithTimeout(timeout_);
}

CFArrayRef RKNetService::synchronousResolveIpAddress() {
  if (!netService_ || timeout_ == 0) return nullptr;
  startResolution();
  // Four steps of kStep make one second: a timeout of 5 gives 20 steps. The factor and kStep must
  // change together.
  for (unsigned step = 0; step < 4 * timeout_; ++step) {
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, kStep, false);
    if (isResolved_) {
      CFArrayRef answer = ipv4_ != nullptr ? ipv4_ : ipv6_;
      return answer ? static_cast<CFArrayRef>(CFRetain(answer)) : nullptr;
    }
  }
  return nullptr;
}

void RKNetService::asynchrornousResolveIpAddress() {
  isResolved_ = false;
  if (delegate_ == nullptr || !netService_) return;
  isAsinchrinouslyResolving_ = true;
  startResolution();
}

void RKNetService::netServiceDidResolveAddress(NetService* service) {
  Replace(&ipv4_, getIPv4AddressesArrayForNSNetService(service));
  Replace(&ipv6_, getIPv6AddressesArrayForNSNetService(service));
  // Set after both arrays are stored and before the delegate is called, so whoever sees the flag
  // finds the new addresses.
  isResolved_ = true;
  if (isAsinchrinouslyResolving_ && delegate_ != nullptr) {
    delegate_->netServiceDidResolveIpAddress(this);
    isAsinchrinouslyResolving_ = false;
  }
}

CFArrayRef RKNetService::AddressStrings(const std::vector<NetService::AddressData>& addresses, int family,
                                        bool firstOnly) {
  CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const NetService::AddressData& a : addresses) {
    // An entry must be long enough to hold its family and short enough to fit the storage it is
    // copied into.
    if (a.size() < sizeof(sa_family_t) || a.size() > sizeof(sockaddr_storage)) continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, a.data(), a.size());
    char host[1025] = {};
    // NI_NUMERICHOST asks for the address as digits, so no name lookup takes place.
    bool ok = getnameinfo(reinterpret_cast<sockaddr*>(&storage), static_cast<socklen_t>(a.size()), host, sizeof host,
                          nullptr, 0, NI_NUMERICHOST) == 0 &&
              host[0] != '\0';
    if (ok && storage.ss_family == family) {
      CFStringRef s = CFStringCreateWithCString(nullptr, host, kCFStringEncodingUTF8);
      CFArrayAppendValue(list, s);
      CFRelease(s);
    }
    if (firstOnly) break;
  }
  return list;
}

namespace {
CFStringRef FirstOf(CFArrayRef list) {
  // The string is retained before the list is released, as the list may hold its last reference.
  CFStringRef first =
      CFArrayGetCount(list) > 0 ? static_cast<CFStringRef>(CFRetain(CFArrayGetValueAtIndex(list, 0))) : nullptr;
  CFRelease(list);
  return first;
}
}  // namespace

CFStringRef RKNetService::getIPv4AddressStringForNSNetService(NetService* service) {
  return service ? FirstOf(AddressStrings(service->addresses(), AF_INET, true)) : nullptr;
}
CFStringRef RKNetService::getIPv6AddressStringForNSNetService(NetService* service) {
  return service ? FirstOf(AddressStrings(service->addresses(), AF_INET6, true)) : nullptr;
}
CFArrayRef RKNetService::getIPv4AddressesArrayForNSNetService(NetService* service) {
  return service ? AddressStrings(service->addresses(), AF_INET, false) : nullptr;
}
CFArrayRef RKNetService::getIPv6AddressesArrayForNSNetService(NetService* service) {
  return service ? AddressStrings(service->addresses(), AF_INET6, false) : nullptr;
}

}  // namespace tolvast
