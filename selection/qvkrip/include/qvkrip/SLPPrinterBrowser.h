// The network plug-in's browse: one SLP discovery thread per local IPv4
// interface, each with its network printer handler. Start and Stop take
// the browser's lock; Stop returns when every discovery and lookup thread
// has ended.
#ifndef QVKRIP_SLPPRINTERBROWSER_H
#define QVKRIP_SLPPRINTERBROWSER_H

#include <qvkrip/NetworkPrinterHandler.h>

#include <atomic>
#include <thread>
#include <vector>

namespace QV::SNMP_Printing {

class ASLPPrinterBrowser {
 public:
  ASLPPrinterBrowser() = default;
  virtual ~ASLPPrinterBrowser();
  ASLPPrinterBrowser(const ASLPPrinterBrowser&) = delete;
  ASLPPrinterBrowser& operator=(const ASLPPrinterBrowser&) = delete;

  void Start();
  void Stop();
  bool IsStopped() const { return stopped_; }

  class ThreadedNetworkPrinterHandler : public ANetworkPrinterHandler {
   public:
    using ANetworkPrinterHandler::ANetworkPrinterHandler;
    std::thread thread;
  };

 private:
  std::vector<ThreadedNetworkPrinterHandler*> handlers_;
  std::atomic<bool> stopped_{true};
  MutexRsrcMgr lock_;
  std::vector<IPAddress> addresses_;
};

// The addresses of the local IPv4 interfaces that are up, loopback left
// out, in the system's order; false when they cannot be read.
bool getLocalAddresses(std::vector<IPAddress>& addresses);

}  // namespace QV::SNMP_Printing

#endif
