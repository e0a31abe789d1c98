// A Bonjour service known by domain, type and name, resolved to its socket
// addresses through the system's mDNS daemon (avahi). Callbacks come on the
// run loop that was current when resolving started.
#ifndef TOLVAST_NETSERVICE_H
#define TOLVAST_NETSERVICE_H

#include <CoreFoundation/CFRunLoop.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tolvast {

class NetService {
 public:
  class Delegate {
   public:
    virtual void netServiceDidResolveAddress(NetService* service) = 0;
    virtual ~Delegate() = default;
  };
  // A socket address (sockaddr_in or sockaddr_in6) as bytes.
  using AddressData = std::vector<std::uint8_t>;

  NetService(std::string domain, std::string type, std::string name);
  ~NetService();
  NetService(const NetService&) = delete;
  NetService& operator=(const NetService&) = delete;

  const std::string& name() const { return name_; }
  void setDelegate(Delegate* delegate) { delegate_ = delegate; }
  // Starts resolving (IPv4 and IPv6); stops after `seconds` (0: no limit).
  void resolveWithTimeout(double seconds);
  void stop();
  // The addresses found so far, in the order they came.
  const std::vector<AddressData>& addresses() const { return addresses_; }

 private:
  struct Avahi;
  static void Deliver(void* info);
  std::string domain_, type_, name_;
  Delegate* delegate_ = nullptr;
  std::vector<AddressData> addresses_;
  std::mutex lock_;
  std::vector<AddressData> pending_;  // from the daemon's thread
  CFRunLoopSourceRef source_ = nullptr;
  CFRunLoopRef runLoop_ = nullptr;  // retained while resolving
  CFRunLoopTimerRef timer_ = nullptr;
  std::unique_ptr<Avahi> avahi_;
};

}  // namespace tolvast

#endif
