// The CUPS view's own logic without a scheduler: attribute dictionaries as
// the server gives them, turned into queue information dictionaries.
#include <CoreFoundation/CFNumber.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Brannock.h"
#include "BrannockCF.h"
#include "PPDXMLLines.h"

using namespace brannock;

namespace {

// Writes a dictionary as "key=value;" pairs. CFDictionary promises no order, so the pairs pass
// through a std::map; its byte order puts "QID" ahead of the lower-case keys, which the expected
// texts rely on.
std::string Describe(CFDictionaryRef info) {
  if (info == nullptr) return "(left out)";
  std::map<std::string, std::string> entries;
  CFIndex n = CFDictionaryGetCount(info);
  // CFDictionaryGetKeysAndValues fills plain arrays without knowing their size, so both need room
  // for the full count. The references it stores are borrowed and last only as long as info holds
  // them.
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(info, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    CFTypeRef v = values[static_cast<size_t>(i)];
    std::string text = CFGetTypeID(v) == CFBooleanGetTypeID()
                           ? (CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? "YES" : "NO")
                           : Utf8(AsString(v));
    entries[Utf8(AsString(keys[static_cast<size_t>(i)]))] = text;
  }
  std::string out;
  for (auto& [k, v] : entries)
    out += k + "=" + v + ";";
  return out;
}

// Runs one queue, always named "q", through getInfoDictForAttributesDict and gives the result as
// text. A non-null extra is passed as "printer-info" and is expected back under "name".
std::string InfoFor(const char* deviceURI, const char* extra = nullptr) {
  Owned<CFMutableDictionaryRef> attributes(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFStringRef> uri(MakeString(deviceURI));
  CFDictionarySetValue(attributes, CFSTR("device-uri"), uri);
  CFDictionarySetValue(attributes, CFSTR("printer-name"), CFSTR("q"));
  if (extra) {
    Owned<CFStringRef> info(MakeString(extra));
    CFDictionarySetValue(attributes, CFSTR("printer-info"), info);
  }
  Brannock view;
  Owned<CFDictionaryRef> info(view.getInfoDictForAttributesDict(attributes));
  std::string all = Describe(info);
  // The two flags can be cut as one piece because they are neighbours in sorted order. Should a
  // key ever sort between them, or a flag be YES, nothing is cut and the rows fail with the
  // difference in view.
  const std::string fixed = "is_default=NO;is_shared=NO;";
  size_t at = all.find(fixed);
  if (at != std::string::npos) all.erase(at, fixed.size());
  at = all.find("pdl=UNKNOWN;");
  // 12 is the length of "pdl=UNKNOWN;". A queue with another pdl value keeps it in the text.
  if (at != std::string::npos) all.erase(at, 12);
  return all;
}

TEST(BrannockInfo, DeviceURIsByScheme) {
  // Every listed queue also has is_default=NO;is_shared=NO;pdl=UNKNOWN;
  // (left out of the rows below).
  struct Row {
    // A usb address is the serial, the model and "qvusb" joined by dots: ABC123 and Some%20Model
    // give "ABC123.Some__Model.qvusb", and without a serial the leading dot stays. "?serial" still
    // yields a serial key with an empty value, while "?x=1" yields no such key. The protocol keeps
    // the URI's letter case, as IPP shows, except that both dnssd spellings become mdns; the uri
    // entry is the input unchanged.
    const char* uri;
    std::string info;
  } rows[] = {
      {"usb://Maker/Some%20Model?serial=ABC123",
       "QID=q;address=ABC123.Some__Model.qvusb;manufacturer=Maker;protocol=usb;serial=ABC123;"
       "uri=usb://Maker/Some%20Model?serial=ABC123;"},
      // A query that ends in "serial", or one shorter than "serial=":
      // empty serials, never a read past the end.
      {"usb://Maker/M?serial",
       "QID=q;address=.M.qvusb;manufacturer=Maker;protocol=usb;serial=;"
       "uri=usb://Maker/M?serial;"},
      {"usb://Maker/M?x=1", "QID=q;address=.M.qvusb;manufacturer=Maker;protocol=usb;uri=usb://Maker/M?x=1;"},
      {"usb://Maker/M", "QID=q;address=.M.qvusb;manufacturer=Maker;protocol=usb;uri=usb://Maker/M;"},
      {"socket://192.0.2.7:9100", "QID=q;address=192.0.2.7;protocol=socket;uri=socket://192.0.2.7:9100;"},
      {"IPP://host/printers/x", "QID=q;address=host;protocol=IPP;uri=IPP://host/printers/x;"},
      {"vendrix://", "QID=q;protocol=vendrix;uri=vendrix://;"},
      // A Bonjour queue in either spelling is protocol mdns.
      {"mdns://Desk._pdl-datastream._tcp.local./",
       "QID=q;address=Desk._pdl-datastream._tcp.local.;protocol=mdns;uri=mdns://Desk._pdl-datastream._tcp.local./;"},
      {"dnssd://Desk._ipp._tcp.local/?uuid=1",
       "QID=q;address=Desk._ipp._tcp.local;protocol=mdns;uri=dnssd://Desk._ipp._tcp.local/?uuid=1;"},
      {"DNSSD://Desk._printer._tcp.local/",
       "QID=q;address=Desk._printer._tcp.local;protocol=mdns;uri=DNSSD://Desk._printer._tcp.local/;"},
      {"http://host/", "(left out)"},
      {"not a uri", "(left out)"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(InfoFor(row.uri), row.info) << row.uri;
  EXPECT_EQ(InfoFor("socket://h", "Desk"), "QID=q;address=h;name=Desk;protocol=socket;uri=socket://h;");
}

// The value's tag decides the text, not how it is stored: an enum carries an integer just as
// queued-job-count does, yet is expected as UNKNOWN. Of several keywords the first is given.
TEST(BrannockInfo, AttributeValuesByTag) {
  ipp_t* ipp = ippNew();
  ipp_attribute_t* b = ippAddBoolean(ipp, IPP_TAG_PRINTER, "printer-is-shared", 1);
  ipp_attribute_t* i = ippAddInteger(ipp, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "queued-job-count", -3);
  ipp_attribute_t* e = ippAddInteger(ipp, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", 3);
  const char* names[] = {"first", "second"};
  ipp_attribute_t* k = ippAddStrings(ipp, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "k", 2, nullptr, names);
  struct Row {
    ipp_attribute_t* attribute;
    const char* text;
  } rows[] = {{b, "UNKNOWN"}, {i, "-3"}, {e, "UNKNOWN"}, {k, "first"}};
  for (const Row& row : rows) {
    Owned<CFStringRef> s(Brannock::getValueFromAttribute(row.attribute));
    EXPECT_EQ(Utf8(s), row.text);
  }
  // The message owns the attributes added to it, so the pointers in rows are valid only up to
  // here.
  ippDelete(ipp);
}

TEST(PPDXMLLines, PiecesJoinedAndTheRestIgnored) {
  // The line break before a further marker belongs to the piece ahead of it, so "\r\n" survives in
  // the second row, while the last piece stops before its "\n". In the third row the marker ends
  // the input: the search and the substr then start exactly at the size, which string_view allows,
  // and give empty text with a true answer.
  struct Row {
    std::string ppd;
    bool found;
    std::string text;
  } rows[] = {
      {"*PPD-Adobe: \"4.3\"\n*%XML:<plist>\n*%XML:<dict/>\n*%XML:</plist>\n*End\n", true, "<plist>\n<dict/>\n</plist>"},
      {"*%XML:<a>\r\n*%XML:</a>", true, "<a>\r\n</a>"},
      {"*%XML:", true, ""},
      {"*%XML", false, ""},
      {"no marker here", false, ""},
  };
  for (const Row& row : rows) {
    // Starting from other text shows that a successful call replaces the string instead of adding
    // to it.
    std::string text = "untouched";
    EXPECT_EQ(ExtractPPDXMLLines(row.ppd.data(), row.ppd.size(), &text), row.found) << row.ppd;
    if (row.found) {
      EXPECT_EQ(text, row.text) << row.ppd;
    }
  }
}

}  // namespace
