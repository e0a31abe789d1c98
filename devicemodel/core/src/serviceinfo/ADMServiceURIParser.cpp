// Reading service URIs into service-info properties, scheme by scheme.
#include <Core/DMHelpers.h>
#include <Core/DMLog.h>
#include <Core/DMServiceURI.h>

#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMText.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern "C" {
// Turns a device URI into a dictionary of properties, with the connection's own details in a
// nested params dictionary. parse() checks the held text, looks its scheme up in a table and runs
// the grammar method found there; each method reads _uri again and writes into _components.
// Afterwards parse() applies the vendor rule and adds the connection type. A refused URI leaves
// _components empty, so copyComponents has a result only after a successful parse. The property
// and parameter keys defined first are the same ones the URI generator reads.
const CFStringRef kURIProp = CFSTR("URI");
const CFStringRef kDeviceClassProp = CFSTR("deviceClass");
const CFStringRef kServiceNameProp = CFSTR("serviceName");
const CFStringRef kModelNameProp = CFSTR("modelName");
const CFStringRef kVendorNameProp = CFSTR("vendorName");
const CFStringRef kDeviceNameProp = CFSTR("deviceName");
const CFStringRef kConnectionTypeProp = CFSTR("connectionType");
const CFStringRef kParamsProp = CFSTR("params");
const CFStringRef kUSBConnectionType = CFSTR("USB");
const CFStringRef kRendezvousConnectionType = CFSTR("Rendezvous");
const CFStringRef kQVIPConnectionType = CFSTR("QVIP");
// The stored value is "IP", not the word in the constant's name; anything that compares or saves
// the text must expect that.
const CFStringRef kSocketConnectionType = CFSTR("IP");
const CFStringRef kBluetoothConnectionType = CFSTR("Bluetooth");
const CFStringRef kIPPConnectionType = CFSTR("IPP");
const CFStringRef kLPDConnectionType = CFSTR("LPD");
const CFStringRef kAppleTalkConnectionType = CFSTR("AppleTalk");
const CFStringRef kIPAddressParam = CFSTR("IPAddress");
const CFStringRef kAllIPAddressesParam = CFSTR("AllIPAddresses");
const CFStringRef kIPPortParam = CFSTR("IPPort");
const CFStringRef kHostNameParam = CFSTR("HostName");
const CFStringRef kInterfaceNumberParam = CFSTR("InterfaceNumber");
const CFStringRef kMACAddressParam = CFSTR("MACAddress");
const CFStringRef kSerialNumberParam = CFSTR("SerialNumber");
const CFStringRef kRendezvousAddressParam = CFSTR("RendezvousAddress");
const CFStringRef kBonjourServiceNameParam = CFSTR("BonjourServiceName");
const CFStringRef kBonjourServiceTypeParam = CFSTR("BonjourServiceType");
const CFStringRef kBonjourServiceDomainParam = CFSTR("BonjourServiceDomain");
const CFStringRef kBonjourDomainNameParam = CFSTR("BonjourDomainName");
const CFStringRef kAppleTalkZoneParam = CFSTR("AppleTalkZone");
const CFStringRef kUSBVendorIDParam = CFSTR("USBVendorID");
const CFStringRef kUSBProductIDParam = CFSTR("USBProductID");
const CFStringRef kUSBLocationIDParam = CFSTR("USBLocationID");
// These three spell the query items of the qvip form, but _parseQVIP looks them up with its own
// literals, so a change must be made in both places.
const CFStringRef kDMQVIPModelName = CFSTR("model");
const CFStringRef kDMQVIPMacAddress = CFSTR("mac");
const CFStringRef kDMQVIPInterfaceID = CFSTR("ifid");
}

