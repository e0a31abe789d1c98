// Service URIs: one table of parsed URIs, generation with its refusals, and
// generating then parsing the URI of every written connection type.
#include <Core/DMServiceURI.h>

#include "CFText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace serviceuri_test {
namespace {

using dmtest::Str;
using dmtest::Text;

// The components as "key=value" lines in key order, parameters as
// "params.key=value".
std::map<std::string, std::string> Flatten(CFDictionaryRef components) {
  std::map<std::string, std::string> out;
  // A failed parse hands over null, which reads as an empty map here, so the tests can compare a
  // refusal with an empty set of expected properties.
  if (!components) return out;
  CFIndex count = CFDictionaryGetCount(components);
  std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
  // The two arrays are filled in matching order, so one index pairs a key with its value. Both are
  // borrowed from the dictionary and must not be released.
  CFDictionaryGetKeysAndValues(components, keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i) {
    const std::string key = Text(keys[static_cast<std::size_t>(i)]);
    CFTypeRef value = values[static_cast<std::size_t>(i)];
    if (CFGetTypeID(value) == CFDictionaryGetTypeID()) {
      // A nested dictionary goes through the same function and its keys take the outer key as a
      // prefix: IPPort = 9100 under params becomes "params.IPPort" = "9100". An empty nested
      // dictionary leaves no entry at all.
      for (auto& [k, v] : Flatten(static_cast<CFDictionaryRef>(value)))
        out[key + "." + k] = v;
    } else {
      out[key] = Text(value);
    }
  }
  return out;
}

// Runs one URI through a fresh parser and returns its components flattened. The outcome of parse()
// goes to the optional pointer, for callers that must tell a refusal from a mismatch.
std::map<std::string, std::string> Parse(const std::string& uri, bool* parsed = nullptr) {
  CFStringRef text = Str(uri);
  auto* parser = new ADMServiceURIParser(text);
  // Released before parse() runs, so the parser has to keep the text alive by itself from its
  // constructor on.
  CFRelease(text);
  const bool ok = parser->parse();
  if (parsed) *parsed = ok;
  // The components belong to the caller and outlive the parser, which is released before they are
  // read. They may be null, which Flatten accepts but CFRelease does not.
  CFDictionaryRef components = parser->copyComponents();
  parser->release();
  auto flat = Flatten(components);
  if (components) CFRelease(components);
  // Holds for each URI that passes through here: success comes with at least one component,
  // failure with none. An empty dictionary after a success would fail this too.
  EXPECT_EQ(ok, !flat.empty()) << uri << ": components after a " << (ok ? "success" : "failure");
  return flat;
}

using Props = std::map<std::string, std::string>;

// A URI and the components it reads as.
struct Row {
  const char* uri;
  Props expected;  // empty: refused
};

// The array is taken by reference so that its length is deduced; a row added to a table is run
// without a count to update. The checks are EXPECTs, so one bad row does not hide those after it.
template <std::size_t N>
void ExpectRows(const Row (&rows)[N]) {
  for (const Row& row : rows) {
    bool parsed = false;
    Props got = Parse(row.uri, &parsed);
    EXPECT_EQ(parsed, !row.expected.empty()) << row.uri;
    // Whole maps are compared, so a component the row does not list fails the test just as a
    // missing one does.
    EXPECT_EQ(got, row.expected) << row.uri;
  }
}

// Vendor names are matched without regard to case but reported as written, and another vendor
// refuses the URI. A numeric host becomes IPAddress, while a name becomes both HostName and
// deviceName. Query keys may carry a prefix and differ in case: "xSERIAL=7" gives the serial
// number 7.
TEST(ServiceURI, ParsingTable) {
  // Bonjour hosts are split from the right, because names may hold points:
  // "A.B._printer._tcp.local." gives the domain "local.", the type "_printer._tcp." and the rest,
  // "A.B", as name. A missing closing point is supplied. RendezvousAddress keeps a blank as %20,
  // unlike the name itself. A twelve-digit mac is regrouped in pairs, while one of eleven digits
  // is dropped without refusing the URI.
  const Row rows[] = {
      {"USB://Varnholt/Quenby%20Disc?serial=0123",
       {{"connectionType", "USB"},
        {"vendorName", "Varnholt"},
        {"modelName", "Quenby Disc"},
        {"params.SerialNumber", "0123"}}},
      {"usb://varnholt/Quenby", {{"connectionType", "USB"}, {"vendorName", "varnholt"}, {"modelName", "Quenby"}}},
      {"usb://Varnholt/Q?a=1&xSERIAL=7",
       {{"connectionType", "USB"}, {"vendorName", "Varnholt"}, {"modelName", "Q"}, {"params.SerialNumber", "7"}}},
      {"usb://Acme/Model?serial=1", {}},  // another vendor
      {"usb://Varnholt/", {}},            // no model
      {"usb://Varnholt/Q%zz", {}},        // an escape that does not decode
      {"socket://10.0.0.5:9100/?bidi",
       {{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5"}, {"params.IPPort", "9100"}}},
      {"ipp://printer.local/ipp?vendor=Varnholt&product=Quenby",
       {{"connectionType", "IPP"},
        {"deviceName", "printer.local"},
        {"params.HostName", "printer.local"},
        {"vendorName", "Varnholt"},
        {"modelName", "Quenby"}}},
      {"lpd://10.0.0.5/?xproduct=Q", {{"connectionType", "LPD"}, {"params.IPAddress", "10.0.0.5"}, {"modelName", "Q"}}},
      {"socket://10.0.0.5/?vendor=Acme", {}},
      {"socket://[fe80::1%25en0]:9100/",
       {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1%en0"}, {"params.IPPort", "9100"}}},
      {"socket://fe80::1:2/", {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1:2"}}},
      {"socket://[]/", {}},
      {"socket://x[fe80::1]/", {}},
      {"socket:///", {}},
      {"socket://Disc._pdl-datastream._tcp.local./",
       {{"connectionType", "IP"},
        {"deviceName", "Disc"},
        {"serviceName", "PRINT"},
        {"params.BonjourServiceName", "Disc"},
        {"params.BonjourServiceType", "_pdl-datastream._tcp."},
        {"params.BonjourServiceDomain", "local."},
        {"params.RendezvousAddress", "Disc.local."}}},
      {"dnssd://A.B._printer._tcp.local./",
       {{"connectionType", "Rendezvous"},
        {"deviceName", "A.B"},
        {"serviceName", "PRINT"},
        {"params.BonjourServiceName", "A.B"},
        {"params.BonjourServiceType", "_printer._tcp."},
        {"params.BonjourServiceDomain", "local."},
        {"params.RendezvousAddress", "A.B.local."}}},
      {"mdns://Disc%20Printer._ipp._tcp.local./",
       {{"connectionType", "Rendezvous"},
        {"deviceName", "Disc Printer"},
        {"params.BonjourServiceName", "Disc Printer"},
        {"params.BonjourServiceType", "_ipp._tcp."},
        {"params.BonjourServiceDomain", "local."},
        {"params.RendezvousAddress", "Disc%20Printer.local."}}},
      // As the system's scheduler names a Bonjour queue's device: no
      // closing point, a query.
      {"dnssd://Plain%20Disc%20%5BA1B2%5D._pdl-datastream._tcp.local/?uuid=5d1c9a4e",
       {{"connectionType", "Rendezvous"},
        {"deviceName", "Plain Disc [A1B2]"},
        {"serviceName", "PRINT"},
        {"params.BonjourServiceName", "Plain Disc [A1B2]"},
        {"params.BonjourServiceType", "_pdl-datastream._tcp."},
        {"params.BonjourServiceDomain", "local."},
        {"params.RendezvousAddress", "Plain%20Disc%20[A1B2].local."}}},
      {"dnssd://A.B._ipp._tcp.local/",
       {{"connectionType", "Rendezvous"},
        {"deviceName", "A.B"},
        {"params.BonjourServiceName", "A.B"},
        {"params.BonjourServiceType", "_ipp._tcp."},
        {"params.BonjourServiceDomain", "local."},
        {"params.RendezvousAddress", "A.B.local."}}},
      {"dnssd://_printer._tcp.local./", {}},  // four parts: no name
      {"dnssd://_printer._tcp.local/", {}},
      {"qvip://10.0.0.7?model=M&mac=0011223344ff&ifid=1",
       {{"connectionType", "QVIP"},
        {"modelName", "M"},
        {"params.IPAddress", "10.0.0.7"},
        {"params.MACAddress", "00.11.22.33.44.ff"},
        {"params.InterfaceNumber", "1"}}},
      {"qvip://10.0.0.7?model=M&mac=0011223344f&ifid=1",
       {{"connectionType", "QVIP"},
        {"modelName", "M"},
        {"params.IPAddress", "10.0.0.7"},
        {"params.InterfaceNumber", "1"}}},
      {"qvip://10.0.0.7:Quenby/2%3a00.11.22.33.44.ff",  // no query: the legacy grammar
       {{"connectionType", "QVIP"},
        {"modelName", "Quenby"},
        {"params.IPAddress", "10.0.0.7"},
        {"params.InterfaceNumber", "2"},
        {"params.MACAddress", "00.11.22.33.44.ff"}}},
      {"wendrel://10.0.0.7:Quenby%20Disc/",
       {{"connectionType", "QVIP"}, {"modelName", "Quenby Disc"}, {"params.IPAddress", "10.0.0.7"}}},
      {"wendrel://10.0.0.7", {}},
      {"bluetooth://00-11-22-33-44-55?vendor=VARNHOLT",
       {{"connectionType", "Bluetooth"}, {"params.MACAddress", "00-11-22-33-44-55"}, {"vendorName", "VARNHOLT"}}},
      {"bluetooth://", {}},
      {"fax://10.0.0.5/", {}},             // an unknown scheme
      {"usb://Varnholt/Quenby Disc", {}},  // not a URL: a blank
      {"", {}},
      {"no scheme", {}},
  };
  ExpectRows(rows);
  std::string huge = "usb://Varnholt/" + std::string(9000, 'Q');
  EXPECT_TRUE(Parse(huge).empty()) << "a text longer than any URI";

  // One parser, aimed again.
  auto* parser = new ADMServiceURIParser(nullptr);
  // A parser made without a text refuses to parse until parseURI gives it one.
  EXPECT_FALSE(parser->parse());
  CFStringRef uri = Str("usb://Varnholt/Q");
  EXPECT_TRUE(parser->parseURI(uri));
  EXPECT_TRUE(CFEqual(parser->uri(), uri));
  // This failure follows a success on the same parser, so the null components checked next show
  // that the earlier result was dropped and not left for a caller to mistake for the new one.
  EXPECT_FALSE(parser->parseURI(CFSTR("fax://x")));
  EXPECT_EQ(parser->copyComponents(), nullptr) << "a failed parse leaves no components";
  CFRelease(uri);
  parser->release();
}

// A URI is split where its separators stand written, and each part decoded
// after: an escaped "/", "?", "&", "=", ":", "#" or bracket is a character of
// the part that holds it.
TEST(ServiceURI, EscapedSeparatorsStayInTheirPart) {
  // Decoding happens once, after the split: "serial=AB%26serial%3D9%23x" is one parameter with the
  // value "AB&serial=9#x", and "%2525" becomes "%25", not "%". The older network form is the
  // exception, as its interface and hardware address are parted by a written "%3a", while a "%3A"
  // in the model stays in the model. Bytes that are not UTF-8, such as a lone C3 or an FF, refuse
  // the whole URI, even in a parameter like x that yields no component.
  const Row rows[] = {
      // USB: maker, model, serial number.
      {"usb://Varnholt/Disc%2FJet%3F2?serial=AB%26serial%3D9%23x",
       {{"connectionType", "USB"},
        {"vendorName", "Varnholt"},
        {"modelName", "Disc/Jet?2"},
        {"params.SerialNumber", "AB&serial=9#x"}}},
      {"usb://Varnholt/Q%3Fserial%3D1",
       {{"connectionType", "USB"}, {"vendorName", "Varnholt"}, {"modelName", "Q?serial=1"}}},
      {"usb://Varnholt%2FQuenby/Disc?serial=1", {}},  // the maker "Varnholt/Quenby"
      {"usb://Varnholt/100%25%20Disc?serial=%2525",
       {{"connectionType", "USB"},
        {"vendorName", "Varnholt"},
        {"modelName", "100% Disc"},
        {"params.SerialNumber", "%25"}}},
      {"usb://Varnholt/%20Quenby?serial=%201",  // blanks before a part are skipped, not in a value
       {{"connectionType", "USB"}, {"vendorName", "Varnholt"}, {"modelName", "Quenby"}, {"params.SerialNumber", " 1"}}},
      // Network: host, port, query values.
      {"socket://printer%2Fa%3F.local:9100/?vendor=Varnholt",
       {{"connectionType", "IP"},
        {"deviceName", "printer/a?.local"},
        {"params.HostName", "printer/a?.local"},
        {"params.IPPort", "9100"},
        {"vendorName", "Varnholt"}}},
      {"socket://10.0.0.5%3A9100/", {{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5:9100"}}},
      {"socket://10.0.0.5/?product=Jet%26vendor%3DAcme",
       {{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5"}, {"modelName", "Jet&vendor=Acme"}}},
      {"socket://[fe80::1%25en0]:9100/?bidi",
       {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1%en0"}, {"params.IPPort", "9100"}}},
      {"socket://[fe80::1%25en%2F0]/", {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1%en/0"}}},
      {"socket://[fe80::1%2525en0]/", {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1%25en0"}}},
      {"socket://%5Bfe80::1%5D/", {}},  // brackets only stand written
      {"socket://%5B10.0.0.5/", {}},
      // Bluetooth: hardware address, names.
      {"bluetooth://00:11:22:33:44:55?vendor=Varnholt&product=Disc%26vendor%3DAcme%3F",
       {{"connectionType", "Bluetooth"},
        {"params.MACAddress", "00:11:22:33:44:55"},
        {"vendorName", "Varnholt"},
        {"modelName", "Disc&vendor=Acme?"}}},
      {"bluetooth://My%3FPhone?vendor=Varnholt",
       {{"connectionType", "Bluetooth"}, {"params.MACAddress", "My?Phone"}, {"vendorName", "Varnholt"}}},
      // Network addresses of the older form; Bonjour names.
      {"wendrel://10.0.0.7:Disc%2FJet%3A2/1%3a00.11.22.33.44.ff",
       {{"connectionType", "QVIP"},
        {"modelName", "Disc/Jet:2"},
        {"params.IPAddress", "10.0.0.7"},
        {"params.InterfaceNumber", "1"},
        {"params.MACAddress", "00.11.22.33.44.ff"}}},
      {"qvip://10.0.0.7?model=Disc%26Jet%3D2&mac=0011223344%46F&ifid=%31",
       {{"connectionType", "QVIP"},
        {"modelName", "Disc&Jet=2"},
        {"params.IPAddress", "10.0.0.7"},
        {"params.MACAddress", "00.11.22.33.44.FF"},
        {"params.InterfaceNumber", "1"}}},
      {"dnssd://Disc%2FJet%3F._pdl-datastream._tcp.local./",
       {{"connectionType", "Rendezvous"},
        {"deviceName", "Disc/Jet?"},
        {"serviceName", "PRINT"},
        {"params.BonjourServiceName", "Disc/Jet?"},
        {"params.BonjourServiceType", "_pdl-datastream._tcp."},
        {"params.BonjourServiceDomain", "local."},
        {"params.RendezvousAddress", "Disc/Jet?.local."}}},
      // Escapes that do not decode, wherever they stand.
      {"usb://Varnholt/Q?serial=%C3", {}},
      {"socket://10.0.0.5/?x=%C3%28", {}},
      {"bluetooth://00:11?vendor=Varnholt&product=%zz", {}},
      {"wendrel://10.0.0.7:Q/1%3a%FF", {}},
      {"qvip://10.0.0.7?model=M&ifid=%C3", {}},
  };
  ExpectRows(rows);
}

// A device described by a property dictionary, as a service info is.
class FakeDevice : public ADMDeviceInfo {
 public:
  // Sorts the flat properties into two dictionaries, the reverse of Flatten: "params.IPPort" is
  // stored as "IPPort" in params_, and a key without the prefix goes to dict_ unchanged.
  explicit FakeDevice(const Props& props) {
    dict_ = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    params_ = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (auto& [k, v] : props) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the 7 below is the length of "params.".
      const bool param = k.rfind("params.", 0) == 0;
      CFStringRef key = Str(param ? k.substr(7) : k), value = Str(v);
      CFDictionarySetValue(param ? params_ : dict_, key, value);
      // The dictionary retains what it stores through the CFType callbacks, so the references made
      // here are given up.
      CFRelease(key);
      CFRelease(value);
    }
  }
  ~FakeDevice() override {
    CFRelease(dict_);
    CFRelease(params_);
  }
  // The getters hand out references owned by dict_, valid while the device lives, or null for a
  // property that was not given. There is none for serviceName, so a "PRINT" that comes back from
  // a round trip was worked out by the parser.
  CFStringRef deviceName() override { return Get(kDeviceNameProp); }
  CFStringRef modelName() override { return Get(kModelNameProp); }
  CFStringRef vendorName() override { return Get(kVendorNameProp); }
  CFStringRef connectionType() override { return Get(kConnectionTypeProp); }
  // A device without parameters answers null instead of an empty dictionary, so the generator is
  // also tested with no dictionary to look in.
  CFDictionaryRef connectionParams() override { return CFDictionaryGetCount(params_) ? params_ : nullptr; }

 private:
  // Keys are compared by content, so the framework's constants find entries stored under the
  // tables' own text as long as both spell the same word.
  CFStringRef Get(CFStringRef key) { return static_cast<CFStringRef>(CFDictionaryGetValue(dict_, key)); }
  CFMutableDictionaryRef dict_, params_;
};

// Returns the generated URI as text, or "(none)" when the generator refuses. The device is on the
// stack, and the generator is released before it goes out of scope.
std::string Generate(const Props& props) {
  FakeDevice device(props);
  auto* generator = new ADMServiceURIGenerator();
  CFStringRef uri = generator->generateURIForServiceInfo(&device);
  generator->release();
  std::string text = Text(uri);
  // The generated URI is owned by the caller. A refusal is null, which CFRelease does not take.
  if (uri) CFRelease(uri);
  return text;
}

TEST(ServiceURI, GeneratingThenParsingGivesThePropertiesBack) {
  // An inherited value would change the scheme and the ending of the URIs expected below.
  unsetenv("QV_CURRENT_SYSTEM_VERSION");  // 10.6.8
  // The checks below pick rows by position (1, 3, 4 and 5), so a new row belongs at the end. A row
  // must list everything the parser derives as well, such as the deviceName that repeats a
  // HostName, or the comparison fails.
  const Props devices[] = {
      {{"connectionType", "USB"},
       {"vendorName", "Varnholt"},
       {"modelName", "Quenby Disc/2"},
       {"params.SerialNumber", "AB 12"}},
      {{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5"}},
      {{"connectionType", "IP"}, {"params.HostName", "printer.example"}, {"deviceName", "printer.example"}},
      {{"connectionType", "IP"}, {"params.IPAddress", "fe80::1%en0"}},
      {{"connectionType", "Rendezvous"},
       {"deviceName", "Disc Printer"},
       {"serviceName", "PRINT"},
       {"params.BonjourServiceName", "Disc Printer"},
       {"params.BonjourServiceType", "_pdl-datastream._tcp."},
       {"params.BonjourServiceDomain", "local."},
       {"params.RendezvousAddress", "Disc%20Printer.local."}},
      {{"connectionType", "QVIP"},
       {"modelName", "Quenby Disc"},
       {"params.IPAddress", "10.0.0.7"},
       {"params.MACAddress", "00.11.22.33.44.ff"},
       {"params.InterfaceNumber", "1"}},
      {{"connectionType", "Bluetooth"}, {"params.MACAddress", "00-11-22-33-44-55"}},
  };
  for (const Props& device : devices) {
    const std::string uri = Generate(device);
    EXPECT_EQ(Parse(uri), device) << uri;
  }
  // Round trips would also pass if generator and parser shared a mistake, so some URIs are
  // compared literally. Here the escaped name, a point, the type "_pdl-datastream._tcp." and the
  // domain "local." are joined, then "/?bidi" follows.
  EXPECT_EQ(Generate(devices[4]), "dnssd://Disc%20Printer._pdl-datastream._tcp.local./?bidi");
  // A QVIP device is written in the older wendrel form, which the parser reads back as QVIP.
  EXPECT_EQ(Generate(devices[5]), "wendrel://10.0.0.7:Quenby%20Disc/1%3a00.11.22.33.44.ff");
  // An address with colons is put in brackets, and the "%" before its zone is escaped as "%25".
  EXPECT_EQ(Generate(devices[3]), "socket://[fe80::1%25en0]/?bidi");
  // With a device name alone, the print service type and the local domain are filled in.
  EXPECT_EQ(Generate({{"connectionType", "Rendezvous"}, {"deviceName", "D"}}),
            "dnssd://D._pdl-datastream._tcp.local./?bidi");

  // Refusals: a property missing, a type without a generator.
  EXPECT_EQ(Generate({{"connectionType", "USB"}, {"vendorName", "Varnholt"}, {"modelName", "Q"}}), "(none)")
      << "no serial number";
  EXPECT_EQ(Generate({{"connectionType", "USB"}, {"modelName", "Q"}, {"params.SerialNumber", "1"}}), "(none)");
  EXPECT_EQ(Generate({{"connectionType", "IP"}}), "(none)");
  // Unlike the device named D above, this one has no name to fall back on.
  EXPECT_EQ(Generate({{"connectionType", "Rendezvous"}}), "(none)");
  EXPECT_EQ(Generate({{"connectionType", "QVIP"},
                      {"modelName", "Q"},
                      {"params.IPAddress", "1.2.3.4"},
                      {"params.MACAddress", "00.11.22.33.44.55"}}),
            "(none)")
      << "no interface number";
  EXPECT_EQ(Generate({{"connectionType", "Bluetooth"}}), "(none)");
  // IPP URIs can be parsed but are not generated, even with an address at hand.
  EXPECT_EQ(Generate({{"connectionType", "IPP"}, {"params.IPAddress", "10.0.0.5"}}), "(none)");
  // Without a connection type the getter returns null, which must be refused like an unknown type.
  EXPECT_EQ(Generate({}), "(none)");

  // Older systems: no "/?bidi", and the older Bonjour scheme.
  setenv("QV_CURRENT_SYSTEM_VERSION", "10.3", 1);
  // The same process has just generated the newer form, so the version is looked up again and not
  // kept from the first use.
  EXPECT_EQ(Generate(devices[1]), "socket://10.0.0.5");
  EXPECT_EQ(Generate({{"connectionType", "Rendezvous"}, {"deviceName", "D"}}), "mdns://D._pdl-datastream._tcp.local.");
  // The environment is shared by the whole process; left set, it would change what later tests
  // generate.
  unsetenv("QV_CURRENT_SYSTEM_VERSION");
}

}  // namespace
}  // namespace serviceuri_test
