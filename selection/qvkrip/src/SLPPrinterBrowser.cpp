/*
 * Runs one discovery thread for each local IPv4 address that is up and not loopback, and joins
 * them again on Stop. Start and Stop both hold lock_ throughout, so handlers_ and stopped_ change
 * under it alone in this code.
 */
#include <qvkrip/SLPPrinterBrowser.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace QV::SNMP_Printing {

ASLPPrinterBrowser::~ASLPPrinterBrowser() { Stop(); }

void ASLPPrinterBrowser::Start() {
  MutexLock hold(&lock_);
  if (!stopped_) return;
  stopped_ = false;
  try {
    if (!getLocalAddresses(addresses_) || addresses_.empty()) return;
    for (const IPAddress& address : addresses_) {
      auto* handler = new ThreadedNetworkPrinterHandler(address, this);
      try {
        handler->thread = std::thread([handler] {
          try {
            handler->BeginDiscovery();
          } catch (...) {
            // Discovery on this interface ends quietly.
          }
        });
      } catch (const std::exception&) {
        // Without a thread the handler never enters handlers_, so Stop would not free it.
        delete handler;
        continue;
      }
      handlers_.push_back(handler);
    }
  } catch (...) {
    // Handlers already started keep running.
  }
}

void ASLPPrinterBrowser::Stop() {
  MutexLock hold(&lock_);
  if (stopped_) return;
  stopped_ = true;
  for (ThreadedNetworkPrinterHandler* handler : handlers_) {
    // The thread uses the handler, so it must have ended before the delete.
    if (handler->thread.joinable()) handler->thread.join();
    delete handler;
  }
  handlers_.clear();
}

bool getLocalAddresses(std::vector<IPAddress>& addresses) {
  addresses.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // getifaddrs lists interfaces without an address too, with a null ifa_addr.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    // Addresses are kept in host byte order, as operator<< expects.
    addresses.push_back(IPAddress{ntohl(in->sin_addr.s_addr), 1});
  }
  ::freeifaddrs(list);
  return true;
}

}  // namespace QV::SNMP_Printing
