/*
 * Turns the addresses found by discovery into printer descriptions and sends them to the browser
 * framework's message port. foundPrinter, on the discovery thread, only queues an address; lookup
 * threads take it from there, query the device by SNMP, build a dictionary and send it as an XML
 * property list. The queue, the thread list and the records of handled and silent addresses are
 * shared under mutex_, while sends have a lock of their own. OnStartDiscovery must have made the
 * port and the first thread before addresses arrive, and StopLookups ends and joins the threads.
 */
#include <qvkrip/NetworkPrinterHandler.h>

#include <qvkrip/SLPPrinterBrowser.h>

#include <snmp/SnmpCommunity.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFURL.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "SnmpObjects.h"

namespace QV::SNMP_Printing {

namespace {

constexpr char kStockStatusOID[] = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
constexpr unsigned kSnmpPort = 161;
constexpr const char* kTargetPrefixes[] = {"MODEL:", "MDL:"};
constexpr char kFieldTerminator = ';';
constexpr char kXMLConfigFilePathRef[] = "/Library/Printers/qv/IO/QVKRIP_PBM.plugin/Contents/Resources/Wendrel.xml";
constexpr CFTimeInterval kSendTimeout = 30, kReceiveTimeout = 10;
constexpr std::chrono::seconds kFirstSilence{5}, kLongestSilence{80};

// Shared by the whole process. A handler reads it once, when its SNMP object is built, so a later
// change reaches only handlers created afterwards.
selection_snmp::SnmpCommunity gCommunity;

// The browser framework's discovery port of this process (the plug-in
// carries its own copy of the name).
CFStringRef CreateDiscoveryPortName() {
  // Process 1234 gets the name with "-1234" at its end; the receiving side must form the same name
  // or no port is found.
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@-%d"), CFSTR("com.trv.qvpdm.printer.discovery"),
                                  static_cast<int>(::getpid()));
}

struct Owned {
  CFTypeRef ref;
  explicit Owned(CFTypeRef r) : ref(r) {}
  ~Owned() {
    if (ref != nullptr) CFRelease(ref);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

CFStringRef Escaped(CFStringRef part) {
  return part != nullptr
             ? CFURLCreateStringByAddingPercentEscapes(nullptr, part, nullptr, nullptr, kCFStringEncodingUTF8)
             : nullptr;
}

}  // namespace

ANetworkPrinterHandler::ANetworkPrinterHandler(const IPAddress& local, ASLPPrinterBrowser* browser)
    : ACommonDiscoveryHandler(local), browser_(browser), snmp_(kSnmpVersion1, SnmpCommunity(), local) {
  // Lets a request in progress give up soon after stop_ turns true, so that joining the lookup
  // threads need not wait for the whole SNMP time-out.
  snmp_.setStopFlag(&stop_);
}

ANetworkPrinterHandler::~ANetworkPrinterHandler() {
  StopLookups();
  if (port_ != nullptr) CFRelease(port_);
}

CFStringRef ANetworkPrinterHandler::CreateOctetStringText(const std::string& bytes) {
  auto data = reinterpret_cast<const UInt8*>(bytes.data());
  auto length = static_cast<CFIndex>(bytes.size());
  // Device text has no declared encoding. Bytes that are not valid UTF-8 give null here and are
  // read as MacRoman instead, where each byte value stands for a character. The caller releases
  // the result.
  CFStringRef text = CFStringCreateWithBytes(nullptr, data, length, kCFStringEncodingUTF8, false);
  return text != nullptr ? text : CFStringCreateWithBytes(nullptr, data, length, kCFStringEncodingMacRoman, false);
}

void ANetworkPrinterHandler::SetSnmpCommunity(std::string community) { gCommunity.Set(std::move(community)); }

std::string ANetworkPrinterHandler::SnmpCommunity() { return gCommunity.Get(); }

void ANetworkPrinterHandler::OnStartDiscovery() {
  CFStringRef name = CreateDiscoveryPortName();
  // The port comes before the first lookup thread because that thread sends through it without a
  // check of its own.
  port_ = name != nullptr ? CFMessagePortCreateRemote(nullptr, name) : nullptr;
  if (name != nullptr) CFRelease(name);
  if (port_ == nullptr) throw ThreadSafeException("Can't create message port");
  MutexLock hold(&mutex_);
  try {
    lookups_.emplace_back([this] { LookupThread(); });
  } catch (const std::exception&) {
    throw ThreadSafeException("Can't create handler thread");
  }
}

void ANetworkPrinterHandler::AddLookupThreadIfBusy() {
  // Called with mutex_ held. A thread is added only when more addresses are queued than threads
  // are waiting: with one idle and two queued, a second is started, up to kMaxLookups. An empty
  // list means that discovery has not started or is being stopped, and then no thread may be
  // added.
  if (stop_ || lookups_.empty() || idle_ >= queue_.size() || lookups_.size() >= kMaxLookups) return;
  try {
    lookups_.emplace_back([this] { LookupThread(); });
  } catch (const std::exception&) {
    // The threads there are take the address in turn.
  }
}

bool ANetworkPrinterHandler::foundPrinter(const PrinterDiscoveryPacket& packet) {
  MutexLock hold(&mutex_);
  queue_.push_back(packet.address);
  AddLookupThreadIfBusy();
  condition_.Signal();
  return shouldDiscoveryContinue();
}

bool ANetworkPrinterHandler::shouldDiscoveryContinue() {
  // Without a browser the discovery is not stopped from here. Copying the answer into stop_ also
  // passes it on to the lookup threads and to SNMP requests under way.
  bool stopped = browser_ != nullptr && browser_->IsStopped();
  stop_ = stopped;
  return !stopped;
}

void ANetworkPrinterHandler::OnEndDiscovery() { StopLookups(); }

void ANetworkPrinterHandler::StopLookups() {
  // The threads are moved out under the lock but joined after it is released, since a waiting
  // thread needs mutex_ to wake up and leave. A second call, as from the destructor after
  // OnEndDiscovery, finds an empty list and joins nothing.
  std::vector<std::thread> threads;
  {
    MutexLock hold(&mutex_);
    stop_ = true;
    condition_.Broadcast();
    threads.swap(lookups_);
  }
  for (std::thread& thread : threads)
    thread.join();
}

// Both under mutex_.
bool ANetworkPrinterHandler::shouldWorkWithAddress(const std::string& address) {
  // handled_ holds addresses being looked up as well as finished ones, so repeated replies to the
  // periodic requests do not start a second lookup. A silent address is refused until its askAgain
  // time, and the next reply after that lets it through.
  if (std::find(handled_.begin(), handled_.end(), address) != handled_.end()) return false;
  const auto silent = silent_.find(address);
  if (silent != silent_.end() && std::chrono::steady_clock::now() < silent->second.askAgain) return false;
  handled_.push_back(address);
  return true;
}

void ANetworkPrinterHandler::setShouldWorkWithAddress(const std::string& address) {
  handled_.erase(std::remove(handled_.begin(), handled_.end(), address), handled_.end());
}

void ANetworkPrinterHandler::LookupThread() {
  try {
    while (true) {
      std::string address;
      {
        MutexLock hold(&mutex_);
        // idle_ counts the threads waiting here, which AddLookupThreadIfBusy compares with the
        // queue length. The loop checks its condition again after each wake-up, because another
        // thread may have taken the address first.
        ++idle_;
        while (!stop_ && queue_.empty())
          condition_.Wait(mutex_);
        --idle_;
        if (stop_) return;
        address = queue_.front();
        queue_.pop_front();
        if (address.empty() || !shouldWorkWithAddress(address)) continue;
      }
      bool silent = false;
      // The queries run without mutex_, so a slow device holds up neither discovery nor the other
      // lookups.
      CFDictionaryRef printer = CreatePrinterInfo(snmp_, address, &silent);
      if (printer == nullptr) {
        MutexLock hold(&mutex_);
        // A failed address is released for another try on a later reply; a successful one stays in
        // handled_ and is reported once.
        setShouldWorkWithAddress(address);
        if (silent && !stop_) {
          // Asked again after a wait that doubles each time, from 5 s to
          // 80 s: an agent that starts later is found in this browse.
          Silence& known = silent_[address];
          // A zero wait marks the first silence. The waits then run 5, 10, 20, 40 and 80 s, and
          // min keeps later ones at 80.
          known.wait = known.wait.count() == 0 ? kFirstSilence : std::min(known.wait * 2, kLongestSilence);
          known.askAgain = std::chrono::steady_clock::now() + known.wait;
        } else {
          // A device that answered with an error is not silent, so its next reply leads to a new
          // lookup at once.
          silent_.erase(address);
        }
        continue;
      }
      // The property list sent is an array, here with a single printer in it.
      const void* one[] = {printer};
      CFArrayRef printers = CFArrayCreate(nullptr, one, 1, &kCFTypeArrayCallBacks);
      CFDataRef data = printers != nullptr
                           ? CFPropertyListCreateData(nullptr, printers, kCFPropertyListXMLFormat_v1_0, 0, nullptr)
                           : nullptr;
      if (data != nullptr) {
        // The threads share port_, so sends go one at a time. Using sendMutex_ rather than mutex_
        // keeps the queue usable during a send that may wait up to 30 s.
        MutexLock hold(&sendMutex_);
        CFMessagePortSendRequest(port_, 0, data, kSendTimeout, kReceiveTimeout, nullptr, nullptr);
      }
      if (data != nullptr) CFRelease(data);
      if (printers != nullptr) CFRelease(printers);
      CFRelease(printer);
    }
  } catch (...) {
    // The thread ends quietly.
  }
}

std::string ANetworkPrinterHandler::getMacAddressParams(const SnmpSupport& snmp, const std::string& address,
                                                        unsigned port) {
  std::string index;
  std::uint8_t mac[MAC_ADDR_BYTES] = {};
  if (!ReadInterfaceAddress(snmp, address, port, index, mac))
    throw ThreadSafeException("SnmpTcpPrinter::getMacAddressParams() Error retrieving MAC address!");
  std::string params = index + ":";
  for (unsigned i = 0; i < MAC_ADDR_BYTES; ++i) {
    char hex[4];
    // Bytes are written without leading zeros: interface 2 with 00 1b 78 0a bc de gives
    // "2:0.1b.78.a.bc.de". Code that compares these parameters depends on this form.
    std::snprintf(hex, sizeof hex, "%x", mac[i]);
    params += (i > 0 ? "." : "") + std::string(hex);
  }
  return params;
}

std::string ANetworkPrinterHandler::ExtractModelName(const std::string& deviceID) {
  // The upper-case copy serves only the search; it has the same length, so its positions hold in
  // deviceID, from which the model is cut with its letter case kept.
  std::string upper(deviceID);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string model;
  for (const char* key : kTargetPrefixes) {
    // "MDL:" is tried only when "MODEL:" is missing or empty. "MFG:X;mdl:Ab 5;" gives "Ab 5";
    // without a closing semicolon the model runs to the end, and with neither key it is empty.
    if (!model.empty()) break;
    size_t at = upper.find(key);
    if (at == std::string::npos) continue;
    size_t start = at + std::char_traits<char>::length(key);
    size_t end = deviceID.find(kFieldTerminator, start);
    model = deviceID.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return model;
}

CFStringRef ANetworkPrinterHandler::CreateWendrelURI(CFStringRef address, CFStringRef model, CFStringRef params) {
  Owned a(Escaped(address)), m(Escaped(model)), p(Escaped(params));
  // A null part, or one that cannot be escaped, leaves the bare scheme instead of an incomplete
  // URI. Otherwise a model "Ab 5" appears as "Ab%205".
  if (a.ref == nullptr || m.ref == nullptr || p.ref == nullptr) return CFStringCreateCopy(nullptr, CFSTR("wendrel://"));
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("wendrel://%@:%@/%@"), a.ref, m.ref, p.ref);
}

CFStringRef ANetworkPrinterHandler::CreateMarvishAddress(CFStringRef address, CFStringRef model, CFStringRef params) {
  CFMutableDictionaryRef entries =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (entries == nullptr) return nullptr;
  // Releases the dictionary on every return below; the caller owns only the returned text, which
  // is the dictionary as an XML property list.
  Owned hold(entries);
  if (address != nullptr) CFDictionarySetValue(entries, CFSTR("IPADDRESS:"), address);
  if (model != nullptr) CFDictionarySetValue(entries, CFSTR("MODEL:"), model);
  if (params != nullptr) CFDictionarySetValue(entries, CFSTR("PARAMS:"), params);
  Owned config(CFStringCreateWithCString(nullptr, kXMLConfigFilePathRef, kCFStringEncodingUTF8));
  if (config.ref != nullptr) CFDictionarySetValue(entries, CFSTR("CONFIG:"), config.ref);
  CFDictionarySetValue(entries, CFSTR("StatusChecks:"), CFSTR("Normal"));
  Owned uri(CreateWendrelURI(address, model, params));
  if (uri.ref != nullptr) CFDictionarySetValue(entries, CFSTR("Printer URI"), uri.ref);
  Owned data(CFPropertyListCreateData(nullptr, entries, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (data.ref == nullptr) return nullptr;
  auto bytes = static_cast<CFDataRef>(data.ref);
  return CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(bytes), CFDataGetLength(bytes), kCFStringEncodingUTF8,
                                 false);
}

CFDictionaryRef ANetworkPrinterHandler::CreatePrinterInfo(const SnmpSupport& snmp, const std::string& address,
                                                          bool* silent) {
  if (silent != nullptr) *silent = false;
  std::string deviceID, systemName, params;
  try {
    // All three queries must succeed for a printer to be described. Only a missing answer sets
    // silent, which makes LookupThread back off; other SNMP failures return null with silent
    // false.
    deviceID = snmp.getOidString(kStockStatusOID, address, kSnmpPort);
    systemName = snmp.getOidString(kSystemNameOID, address, kSnmpPort);
    params = getMacAddressParams(snmp, address, kSnmpPort);
  } catch (const SnmpNoAnswerException&) {
    if (silent != nullptr) *silent = true;
    return nullptr;
  } catch (const ThreadSafeException&) {
    return nullptr;
  }
  std::string modelText = ExtractModelName(deviceID);
  Owned a(CreateOctetStringText(address)), p(CreateOctetStringText(params)), m(CreateOctetStringText(modelText)),
      n(CreateOctetStringText(systemName)), d(CreateOctetStringText(deviceID));
  // Address, parameters and model are required, while the system name and device ID are left out
  // of the dictionary when they have no text form.
  if (a.ref == nullptr || p.ref == nullptr || m.ref == nullptr) return nullptr;
  auto addressText = static_cast<CFStringRef>(a.ref), paramsText = static_cast<CFStringRef>(p.ref),
       model = static_cast<CFStringRef>(m.ref);
  CFMutableDictionaryRef info =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (info == nullptr) return nullptr;
  CFDictionarySetValue(info, CFSTR("Model"), model);
  Owned marvish(CreateMarvishAddress(addressText, model, paramsText));
  // The dictionary retains its values, so the Owned holders can release their own references on
  // return. The dictionary itself passes to the caller, who must release it.
  if (marvish.ref != nullptr) CFDictionarySetValue(info, CFSTR("PrinterAddress"), marvish.ref);
  Owned uri(CreateWendrelURI(addressText, model, paramsText));
  if (uri.ref != nullptr) CFDictionarySetValue(info, CFSTR("DeviceURI"), uri.ref);
  if (d.ref != nullptr) CFDictionarySetValue(info, CFSTR("DeviceID"), d.ref);
  CFDictionarySetValue(info, CFSTR("ConnectionType"), CFSTR("QVWendrel"));
  if (n.ref != nullptr) CFDictionarySetValue(info, CFSTR("UserFriendlyName"), n.ref);
  return info;
}

}  // namespace QV::SNMP_Printing
