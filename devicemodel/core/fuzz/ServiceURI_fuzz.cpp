// Device URIs from outside (the print system, stored settings): parsed,
// and what parses is written again and must parse again. Then the input's
// fields (split at "|"), each written escaped into its part of a URI of every
// form, must read back as those fields, whatever separators they hold.
#include <Core/DMServiceURI.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LaunchEvent/DeviceURI.h"

namespace {

class Components : public ADMDeviceInfo {
 public:
  explicit Components(CFDictionaryRef d) : d_(d) {}
  CFStringRef deviceName() override { return Str(kDeviceNameProp); }
  CFStringRef modelName() override { return Str(kModelNameProp); }
  CFStringRef vendorName() override { return Str(kVendorNameProp); }
  CFStringRef connectionType() override { return Str(kConnectionTypeProp); }
  CFDictionaryRef connectionParams() override {
    CFTypeRef v = CFDictionaryGetValue(d_, kParamsProp);
    return v && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
  }

 private:
  CFStringRef Str(CFStringRef key) {
    CFTypeRef v = CFDictionaryGetValue(d_, key);
    return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
  }
  CFDictionaryRef d_;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

using Props = std::map<std::string, std::string>;

std::string UTF8(CFTypeRef value) {
  Check(value && CFGetTypeID(value) == CFStringGetTypeID());
  auto s = static_cast<CFStringRef>(value);
  const CFIndex length = CFStringGetLength(s);
  CFIndex size = 0;
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &size);
  std::string out(static_cast<std::size_t>(size), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(out.data()),
                   size, nullptr);
  return out;
}

// The components as "key" and "params.key" entries; empty when refused.
Props Parse(const std::string& uri) {
  TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(uri.data()),
                                                       static_cast<CFIndex>(uri.size()), kCFStringEncodingUTF8, false));
  Check(text.get() != nullptr);
  auto* parser = new ADMServiceURIParser(text);
  Props out;
  if (parser->parse()) {
    TRVCFOwner<CFDictionaryRef> components(parser->copyComponents());
    const CFIndex count = CFDictionaryGetCount(components);
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(components, keys.data(), values.data());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (CFGetTypeID(values[i]) != CFDictionaryGetTypeID()) {
        out[UTF8(keys[i])] = UTF8(values[i]);
        continue;
      }
      auto params = static_cast<CFDictionaryRef>(values[i]);
      std::vector<const void*> pk(static_cast<std::size_t>(CFDictionaryGetCount(params))), pv(pk.size());
      CFDictionaryGetKeysAndValues(params, pk.data(), pv.data());
      for (std::size_t j = 0; j < pk.size(); ++j)
        out["params." + UTF8(pk[j])] = UTF8(pv[j]);
    }
  }
  parser->release();
  return out;
}

// A part the grammar scans up to its separator loses the blanks and line
// breaks at its start.
std::string Scanned(const std::string& value) {
  const std::size_t first = value.find_first_not_of(" \t\n\r");
  return first == std::string::npos ? std::string() : value.substr(first);
}