namespace {

OBJC_REGISTER_CLASS(kADMServiceURIParser, {"ADMServiceURIParser", nullptr, nullptr, {}, {}});

// A device URI is one short line; longer texts are refused before any work.
constexpr std::size_t kMaxURIBytes = 8192;

// Lower-case ASCII (schemes and query keys are ASCII).
std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // byte of a UTF-8 sequence can be where char is signed.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The key must be given in lower case, as only the text is lowered. Lowering keeps the length, so
// `after` is a valid place in the original text, whose value keeps its case: "Serial=AB" with
// "serial=" gives 7. The key may stand anywhere in the text.
bool ContainsNoCase(const std::string& text, const std::string& key, std::size_t& after) {
  std::size_t at = Lower(text).find(key);
  if (at == std::string::npos) return false;
  after = at + key.size();
  return true;
}

// Empty pieces are kept, so n separators give n + 1 pieces: "a&&b" gives "a", "" and "b". Even an
// empty text gives one piece, which is why callers may read the first without a check.
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(separator, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Percent escapes replaced; false for an escape that does not decode.
bool Decode(const std::string& text, std::string& out) {
  TRVCFOwner<CFStringRef> s(dmcore::NewString(text));
  if (!s) return false;
  // This is stricter than the two hex digits WellFormedURL asks for: %FF is well written but is no
  // UTF-8 text, so the result is null.
  TRVCFOwner<CFStringRef> plain(CFURLCreateStringByReplacingPercentEscapes(nullptr, s, CFSTR("")));
  return plain && dmcore::UTF8(plain, out);
}

// A grammar splits the URI as written, at its unescaped separators, and
// decodes each part after: an escaped "/", "?", "&", "=", ":" or "#" is a
// character of its name, value or address, never the end of it. (The URI
// as a whole must still decode, so that a bad escape anywhere refuses it.)
bool Decodes(const std::string& text) {
  std::string ignored;
  return Decode(text, ignored);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A written part without the blanks and line breaks at its start, plain or
// escaped: the scan of a part has always skipped them.
std::string WithoutLeadingBlanks(std::string written) {
  // Plain and escaped blanks may alternate, so the loop starts over after each one: "%20 %0AX"
  // becomes "X". It looks at the written text, so "%2520X" stays whole: its first escape is a
  // percent sign, not a blank.
  for (;;) {
    if (!written.empty() && IsBlank(written[0])) {
      written.erase(0, 1);
    } else if (written.size() >= 3 && written[0] == '%' && std::isxdigit(static_cast<unsigned char>(written[1])) &&
               std::isxdigit(static_cast<unsigned char>(written[2])) &&
               IsBlank(static_cast<char>(std::strtol(written.substr(1, 2).c_str(), nullptr, 16)))) {
      written.erase(0, 3);
    } else {
      return written;
    }
  }
}

// A part read up to a separator, decoded; false when nothing is left or an
// escape does not decode.
bool Part(const std::string& written, std::string& out) {
  return Decode(WithoutLeadingBlanks(written), out) && !out.empty();
}

// An undecodable part becomes an empty text here. The grammar methods that use this have already
// run Decodes on the whole URI, so a bad escape is refused there instead of vanishing.
std::string Decoded(const std::string& written) {
  std::string out;
  return Decode(written, out) ? out : std::string();
}

// The reading steps of the grammars: "scan up to" skips blanks and line
// breaks, then reads to the next occurrence (or the end) and fails when it
// read nothing; "skip" passes over a text standing at the current place.
class Scanner {
 public:
  explicit Scanner(std::string text) : text_(std::move(text)) {}
  bool UpTo(const std::string& stop, std::string& out) { return UpToAny({stop}, out); }
  bool UpToAny(const std::vector<std::string>& stops, std::string& out) {
    SkipBlanks();
    std::size_t end = text_.size();
    for (const std::string& stop : stops)
      end = std::min(end, text_.find(stop, at_));
    out = text_.substr(at_, end - at_);
    at_ = end;
    return !out.empty();
  }
  // An absent text is no error: the place goes back to where it was, blanks included, and the
  // caller goes on. That makes separators such as the "?" before a query optional.
  void Skip(const std::string& what) {
    std::size_t saved = at_;
    SkipBlanks();
    if (text_.compare(at_, what.size(), what) == 0)
      at_ += what.size();
    else
      at_ = saved;
  }
  std::string Rest() const { return text_.substr(at_); }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  std::string text_;
  std::size_t at_ = 0;
};

// The strict URL check: URL characters only, well-formed escapes, a scheme.
// (A port that is no number passes: the legacy form puts its model there.)
bool WellFormedURL(const std::string& text, std::string& scheme) {
  static const std::string kMarks = "-._~:/?#[]@!$&'()*+,;=%";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // In the default C locale isalnum accepts ASCII only, so spaces, line breaks and UTF-8 bytes
    // are refused here; they have to arrive escaped.
    if (!std::isalnum(c) && kMarks.find(static_cast<char>(c)) == std::string::npos) return false;
    // Both digits must lie inside the text: in "ab%2" the sign is at 2 and the size is 4, so 2 + 2
    // >= 4 refuses it before the text is read past its end.
    if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(text[i + 2])))) {
      return false;
    }
  }
  const std::size_t colon = text.find(':');
  // A colon after the first "/", "?" or "#" belongs to a path or query and ends no scheme, so
  // "/a:b" is refused. When none of the three occurs, the search gives npos, the largest value,
  // and the test passes.
  if (colon == 0 || colon == std::string::npos || colon > text.find_first_of("/?#")) return false;
  scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Several schemes can share one grammar: socket, ipp and lpd are read alike and differ only in the
