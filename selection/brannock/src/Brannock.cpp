/*
 * Asks the CUPS scheduler about its queues over IPP and turns the replies into Core Foundation
 * dictionaries. getAllAttributesDicts yields the raw attributes per queue; getPrinterNames picks
 * names from them, while getPrinterInfoDict sends each set through getInfoDictForAttributesDict.
 * That step first needs getPrinterURI to resolve the device, which for a file: device goes to the
 * shared PPDMarvishAddressExtractor, and then fills fields according to the URI's scheme.
 * Connections are opened and closed within one call, but the PPD entries cached in the shared
 * extractor outlive it and are reused without a lock.
 */
#include "Brannock.h"

#include <CoreFoundation/CFNumber.h>

#include <Tolvast/HttpProbe.h>

#include <cups/ppd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <ctime>

#include "BrannockCF.h"
#include "MarvishAddressExtractor.h"

namespace brannock {

OBJC_REGISTER_CLASS(kBrannockClass,
                    {"Brannock", "LocalMacSystem", [] { return static_cast<objc::Object*>(new Brannock()); }, {}, {}});

namespace {

constexpr int kConnectMilliseconds = 30000;

// The scheduler the system names, as every CUPS client finds it: CUPS_SERVER,
// else the client configuration's ServerName, else the local domain socket
// (or localhost where there is none); its port likewise (IPP_PORT, 631).
http_t* ConnectLocalServer() {
  // AF_UNSPEC admits IPv4 and IPv6, and the 1 asks for blocking mode. The timeout covers
  // connecting only. The result is null on failure; otherwise the caller must httpClose it.
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMilliseconds, nullptr);
}

// The charset and language attributes every request starts with.
void AddLanguage(ipp_t* request) {
  // This switches the locale of the whole process, not just of this request, to the one set in the
  // environment.
  std::setlocale(LC_ALL, "");
  cups_lang_t* language = cupsLangGet(nullptr);
  // IPP wants the charset first and the natural language second in the operation group, so
  // AddLanguage has to run before any other attribute is added.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, cupsLangEncoding(language));
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
               language ? language->language : "en");
  cupsLangFree(language);
}

// The type callbacks make the dictionary retain what is stored, so callers may release their own
// references right after storing.
CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Text that is not valid UTF-8 makes no string; the key then keeps whatever value it had before.
void Set(CFMutableDictionaryRef d, CFStringRef key, const std::string& value) {
  Owned<CFStringRef> s(MakeString(value));
  if (s.get() != nullptr) CFDictionarySetValue(d, key, s);
}

void Replace(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would not end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// The query from its n-th character on; empty when the query is shorter.
std::string QueryFrom(const std::string& query, size_t n) { return n < query.size() ? query.substr(n) : ""; }

}  // namespace

bool ParseQueueURI(const std::string& text, QueueURI* uri) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = text[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  }
  *uri = QueueURI{};
  uri->text = text;
  uri->scheme = text.substr(0, colon);
  std::string rest = text.substr(colon + 1);
  // The fragment goes first, because a question mark behind the hash belongs to the fragment and
  // must not start a query.
  size_t hash = rest.find('#');
  if (hash != std::string::npos) rest.erase(hash);
  size_t question = rest.find('?');
  if (question != std::string::npos) {
    uri->query = rest.substr(question + 1);
    rest.erase(question);
  }
  if (rest.compare(0, 2, "//") == 0) {
    size_t slash = rest.find('/', 2);
    std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest = slash == std::string::npos ? "" : rest.substr(slash);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    // A bracketed IPv6 literal is kept whole, since its first colon lies inside the address and
    // not before a port.
    if (!authority.empty() && authority[0] != '[') {
      size_t port = authority.find(':');
      if (port != std::string::npos) authority.erase(port);
    }
    uri->host = authority;
    uri->hasHost = !authority.empty();
  }
  uri->path = rest;
  return true;
}

// Only the presence of the configuration folder is tested; true does not mean that a scheduler is
// running.
bool Brannock::isCurrentSystem() {
  struct stat st {};
  return stat("/etc/cups", &st) == 0;
}

bool Brannock::httpConnectionAvailable(CFStringRef address) {
  return address != nullptr && tolvast::HttpPortReachable(Utf8(address).c_str(), /*resolveNames=*/false);
}

// Counts libcups destinations, which can include saved instances of a queue, so the number may
// differ from the length of getPrinterNames.
int Brannock::getPrinterCount() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests(&dests);
  cupsFreeDests(count, dests);
  return count;
}

