// The discovery handler of one local interface: responders of the SLP loop
// are queued for lookup threads (up to kMaxLookups side by side, so that a
// host that does not answer delays no other), which identify each new
// printer by SNMP (device ID, system name, the MAC address of its interface)
// and send its printer dictionary to the printer browser of the process
// (message 0 of the discovery port). A printer is reported once per browse
// and interface; one whose lookup failed is looked up again at its next SLP
// answer; one whose agent never answered is asked again at an SLP answer
// after a wait that doubles each time it stays silent (5 s to 80 s), so that
// an agent that starts during the browse is found in it. SNMP octet
// strings are read as UTF-8 when they are valid UTF-8, else as Mac OS
// Roman.
#ifndef QVKRIP_NETWORKPRINTERHANDLER_H
#define QVKRIP_NETWORKPRINTERHANDLER_H

#include <qvkrip/PrinterDiscoveryHandler.h>
#include <qvkrip/ResourceMgr.h>
#include <qvkrip/SnmpSupport.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFMessagePort.h>
#include <CoreFoundation/CFString.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace QV::SNMP_Printing {

class ASLPPrinterBrowser;

class ANetworkPrinterHandler : public ACommonDiscoveryHandler {
 public:
  ANetworkPrinterHandler(const IPAddress& local, ASLPPrinterBrowser* browser);
  ~ANetworkPrinterHandler() override;

  bool foundPrinter(const PrinterDiscoveryPacket& packet) override;
  bool shouldDiscoveryContinue() override;
  // Opens the browser's port and starts a lookup thread.
  void OnStartDiscovery() override;
  // Stops the lookup threads; a lookup in progress gives up its wait.
  void OnEndDiscovery() override;

  static constexpr size_t kMaxLookups = 8;

  // The printer dictionary of the printer at `address` (owned), or null when
  // it cannot be identified; `silent` tells whether its agent never answered.
  static CFDictionaryRef CreatePrinterInfo(const SnmpSupport& snmp, const std::string& address, bool* silent = nullptr);
  // The text of an SNMP octet string (owned): UTF-8 when the bytes are valid
  // UTF-8, else Mac OS Roman.
  static CFStringRef CreateOctetStringText(const std::string& bytes);
  // "INDEX:b.b.b.b.b.b", the MAC bytes in lower-case hexadecimal.
  static std::string getMacAddressParams(const SnmpSupport& snmp, const std::string& address, unsigned port);
  // The text after "MODEL:", else after "MDL:" (any letter case), up to ";".
  static std::string ExtractModelName(const std::string& deviceID);
  // "wendrel://ADDRESS:MODEL/PARAMS", each part escaped as in a URL; owned.
  static CFStringRef CreateWendrelURI(CFStringRef address, CFStringRef model, CFStringRef params);
  // The XML text of the address dictionary; owned, or null.
  static CFStringRef CreateMarvishAddress(CFStringRef address, CFStringRef model, CFStringRef params);

  // The SNMP community of the lookups: the one set here, else the
  // application's "SNMPCommunity" preference, else "public".
  static void SetSnmpCommunity(std::string community);
  static std::string SnmpCommunity();

 protected:
  bool shouldWorkWithAddress(const std::string& address);
  void setShouldWorkWithAddress(const std::string& address);

 private:
  void LookupThread();
  // Under mutex_: one more lookup thread when all are busy and fewer than
  // kMaxLookups run.
  void AddLookupThreadIfBusy();
  void StopLookups();

  ASLPPrinterBrowser* browser_;
  SnmpPlusPlus snmp_;
  std::vector<std::thread> lookups_;  // joined by the discovery thread
  size_t idle_ = 0;                   // lookup threads waiting for an address
  CFMessagePortRef port_ = nullptr;
  MutexRsrcMgr sendMutex_;  // one message at a time to the port
  std::atomic<bool> stop_{false};
  ConditionRsrcMgr condition_;
  MutexRsrcMgr mutex_;
  std::deque<std::string> queue_;
  std::vector<std::string> handled_;  // under mutex_
  struct Silence {
    std::chrono::seconds wait{0};
    std::chrono::steady_clock::time_point askAgain;
  };
  std::map<std::string, Silence> silent_;  // under mutex_: agents that never answered
};

}  // namespace QV::SNMP_Printing

#endif