// connection type stored afterwards.
enum class Grammar { kUSB, kSocket, kMDNS, kQVIP, kLegacyQVWendrel, kBluetooth };

struct Scheme {
  Grammar grammar;
  CFStringRef connectionType;
};

// Built once (a function-local static: safe when two threads come first).
const std::map<std::string, Scheme>& Schemes() {
  // The map is never freed, so the returned reference stays good until the process ends. Its keys
  // must be in lower case, since parse() lowers the scheme before the lookup.
  static const auto* table = new std::map<std::string, Scheme>{
      {"usb", {Grammar::kUSB, kUSBConnectionType}},
      {"socket", {Grammar::kSocket, kSocketConnectionType}},
      {"ipp", {Grammar::kSocket, kIPPConnectionType}},
      {"lpd", {Grammar::kSocket, kLPDConnectionType}},
      {"dnssd", {Grammar::kMDNS, kRendezvousConnectionType}},
      {"mdns", {Grammar::kMDNS, kRendezvousConnectionType}},
      {"qvip", {Grammar::kQVIP, kQVIPConnectionType}},
      {"wendrel", {Grammar::kLegacyQVWendrel, kQVIPConnectionType}},
      {"bluetooth", {Grammar::kBluetooth, kBluetoothConnectionType}},
  };
  return *table;
}

// The dictionary retains the value, so the local owner may let go of it. An existing entry is
// replaced, which makes the last of repeated query items win; a text that gives no string leaves
// the entry as it was.
void Set(CFMutableDictionaryRef dict, CFStringRef key, const std::string& value) {
  TRVCFOwner<CFStringRef> s(dmcore::NewString(value));
  if (s) CFDictionarySetValue(dict, key, s);
}

CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

void SetParams(CFMutableDictionaryRef components, CFMutableDictionaryRef params) {
  CFDictionarySetValue(components, kParamsProp, params);
}

void LogURI(CFStringRef level, CFStringRef format, CFTypeRef a, CFTypeRef b = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(level, format, a, b);
}

}  // namespace

// Construction only copies the URI and does not read it; a null URI is accepted. One of the parse
// calls must run before copyComponents can return anything.
ADMServiceURIParser::ADMServiceURIParser(CFStringRef uri)
    : _components(NewDictionary()), _uri(uri ? CFStringCreateCopy(nullptr, uri) : nullptr) {}

ADMServiceURIParser::~ADMServiceURIParser() = default;

bool ADMServiceURIParser::parseURI(CFStringRef uri) {
  // A different pointer is copied, so later changes to a caller's mutable string do not reach the
  // parser. The same pointer means the text is already held.
  if (uri != _uri) _uri.reset(uri ? CFStringCreateCopy(nullptr, uri) : nullptr);
  return parse();
}

CFDictionaryRef ADMServiceURIParser::copyComponents() {
  if (CFDictionaryGetCount(_components) == 0) return nullptr;
  // The copy is shallow and shares the params dictionary. Earlier copies still keep their
  // contents, because each parse builds new params and does not change them once they are
  // attached. The caller owns the copy.
  return CFDictionaryCreateCopy(nullptr, _components);
}

