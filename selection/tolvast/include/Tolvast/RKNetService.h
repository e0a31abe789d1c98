// Resolves a Bonjour printer service to its IP addresses, either
// synchronously (running the calling thread's run loop in steps of 0.25 s
// until the addresses come or the time-out passes) or by a delegate call.
#ifndef TOLVAST_RKNETSERVICE_H
#define TOLVAST_RKNETSERVICE_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>

#include <Tolvast/NetService.h>

namespace tolvast {

class RKNetService : private NetService::Delegate {
 public:
  class Delegate {
   public:
    virtual void netServiceDidResolveIpAddress(RKNetService* service) = 0;
    virtual ~Delegate() = default;
  };

  RKNetService(CFStringRef domain, CFStringRef type, CFStringRef name);
  ~RKNetService() override;

  CFStringRef name() const;  // owned, or null without a service
  // Whole seconds; negative values give 0.
  void setTimeout(float seconds);
  unsigned timeout() const { return timeout_; }
  void setDelegate(Delegate* delegate) { delegate_ = delegate; }
  Delegate* dategate() const { return delegate_; }

  // The IPv4 addresses (the IPv6 ones when there are none), or null after
  // the time-out; owned.
  CFArrayRef synchronousResolveIpAddress();
  // The answer comes through the delegate.
  void asynchrornousResolveIpAddress();
  // The lists of the last resolution, null while not resolved; lent.
  CFArrayRef getIPv4Addresses() const { return ipv4_; }
  CFArrayRef getIPv6Addresses() const { return ipv6_; }

  // Numeric address strings of a service's addresses of one family (the
  // first address only when it is of that family); owned, or null.
  static CFStringRef getIPv4AddressStringForNSNetService(NetService* service);
  static CFStringRef getIPv6AddressStringForNSNetService(NetService* service);
  static CFArrayRef getIPv4AddressesArrayForNSNetService(NetService* service);
  static CFArrayRef getIPv6AddressesArrayForNSNetService(NetService* service);
  static CFArrayRef AddressStrings(const std::vector<NetService::AddressData>& addresses, int family, bool firstOnly);

 private:
  void netServiceDidResolveAddress(NetService* service) override;
  void startResolution();
  std::unique_ptr<NetService> netService_;
  Delegate* delegate_ = nullptr;
  unsigned timeout_ = 1;
  bool isResolved_ = false;
  bool isAsinchrinouslyResolving_ = false;
  CFArrayRef ipv4_ = nullptr;
  CFArrayRef ipv6_ = nullptr;
};

}  // namespace tolvast

#endif
