// The discovery handler of one local interface: responders of the SLP loop
// are queued for a lookup thread, which identifies each new printer by SNMP
// (device ID, system name, the MAC address of its interface) and sends its
// printer dictionary to the printer browser of the process (message 0 of the
// discovery port). A printer is reported once per browse and interface; one
// whose lookup failed is looked up again at its next SLP answer.
#ifndef QVKRIP_NETWORKPRINTERHANDLER_H
#define QVKRIP_NETWORKPRINTERHANDLER_H

#include <qvkrip/PrinterDiscoveryHandler.h>
#include <qvkrip/ResourceMgr.h>
#include <qvkrip/SnmpSupport.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFMessagePort.h>
#include <CoreFoundation/CFString.h>

#include <atomic>
#include <deque>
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
  // Opens the browser's port and starts the lookup thread.
  void OnStartDiscovery() override;
  // Stops the lookup thread (after the lookup in progress).
  void OnEndDiscovery() override;

  // The printer dictionary of the printer at `address` (owned), or null when
  // it cannot be identified.
  static CFDictionaryRef CreatePrinterInfo(const SnmpSupport& snmp, const std::string& address);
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

  ASLPPrinterBrowser* browser_;
  SnmpPlusPlus snmp_;
  std::thread lookup_;
  CFMessagePortRef port_ = nullptr;
  std::atomic<bool> stop_{false};
  ConditionRsrcMgr condition_;
  MutexRsrcMgr mutex_;
  std::deque<std::string> queue_;
  std::vector<std::string> handled_;  // lookup thread only
};

}  // namespace QV::SNMP_Printing

#endif