bool ADMServiceURIParser::parse() {
  // Clearing comes first so that the early returns below cannot leave the result of an earlier URI
  // behind.
  CFDictionaryRemoveAllValues(_components);
  std::string text, scheme;
  // The limit counts UTF-8 bytes and is inclusive: 8192 bytes pass, 8193 do not.
  if (!dmcore::UTF8(_uri, text) || text.empty() || text.size() > kMaxURIBytes) return false;
  if (!WellFormedURL(text, scheme)) return false;
  auto found = Schemes().find(Lower(scheme));
  if (found == Schemes().end()) {
    TRVCFOwner<CFStringRef> shown(dmcore::NewString(scheme));
    LogURI(CFSTR("debug"), CFSTR("ServiceInfo: unknown connection type '%@' of '%@' URI, service info is not created."),
           shown, _uri);
    return false;
  }
  bool parsed = false;
  switch (found->second.grammar) {
    case Grammar::kUSB:
      parsed = _parseUSB();
      break;
    case Grammar::kSocket:
      parsed = _parseSocket();
      break;
    case Grammar::kMDNS:
      parsed = _parseMDNS();
      break;
    case Grammar::kQVIP:
      parsed = _parseQVIP();
      break;
    case Grammar::kLegacyQVWendrel:
      parsed = _parseLegacyQVWendrel();
      break;
    case Grammar::kBluetooth:
      parsed = _parseBluetooth();
      break;
  }
  if (!parsed) {
    // Whatever a grammar method had already set is dropped, so a failed parse cannot be taken for
    // a partial result.
    CFDictionaryRemoveAllValues(_components);
    LogURI(CFSTR("warnings"), CFSTR("ServiceInfo: service info has been created with not valid URI '%@'."), _uri);
    return false;
  }
  // The vendor is checked only when the URI gave one; forms without a vendor pass. The comparison
  // works on a lowered copy, so case does not matter and the stored vendor keeps the spelling of
  // the URI.
  CFTypeRef vendor = CFDictionaryGetValue(_components, kVendorNameProp);
  if (vendor) {
    TRVCFOwner<CFMutableStringRef> lowered(CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(vendor)));
    CFStringLowercase(lowered, nullptr);
    const bool accepted = CFEqual(lowered, CFSTR("varnholt"));
    if (!accepted) {
      LogURI(CFSTR("warnings"),
             CFSTR("ServiceInfo: vendor '%@' is not supported, service info for uri '%@' was not created."), lowered,
             _uri);
    }
    lowered = TRVCFOwner<CFMutableStringRef>();
    if (!accepted) {
      CFDictionaryRemoveAllValues(_components);
      return false;
    }
  }
  // The type follows the scheme, not the method that did the reading: an ipp URI that _parseSocket
  // hands to _parseMDNS is still stored as IPP.
  CFDictionarySetValue(_components, kConnectionTypeProp, found->second.connectionType);
  return true;
}

// Both texts belong to the service itself, so callers pass _components, not the params. A vendor
// found here goes through the same check in parse() as one from a usb URI. Other items are
// ignored.
void ADMServiceURIParser::_parseQuery(const char* query, CFMutableDictionaryRef container) {
  for (const std::string& item : Split(query, '&')) {
    std::size_t after = 0;
    if (ContainsNoCase(item, "vendor=", after))
      Set(container, kVendorNameProp, Decoded(item.substr(after)));
    else if (ContainsNoCase(item, "product=", after))
      Set(container, kModelNameProp, Decoded(item.substr(after)));
  }
}

bool ADMServiceURIParser::_parseUSB() {
  const std::string written = dmcore::UTF8(_uri);
  std::string vendor, model, part;
  if (!Decodes(written)) return false;
  Scanner in(written);
  in.UpTo("//", part);
  in.Skip("//");
  in.UpTo("/", part);
  if (!Part(part, vendor)) return false;
  in.Skip("/");
  // Only "?" ends the model, so an unescaped "/" inside it stays part of the name.
  in.UpTo("?", part);
  if (!Part(part, model)) return false;
  in.Skip("?");
  Set(_components, kVendorNameProp, vendor);
  Set(_components, kModelNameProp, model);
  const std::string rest = in.Rest();
  if (rest.empty()) return true;
  for (const std::string& item : Split(rest, '&')) {
    std::size_t after = 0;
    if (!ContainsNoCase(item, "serial=", after)) continue;
    TRVCFOwner<CFMutableDictionaryRef> params(NewDictionary());
    Set(params, kSerialNumberParam, Decoded(item.substr(after)));
    SetParams(_components, params);
  }
  return true;
}

