/*
 * Turns a queue's entry, an IO module URL plus a serialised address list, into the printer URI or
 * address it stands for. getAddressForPrinter fetches the entry through a virtual lookup, so a
 * subclass can supply entries from elsewhere, then matches the module against a table whose row
 * picks the composing rule. Entries live in queuesDict_, which is changed through replaceEntries
 * alone and is not locked.
 */
#include "MarvishAddressExtractor.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFURL.h>

#include <Tolvast/LocalMacSystem.h>

#include "BrannockCF.h"

namespace brannock {

namespace {

// Stands in for an unknown module or a missing key. It is a well-formed URI of scheme "null", so
// callers have to reject it by scheme, not by a failed parse.
const CFStringRef kNoKey = CFSTR("null://expected_key_not_found_in_address_dict");

// Each value selects a case in getAddressForPrinter; a new one needs its case there, or the URI
// stays null.
enum class Build { TrumpThenURI, URI, Vendrix, SocketOrAddress, USB };
struct Module {
  CFStringRef url;
  Build build;
  bool escaped;
};
// URLs are compared as whole strings, so the localhost part and the trailing slash have to match
// too. The last column matters only when a URI is asked for.
const Module kModules[] = {
    {CFSTR("file://localhost/System/Library/Printers/IOMs/RendezvousIOM.plugin/"), Build::TrumpThenURI, false},
    {CFSTR("file://localhost/System/Library/Printers/IOMs/DNSSDIOM.plugin/"), Build::TrumpThenURI, false},
    {CFSTR("file://localhost/System/Library/Printers/IOMs/PAPIOM.plugin/"), Build::URI, false},
    {CFSTR("file://localhost/System/Library/Printers/IOMs/USBIOM.plugin/"), Build::URI, false},
    {CFSTR("file://localhost/Library/Printers/qv/vendrix/qv_vendrix.plugin/iom.plugin/"), Build::Vendrix, false},
    {CFSTR("file://localhost/Library/Printers/qv/IO/QVKRIP_IOM.plugin/"), Build::SocketOrAddress, false},
    {CFSTR("file://localhost/Library/Printers/qv/qvio/qvioIOM.plugin/"), Build::USB, true},
    {CFSTR("file://localhost/System/Library/Printers/IOMs/BluetoothIOM.plugin/"), Build::URI, true},
};

}  // namespace

MarvishAddressExtractor::MarvishAddressExtractor() = default;

MarvishAddressExtractor::~MarvishAddressExtractor() {
  if (queuesDict_ != nullptr) CFRelease(queuesDict_);
}

void MarvishAddressExtractor::replaceEntries(CFDictionaryRef entries) {
  // Retaining before releasing keeps the dictionary alive when the one already held is passed in
  // again.
  if (entries != nullptr) CFRetain(entries);
  if (queuesDict_ != nullptr) CFRelease(queuesDict_);
  queuesDict_ = entries;
}

void MarvishAddressExtractor::loadRawPrinterInfoDict() {
  Owned<CFDictionaryRef> entries(tolvast::MarvishLocalMacSystem::getRawPrinterInfoDict());
  replaceEntries(entries);
}

// A load that yields nothing is not remembered, so the next call tries again. The returned
// dictionary is lent and may go away with the next replaceEntries.
CFDictionaryRef MarvishAddressExtractor::getRawPrinterInfoDict() {
  if (queuesDict_ == nullptr) loadRawPrinterInfoDict();
  return queuesDict_;
}

CFArrayRef MarvishAddressExtractor::getQueueNames() {
  CFDictionaryRef entries = getRawPrinterInfoDict();
  if (entries == nullptr) return nullptr;
  CFIndex n = CFDictionaryGetCount(entries);
  std::vector<const void*> keys(static_cast<size_t>(n));
  // Key order is unspecified, so the names come in no particular order.
  CFDictionaryGetKeysAndValues(entries, keys.data(), nullptr);
  return CFArrayCreate(nullptr, keys.data(), n, &kCFTypeArrayCallBacks);
}

CFDictionaryRef MarvishAddressExtractor::getPrinterDictForQueueWithName(CFStringRef queue) {
  CFDictionaryRef entries = getRawPrinterInfoDict();
  return queue != nullptr && entries != nullptr ? AsDictionary(CFDictionaryGetValue(entries, queue)) : nullptr;
}

CFStringRef MarvishAddressExtractor::getAddressForPrinter(CFStringRef queue, bool asURI) {
  CFDictionaryRef entry = getPrinterDictForQueueWithName(queue);
  CFStringRef module = entry ? AsString(CFDictionaryGetValue(entry, CFSTR("PC WSItem IOM URL"))) : nullptr;
  CFDataRef data = entry ? AsData(CFDictionaryGetValue(entry, CFSTR("PC WSItem Address"))) : nullptr;
  if (module == nullptr || data == nullptr) return nullptr;
  // Data that does not parse leaves `address` null, so each key reads as missing; the result is
  // then the placeholder or a URI with blank parts.
  Owned<CFPropertyListRef> list(ParsePropertyList(data));
  CFDictionaryRef address = AsDictionary(list.get());
  auto entryText = [&](CFStringRef key) { return address ? AsString(CFDictionaryGetValue(address, key)) : nullptr; };
  // Retains even the constant, so that every case hands over a reference the caller can release.
  auto orNoKey = [](CFStringRef s) { return static_cast<CFStringRef>(CFRetain(s != nullptr ? s : kNoKey)); };

  const Module* row = nullptr;
  for (const Module& m : kModules) {
    if (CFStringCompare(module, m.url, 0) == kCFCompareEqualTo) row = &m;
  }
  if (row == nullptr) return static_cast<CFStringRef>(CFRetain(kNoKey));
  CFStringRef uri = nullptr;
  switch (row->build) {
    case Build::TrumpThenURI: {
      // The "Trump" entry wins over the plain URI when both are present.
      CFStringRef trump = entryText(CFSTR("Printer URI Trump"));
      uri = orNoKey(trump != nullptr ? trump : entryText(CFSTR("Printer URI")));
      break;
    }
    case Build::URI:
      uri = orNoKey(entryText(CFSTR("Printer URI")));
      break;
    case Build::Vendrix:
      uri = CFSTR("vendrix://");
      CFRetain(uri);
      break;
    case Build::SocketOrAddress: {
      CFStringRef ip = entryText(CFSTR("IPADDRESS:"));
      if (!asURI) {
        uri = orNoKey(ip);
      } else {
        uri = Join({CFSTR("socket://"), ip ? ip : CFSTR("")});
      }
      break;
    }
    case Build::USB: {
      CFStringRef m = entryText(CFSTR("MANUFACTURER:")), model = entryText(CFSTR("MODEL:")),
                  serial = entryText(CFSTR("SERN:"));
      uri = Join({CFSTR("usb://"), m ? m : CFSTR(""), CFSTR("/"), model ? model : CFSTR(""), CFSTR("?serial="),
                  serial ? serial : CFSTR("")});
      break;
    }
  }
  // The old string is released only after the escaped one has been made from it.
  if (asURI && row->escaped) {
    CFStringRef escaped =
        CFURLCreateStringByAddingPercentEscapes(nullptr, uri, nullptr, nullptr, kCFStringEncodingUTF8);
    CFRelease(uri);
    uri = escaped;
  }
  return uri;
}

}  // namespace brannock