// Only the first value of an attribute is used: an integer 3 becomes "3". Types without a case,
// such as enums and booleans, become "UNKNOWN". The caller may release the result either way,
// because releasing a constant string does no harm.
CFStringRef Brannock::getValueFromAttribute(ipp_attribute_t* attribute) {
  switch (ippGetValueTag(attribute)) {
    case IPP_TAG_INTEGER:
      return MakeString(std::to_string(ippGetInteger(attribute, 0)));
    case IPP_TAG_STRING:
    case IPP_TAG_TEXT:
    case IPP_TAG_NAME:
    case IPP_TAG_KEYWORD:
    case IPP_TAG_URI: {
      const char* text = ippGetString(attribute, 0, nullptr);
      CFStringRef s = text ? CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8) : nullptr;
      return s ? s : CFSTR("UNKNOWN");  // text that is not UTF-8 tells nothing
    }
    default:
      return CFSTR("UNKNOWN");
  }
}

// Null means that no connection was made; a failed request gives an empty array instead. The
// caller owns the array.
CFArrayRef Brannock::getAllAttributesDicts() {
  http_t* http = ConnectLocalServer();
  if (http == nullptr) return nullptr;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippSetRequestId(request, 69);
  AddLanguage(request);
  // cupsDoFileRequest frees the request itself, so only the response is deleted below.
  ipp_t* response = cupsDoFileRequest(http, request, "/admin/", nullptr);
  CFMutableArrayRef result = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (response != nullptr && ippGetStatusCode(response) == IPP_STATUS_OK) {
    CFMutableDictionaryRef current = NewDictionary();
    for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
      const char* name = ippGetName(a);
      // A nameless attribute closes the current queue's dictionary and starts the next. Operation
      // attributes at the head of the reply are not filtered out, so they land in a dictionary as
      // well.
      if (ippGetValueTag(a) == IPP_TAG_ZERO || name == nullptr) {
        if (name == nullptr) {  // the separator between groups
          CFArrayAppendValue(result, current);
          CFRelease(current);
          current = NewDictionary();
        }
        continue;
      }
      Owned<CFStringRef> key(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
      Owned<CFStringRef> value(getValueFromAttribute(a));
      if (key.get() && value.get()) CFDictionarySetValue(current, key, value);
    }
    // No separator follows the last group, so it is added here; the count check keeps an empty
    // reply from adding an empty dictionary.
    if (CFDictionaryGetCount(current) > 0) CFArrayAppendValue(result, current);
    CFRelease(current);
  }
  ippDelete(response);
  httpClose(http);
  return result;
}

// Returns null without a connection and an empty dictionary when the request fails. The empty one
// has no device-uri, so getInfoDictForAttributesDict answers null for it.
CFDictionaryRef Brannock::getAttributesDictForDest(const cups_dest_t* dest) {
  http_t* http = ConnectLocalServer();
  if (http == nullptr) return nullptr;
  std::string uri = std::string("ipp://localhost/printers/") + (dest && dest->name ? dest->name : "");
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  time_t now = time(nullptr);
  // The mask keeps the time within a non-negative int, as the request id is a signed 32-bit
  // number.
  ippSetRequestId(request, now == static_cast<time_t>(-1) ? 69 : static_cast<int>(now & 0x7fffffff));
  AddLanguage(request);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ipp_t* response = cupsDoFileRequest(http, request, "/printer", nullptr);
  CFMutableDictionaryRef result = NewDictionary();
  if (response != nullptr && ippGetStatusCode(response) == IPP_STATUS_OK) {
    for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
      const char* name = ippGetName(a);
      // Separators are merely skipped here, so all groups of the reply merge into one dictionary
      // and a repeated name keeps its last value.
      if (ippGetValueTag(a) == IPP_TAG_ZERO || name == nullptr) continue;
      Owned<CFStringRef> key(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
      Owned<CFStringRef> value(getValueFromAttribute(a));
      if (key.get() && value.get()) CFDictionarySetValue(result, key, value);
    }
  }
  ippDelete(response);
  httpClose(http);
  return result;
}

// The whole scheme has to match, ignoring case: "IPP" passes, but "ipps" does not.
bool Brannock::isSupportedQueueProtocol(const std::string& scheme) {
  for (const char* s : {"lpd", "ipp", "usb", "mdns", "dnssd", "vendrix", "socket", "bluetooth", "pap"}) {
    if (strcasecmp(scheme.c_str(), s) == 0) return true;
  }
  return false;
}