bool ADMServiceURIParser::_parseSocket() {
  const std::string written = dmcore::UTF8(_uri);
  // A Bonjour service name can come under a socket, ipp or lpd scheme; its host is then an
  // instance name with type and domain, which the host and port rules below would misread.
  if (written.find("._tcp.local.") != std::string::npos) return _parseMDNS();
  std::string skipped, host;
  if (!Decodes(written)) return false;
  Scanner in(written);
  in.UpTo("://", skipped);
  in.Skip("://");
  in.UpToAny({"/", "?"}, host);
  host = WithoutLeadingBlanks(host);
  if (host.empty()) return false;
  TRVCFOwner<CFMutableDictionaryRef> params(NewDictionary());
  // Brackets only stand around an IPv6 address, unescaped.
  auto bracketed = [](const std::string& text) { return text.find_first_of("[]") != std::string::npos; };
  const std::vector<std::string> parts = Split(host, ':');
  if (parts.size() <= 2) {
    if (bracketed(host)) return false;
    const std::string name = Decoded(parts[0]);
    // The first test sees only written brackets; this one also refuses those that arrive as %5B or
    // %5D.
    if (bracketed(name)) return false;
    bool letter = false;
    for (char c : name)
      letter = letter || std::isalpha(static_cast<unsigned char>(c));
    if (letter) {
      Set(params, kHostNameParam, name);
      Set(_components, kDeviceNameProp, name);
    } else {
      Set(params, kIPAddressParam, name);
    }
    if (parts.size() == 2) Set(params, kIPPortParam, Decoded(parts[1]));
  } else {
    // Without brackets the whole text is the address, since a port could not be told from the last
    // group.
    std::string address = host;
    const std::size_t close = host.find(']');
    if (close != std::string::npos) {
      // The bracket must open the host and enclose at least one character: "[]" closes at 1 and is
      // refused.
      if (close < 2 || host[0] != '[') {
        return false;
      }
      // The tail starts at the closing bracket, so "]:9100" splits into "]" and the port, and a
      // lone "]" means no port.
      const std::vector<std::string> tail = Split(host.substr(close), ':');
      if (tail.size() == 2) Set(params, kIPPortParam, Decoded(tail[1]));
      // For "[::1]" the bracket closes at 4, so three characters from place 1 give "::1".
      address = host.substr(1, close - 1);
    } else if (host.find('[') != std::string::npos) {
      return false;
    }
    // The zone's "%" is written "%25" and decodes as every escape does.
    address = Decoded(address);
    if (bracketed(address)) return false;
    Set(params, kIPAddressParam, address);
  }
  SetParams(_components, params);
  std::string rest = in.Rest();
  // "/?vendor=V" becomes "vendor=V". If only separators are left, the search gives npos and
  // everything is erased. A path before the query may stay, because _parseQuery finds its keys
  // anywhere in an item.
  rest.erase(0, rest.find_first_not_of("/?"));
  if (!rest.empty()) _parseQuery(rest.c_str(), _components);
  return true;
}

bool ADMServiceURIParser::_parseMDNS() {
  // Split at the written "/" before the host is decoded; its points are
  // split after, as the instance name's own points join again.
  Scanner in(dmcore::UTF8(_uri));
  std::string skipped, hostPart, host;
  if (!in.UpTo("//", skipped)) return false;
  in.Skip("//");
  if (!in.UpTo("/", hostPart) || !Decode(hostPart, host)) return false;
  // The system's scheduler names a Bonjour queue's device without the
  // domain's closing point (dnssd://NAME._ipp._tcp.local/): it is the same
  // service.
  if (!host.empty() && host.back() != '.') host += '.';
  const std::vector<std::string> parts = Split(host, '.');
  const std::size_t n = parts.size();
  // The closing point leaves an empty last piece, so the shortest complete name has five:
  // instance, type, protocol, domain and the empty one.
  if (n < 5) return false;
  std::string name = parts[0];
  // The fixed pieces are counted from the end and the domain is taken as one label.
  // "Lab.2._ipp._tcp.local." has six pieces: i = 1 is joined (5 < 6), i = 2 is not, giving the
  // name "Lab.2", type "_ipp._tcp." and domain "local.".
  for (std::size_t i = 1; i + 4 < n; ++i)
    name += "." + parts[i];
  TRVCFOwner<CFMutableDictionaryRef> params(NewDictionary());
  Set(_components, kDeviceNameProp, name);
  Set(params, kBonjourServiceNameParam, name);
  Set(params, kBonjourServiceTypeParam, parts[n - 4] + "." + parts[n - 3] + ".");
  Set(params, kBonjourServiceDomainParam, parts[n - 2] + ".");
  const std::string address = dmcore::URLEncoded(name + "." + parts[n - 2] + ".");
  if (!address.empty()) Set(params, kRendezvousAddressParam, address);
  SetParams(_components, params);
  if (parts[n - 4] == "_pdl-datastream" || parts[n - 4] == "_printer") Set(_components, kServiceNameProp, "PRINT");
  return true;
}