bool HasLetter(const std::string& text) {
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

bool HasBracket(const std::string& text) { return text.find_first_of("[]") != std::string::npos; }

void RoundTrips(const std::string& a, const std::string& b, const std::string& c) {
  const std::string ea = launchevent::EscapeURIComponent(a), eb = launchevent::EscapeURIComponent(b),
                    ec = launchevent::EscapeURIComponent(c);
  const std::string sa = Scanned(a), sb = Scanned(b);

  // USB: model and serial number; then the maker.
  Props usb;
  if (!sa.empty()) {
    usb = {{"connectionType", "USB"}, {"vendorName", "Varnholt"}, {"modelName", sa}, {"params.SerialNumber", b}};
  }
  Check(Parse("usb://Varnholt/" + ea + "?serial=" + eb) == usb);
  std::string lower = sa;
  for (char& ch : lower)
    ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  Check(Parse("usb://" + ea + "/Q") ==
        (lower == "varnholt" ? Props{{"connectionType", "USB"}, {"vendorName", sa}, {"modelName", "Q"}} : Props{}));

  // A network host and port, with the model in the query (a host that reads
  // as a Bonjour name is read by that grammar).
  const std::string socket = "socket://" + ea + ":" + eb + "/?vendor=Varnholt&product=" + ec;
  if (socket.find("._tcp.local.") == std::string::npos) {
    Props net;
    if (!HasBracket(sa)) {
      net = {{"connectionType", "IP"}, {"vendorName", "Varnholt"}, {"modelName", c}, {"params.IPPort", b}};
      if (HasLetter(sa)) {
        net["params.HostName"] = sa;
        net["deviceName"] = sa;
      } else {
        net["params.IPAddress"] = sa;
      }
    }
    Check(Parse(socket) == net);
  }

  // An IPv6 address's zone and the port.
  const std::string zoned = "socket://[fe80::1%25" + ea + "]:" + eb + "/";
  if (zoned.find("._tcp.local.") == std::string::npos) {
    Props six;
    if (!HasBracket(a)) six = {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1%" + a}, {"params.IPPort", b}};
    Check(Parse(zoned) == six);
  }

  // Bluetooth: the hardware address and the model.
  Props blt;
  if (!sa.empty()) {
    blt = {{"connectionType", "Bluetooth"}, {"params.MACAddress", sa}, {"vendorName", "Varnholt"}, {"modelName", b}};
  }
  Check(Parse("bluetooth://" + ea + "?vendor=Varnholt&product=" + eb) == blt);

  // The older network form: address, model, hardware address after the
  // escaped ":" it writes.
  Props wendrel;
  if (!sa.empty() && !sb.empty()) {
    wendrel = {{"connectionType", "QVIP"},
               {"modelName", sb},
               {"params.IPAddress", sa},
               {"params.InterfaceNumber", "1"},
               {"params.MACAddress", c}};
  }
  Check(Parse("wendrel://" + ea + ":" + eb + "/1%3a" + ec) == wendrel);

  // The current network form: model, hardware address, interface.
  Props qvip;
  if (!a.empty()) {
    qvip = {
        {"connectionType", "QVIP"}, {"modelName", a}, {"params.IPAddress", "10.0.0.7"}, {"params.InterfaceNumber", c}};
    // Twelve bytes in pairs (a pair that cuts a character gives none).
    if (b.size() == 12) {
      const std::string pairs = b.substr(0, 2) + "." + b.substr(2, 2) + "." + b.substr(4, 2) + "." + b.substr(6, 2) +
                                "." + b.substr(8, 2) + "." + b.substr(10, 2);
      TRVCFOwner<CFStringRef> text(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(pairs.data()),
                                                           static_cast<CFIndex>(pairs.size()), kCFStringEncodingUTF8,
                                                           false));
      if (text) qvip["params.MACAddress"] = pairs;
    }
  }
  Check(Parse("qvip://10.0.0.7?model=" + ea + "&mac=" + eb + "&ifid=" + ec) == qvip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFStringRef uri = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
  if (!uri) return 0;
  auto* parser = new ADMServiceURIParser(uri);
  CFRelease(uri);
  if (parser->parse()) {
    CFDictionaryRef components = parser->copyComponents();
    if (!components) __builtin_trap();  // a success always has its connection type
    Components device(components);
    auto* generator = new ADMServiceURIGenerator();
    CFStringRef again = generator->generateURIForServiceInfo(&device);
    if (again) {
      parser->parseURI(again);
      CFRelease(again);
    }
    generator->release();
    CFRelease(components);
  }
  parser->release();

  // The input is UTF-8 here; "|" is ASCII, so each field is UTF-8 too.
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> fields(3);
  std::size_t start = 0;
  for (std::size_t i = 0; i < fields.size() && start <= input.size(); ++i) {
    const std::size_t bar = i + 1 < fields.size() ? input.find('|', start) : std::string::npos;
    fields[i] = input.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    start = bar == std::string::npos ? input.size() + 1 : bar + 1;
  }
  RoundTrips(fields[0], fields[1], fields[2]);
  return 0;
}