// `rebuilt` turns true as soon as the device is a file URI, even if the PPD lookup then fails, so
// it and *uri mean something only when the result is true.
bool Brannock::getPrinterURI(CFDictionaryRef attributes, QueueURI* uri, bool* rebuilt) {
  if (rebuilt) *rebuilt = false;
  CFStringRef device = attributes ? AsString(CFDictionaryGetValue(attributes, CFSTR("device-uri"))) : nullptr;
  if (device == nullptr || !ParseQueueURI(Utf8(device), uri)) return false;
  if (uri->scheme != "file") return true;
  if (rebuilt) *rebuilt = true;
  CFStringRef queue = AsString(CFDictionaryGetValue(attributes, CFSTR("printer-name")));
  Owned<CFStringRef> address(queue ? PPDMarvishAddressExtractor::GetMarvishLister()->getAddressForPrinter(queue, true)
                                   : nullptr);
  return address.get() != nullptr && ParseQueueURI(Utf8(address), uri);
}

// Returns an owned, immutable dictionary, or null when the URI cannot be resolved or its scheme is
// not supported. The order of the steps matters, because later ones overwrite earlier ones: MODEL:
// from the PPD list replaces printer-make-and-model.
CFDictionaryRef Brannock::getInfoDictForAttributesDict(CFDictionaryRef attributes) {
  if (attributes == nullptr) return nullptr;
  QueueURI uri;
  bool rebuilt = false;
  if (!getPrinterURI(attributes, &uri, &rebuilt) || !isSupportedQueueProtocol(uri.scheme)) return nullptr;
  CFMutableDictionaryRef info = NewDictionary();
  // The returned string is lent by `attributes` and must not be released; it is null when missing
  // or not a string.
  auto attribute = [&](const char* name) {
    Owned<CFStringRef> key(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    return AsString(CFDictionaryGetValue(attributes, key));
  };
  if (CFStringRef model = attribute("printer-make-and-model")) CFDictionarySetValue(info, CFSTR("model_name"), model);
  if (uri.hasHost) Set(info, CFSTR("address"), uri.host);
  Set(info, CFSTR("uri"), uri.text);
  // The serial behind "serial=" (empty when the query ends before it).
  if (uri.scheme == "usb") {
    // In "serial=AB12" the word is found at 0 and the value starts at 0 + 7, past six letters and
    // the equals sign, giving "AB12".
    size_t at = uri.query.find("serial");
    if (at != std::string::npos) Set(info, CFSTR("serial"), QueryFrom(uri.query, at + 7));
  }
  CFStringRef queue = attribute("printer-name");
  if (queue != nullptr) CFDictionarySetValue(info, CFSTR("QID"), queue);
  if (rebuilt && queue != nullptr) {
    // getPrinterURI has just looked up this queue, so the entry comes from the extractor's cache
    // without another file read. It is lent, hence not wrapped in Owned.
    CFDictionaryRef entry = PPDMarvishAddressExtractor::GetMarvishLister()->getPrinterDictForQueueWithName(queue);
    CFDataRef data = entry ? AsData(CFDictionaryGetValue(entry, CFSTR("PC WSItem Address"))) : nullptr;
    Owned<CFPropertyListRef> parsed(ParsePropertyList(data));
    if (CFDictionaryRef list = AsDictionary(parsed.get())) {
      // A key missing from the list leaves the earlier value in place.
      auto copy = [&](CFStringRef from, CFStringRef to) {
        if (CFStringRef v = AsString(CFDictionaryGetValue(list, from))) CFDictionarySetValue(info, to, v);
      };
      copy(CFSTR("MANUFACTURER:"), CFSTR("manufacturer"));
      copy(CFSTR("MODEL:"), CFSTR("model_name"));
      copy(CFSTR("PARAMS:"), CFSTR("params"));
      if (uri.scheme == "usb") copy(CFSTR("SERN:"), CFSTR("serial"));
      if (uri.scheme == "vendrix") {
        CFDictionarySetValue(info, CFSTR("manufacturer"), CFSTR("qv"));
        std::string caps = Utf8(AsString(CFDictionaryGetValue(list, CFSTR("AIO Device Caps"))));
        // In "A:x;SERN:AB12;B:y" the text behind ";SERN:" is "AB12;B:y", cut at the semicolon to
        // "AB12". Without a leading and a closing semicolon no serial is set.
        size_t at = caps.find(";SERN:");
        if (at != std::string::npos) {
          std::string rest = caps.substr(at + 6);
          size_t end = rest.find(';');
          if (end != std::string::npos) Set(info, CFSTR("serial"), rest.substr(0, end));
        }
      }
      if (uri.scheme == "bluetooth") {
        CFDictionarySetValue(info, CFSTR("manufacturer"), CFSTR("qv"));
        std::string printerURI = Utf8(AsString(CFDictionaryGetValue(list, CFSTR("Printer URI"))));
        size_t at = printerURI.find("://");
        if (at != std::string::npos) Set(info, CFSTR("address"), printerURI.substr(at + 3));
      }
    }
  }
  if (CFStringRef description = attribute("printer-info")) CFDictionarySetValue(info, CFSTR("name"), description);
  if (uri.scheme == "usb") {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken.
    std::string model = uri.path.substr(uri.path.rfind('/') + 1);
    Replace(model, "%20", "__");
    Replace(model, " ", "__");
    Set(info, CFSTR("address"), QueryFrom(uri.query, 7) + "." + model + ".qvusb");
    // The USB URI carries the maker in its host position; it serves only when the PPD list gave
    // none.
    if (!CFDictionaryContainsKey(info, CFSTR("manufacturer")) && uri.hasHost) {
      Set(info, CFSTR("manufacturer"), uri.host);
    }
  } else if (uri.scheme != "vendrix" && uri.hasHost) {
    // This runs after the PPD block, so a parsed host takes precedence over an address read from
    // the list.
    Set(info, CFSTR("address"), uri.host);
  }
  // The scheduler names a Bonjour queue's device dnssd://: the same service as mdns://.
  Set(info, CFSTR("protocol"), strcasecmp(uri.scheme.c_str(), "dnssd") == 0 ? std::string("mdns") : uri.scheme);
  CFDictionarySetValue(info, CFSTR("pdl"), CFSTR("UNKNOWN"));
  CFDictionarySetValue(info, CFSTR("is_shared"), kCFBooleanFalse);
  // The comparison uses the printer-info text stored as "name", not the QID, so a queue without
  // printer-info is reported as not default.
  CFStringRef name = AsString(CFDictionaryGetValue(info, CFSTR("name")));
  CFStringRef defaultName = getDefaultPrinterName();
  bool isDefault = name != nullptr && defaultName != nullptr && CFStringCompare(name, defaultName, 0) == 0;
  CFDictionarySetValue(info, CFSTR("is_default"), isDefault ? kCFBooleanTrue : kCFBooleanFalse);
  CFDictionaryRef frozen = CFDictionaryCreateCopy(nullptr, info);
  CFRelease(info);
  return frozen;
}

CFDictionaryRef Brannock::getInfoDictForDest(const cups_dest_t* dest) {
  Owned<CFDictionaryRef> attributes(getAttributesDictForDest(dest));
  return getInfoDictForAttributesDict(attributes);
}

// Queues whose info is null or has no QID are left out, so there may be fewer entries here than in
// getPrinterNames. Without a connection the answer is an empty dictionary, not null.
CFDictionaryRef Brannock::getPrinterInfoDict() {
  Owned<CFArrayRef> all(getAllAttributesDicts());
  CFMutableDictionaryRef answer = NewDictionary();
  for (CFIndex i = 0; all.get() && i < CFArrayGetCount(all); ++i) {
    Owned<CFDictionaryRef> info(getInfoDictForAttributesDict(AsDictionary(CFArrayGetValueAtIndex(all, i))));
    CFStringRef queue = info.get() ? AsString(CFDictionaryGetValue(info, CFSTR("QID"))) : nullptr;
    if (queue != nullptr) CFDictionarySetValue(answer, queue, info);
  }
  CFDictionaryRef frozen = CFDictionaryCreateCopy(nullptr, answer);
  CFRelease(answer);
  return frozen;
}

// Takes names straight from the attributes, so queues with unsupported schemes are listed too.
CFArrayRef Brannock::getPrinterNames() {
  Owned<CFArrayRef> all(getAllAttributesDicts());
  CFMutableArrayRef names = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (CFIndex i = 0; all.get() && i < CFArrayGetCount(all); ++i) {
    CFDictionaryRef d = AsDictionary(CFArrayGetValueAtIndex(all, i));
    // A queue without a name contributes nothing.
    if (CFStringRef name = d ? AsString(CFDictionaryGetValue(d, CFSTR("printer-name"))) : nullptr) {
      CFArrayAppendValue(names, name);
    }
  }
  CFArrayRef frozen = CFArrayCreateCopy(nullptr, names);
  CFRelease(names);
  return frozen;
}

// "UNKNOWN" stands for a null queue, a PPD that cannot be fetched or opened, and one without a
// model name. A model name that is not UTF-8 gives null, as MakeString does.
CFStringRef Brannock::getModelForPrinter(CFStringRef queue) {
  std::string model = "UNKNOWN";
  std::string name = Utf8(queue);
  const char* file = queue ? cupsGetPPD(name.c_str()) : nullptr;
  if (file != nullptr) {
    if (ppd_file_t* ppd = ppdOpenFile(file)) {
      // Copied into the string now, because ppdClose frees the text.
      if (ppd->modelname != nullptr) model = ppd->modelname;
      ppdClose(ppd);
    }
    unlink(file);  // the fetched copy is ours
  }
  return MakeString(model);
}

}  // namespace brannock