bool ADMServiceURIParser::_parseQVIP() {
  std::string host, query;
  TRVCFOwner<CFURLRef> url(CFURLCreateWithString(nullptr, _uri, nullptr));
  if (url) {
    host = dmcore::UTF8(TRVCFOwner<CFStringRef>(CFURLCopyHostName(url)));
    url = TRVCFOwner<CFURLRef>();
    const std::string raw = dmcore::UTF8(_uri);
    const std::size_t question = raw.find('?');
    // The query is cut from the raw text so that escaped "&" and "=" survive the split. Without a
    // "#" the search gives npos, and the still huge count makes substr run to the end.
    if (question != std::string::npos) query = raw.substr(question + 1, raw.find('#', question) - question - 1);
  }
  std::map<std::string, std::string> items;
  for (const std::string& item : Split(query, '&')) {
    const std::vector<std::string> pieces = Split(item, '=');
    if (pieces.size() >= 2) items[pieces[0]] = pieces[1];
  }
  std::string model, mac, ifid;
  // A text without a usable host, query or model is tried in the older form, which qvip URIs may
  // use too. Looking up "model" adds an empty entry when it is missing, which the test treats the
  // same way.
  if (host.empty() || query.empty() || items["model"].empty() || !Decode(items["model"], model) || model.empty()) {
    return _parseLegacyQVWendrel();
  }
  const auto macItem = items.find("mac");
  // find tells an absent item from an empty one: without ifid no interface number is stored. A
  // value that does not decode fails the parse instead of falling back.
  const auto ifidItem = items.find("ifid");
  if ((macItem != items.end() && !Decode(macItem->second, mac)) ||
      (ifidItem != items.end() && !Decode(ifidItem->second, ifid))) {
    return false;
  }
  Set(_components, kModelNameProp, model);
  TRVCFOwner<CFMutableDictionaryRef> params(NewDictionary());
  Set(params, kIPAddressParam, host);
  // Twelve characters are regrouped in pairs to match the older form: 0011223344ff becomes
  // 00.11.22.33.44.ff. With another length no hardware address is stored.
  if (mac.size() == 12) {
    std::string pairs;
    for (std::size_t i = 0; i < 12; i += 2)
      pairs += (i ? "." : "") + mac.substr(i, 2);
    Set(params, kMACAddressParam, pairs);
  }
  if (ifidItem != items.end()) Set(params, kInterfaceNumberParam, ifid);
  SetParams(_components, params);
  return true;
}

// Reached through its own scheme or as the fallback of _parseQVIP. Address and model are required.
// The address ends at the first colon, and the model follows where a URL has its port.
bool ADMServiceURIParser::_parseLegacyQVWendrel() {
  const std::string written = dmcore::UTF8(_uri);
  std::string part, address, model, interface;
  if (!Decodes(written)) return false;
  Scanner in(written);
  in.UpTo("//", part);
  in.Skip("//");
  in.UpTo(":", part);
  if (!Part(part, address)) return false;
  in.Skip(":");
  in.UpTo("/", part);
  if (!Part(part, model)) return false;
  in.Skip("/");
  TRVCFOwner<CFMutableDictionaryRef> params(NewDictionary());
  Set(params, kIPAddressParam, address);
  // The form writes the ":" between the interface number and the hardware
  // address escaped ("1%3a00.11.22.33.44.ff"): the rest is split decoded.
  Scanner rest(Decoded(in.Rest()));
  // With nothing after the model, or nothing before the colon, this fails and the URI is still
  // accepted with the address as its only parameter.
  if (rest.UpTo(":", interface)) {
    rest.Skip(":");
    Set(params, kInterfaceNumberParam, interface);
    Set(params, kMACAddressParam, rest.Rest());
  }
  Set(_components, kModelNameProp, model);
  SetParams(_components, params);
  return true;
}

bool ADMServiceURIParser::_parseBluetooth() {
  const std::string written = dmcore::UTF8(_uri);
  std::string part, address;
  if (!Decodes(written)) return false;
  Scanner in(written);
  in.UpTo("//", part);
  in.Skip("//");
  // Only "?" ends the address, and the query after it is optional; it can add a vendor, which
  // parse() then checks, and a model.
  in.UpTo("?", part);
  if (!Part(part, address)) return false;
  in.Skip("?");
  TRVCFOwner<CFMutableDictionaryRef> params(NewDictionary());
  Set(params, kMACAddressParam, address);
  SetParams(_components, params);
  const std::string rest = in.Rest();
  if (!rest.empty()) _parseQuery(rest.c_str(), _components);
  return true;
}
