/*
 * Builds printer addresses from tagged strings, entity texts and printer dictionaries, then checks
 * the fields read, the strings and URIs written and which addresses count as equal. The tag before
 * the first semicolon chooses the class in the factory, while the concrete constructors are also
 * called directly to reach their own reading rules. An optional text that was never given stays
 * unset, which several tests keep apart from an empty one. No test here needs a printer to answer.
 */
#include <Tolvast/ATPrinterAddress.h>
#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/RendezvousPrinterAddress.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvast;

namespace {

// Takes ownership of the raw pointer from the factory; a refused string gives an empty pointer,
// which callers must check before use.
std::unique_ptr<PrinterAddress> FromString(const char* s, const char* uri = nullptr) {
  return std::unique_ptr<PrinterAddress>(PrinterAddress::CreatePrinterAddressFromString(s, uri));
}

// Strings that need no network: USB, AppleTalk and Bluetooth addresses read
// back and write again byte for byte.
TEST(PrinterAddressString, RoundTripsOfOfflineKinds) {
  // The second string combines empty texts with 4294967295, the largest 32-bit unsigned value,
  // which signed formatting would write as -1.
  const char* strings[] = {
      "USB;MDL:Model 3;MANUFACTURER:Maker;SN:A1B2;Name:Model 3;VID:1234;PID:5678;LID:4194304;",
      "USB;MDL:;MANUFACTURER:;SN:;Name:;VID:0;PID:0;LID:4294967295;",
      "ATK;Name:Printer;Type:LaserWriter;Zone:*;MDL:Model 3;",
      "BLT;MDL:M;MANUFACTURER:Maker;ADDR:00-11-22-33-44-55;Name:Pocket;",
  };
  for (const char* s : strings) {
    auto a = FromString(s);
    ASSERT_NE(a, nullptr) << s;
    EXPECT_EQ(a->GetPrinterAddressAsString(), s);
  }
}

TEST(PrinterAddressString, FactoryKindsAndRefusals) {
  // The refusals show that the tag is case-sensitive, must stand at the very start and needs its
  // semicolon: "usb;", " USB;" and a bare "USB" all fail. Using 0 for a refusal requires that no
  // address kind has that value.
  struct Row {
    const char* string;
    int type;  // 0: refused
  } rows[] = {
      {"USB;MDL:x;", kUSBAddressType},
      {"TCP;MDL:x;", kTCPIPAddressType},
      {"ATK;Name:x;", kATAddressType},
      {"ZCF;MDL:x;", kRendezvousAddressType},
      {"BLT;ADDR:x;", kBluetoothAddressType},
      {"usb;MDL:x;", 0},
      {"USB", 0},
      {"", 0},
      {"XYZ;MDL:x;", 0},
      {" USB;MDL:x;", 0},
  };
  for (const Row& row : rows) {
    auto a = FromString(row.string);
    if (row.type == 0) {
      EXPECT_EQ(a, nullptr) << row.string;
    } else {
      ASSERT_NE(a, nullptr) << row.string;
      EXPECT_EQ(a->GetPrinterAddressType(), row.type) << row.string;
    }
  }
  EXPECT_EQ(PrinterAddress::CreatePrinterAddressFromString(nullptr, nullptr), nullptr);
}

TEST(PrinterAddressString, QueueIdIsWrittenButNeverReadBack) {
  USBPrinterAddress usb(std::string("Desk"), std::string("Maker"), std::string("Model 3"), std::string("A1B2"));
  usb.setQueueId(std::string("Office"));
  std::string s = usb.GetPrinterAddressAsString();
  EXPECT_EQ(s, "USB;MDL:Model 3;MANUFACTURER:Maker;SN:A1B2;Name:Desk;VID:0;PID:0;LID:0;QID:Office;");
  auto back = FromString(s.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->queueId());
  // One address has a queue ID and the other has none, so comparing in both directions shows that
  // the ID plays no part in equality, whichever side holds it.
  EXPECT_TRUE(back->IsPrinterAddressEqual(&usb));
  EXPECT_TRUE(usb.IsPrinterAddressEqual(back.get()));
}

TEST(PrinterAddressString, ReadingRules) {
  // The last field may lack its closing semicolon and then runs to the end of the string. A field
  // that is absent, here the manufacturer, stays unset.
  USBPrinterAddress open("USB;MDL:Model 3;SN:123");
  EXPECT_EQ(open.GetPrinterModel(), "Model 3");
  EXPECT_EQ(open.GetPrinterSerialNumber(), "123");
  EXPECT_FALSE(open.GetPrinterManufacturer());

  // Numbers follow the width of their field. The location 2147483648 is 2^31, too large for a
  // signed 32-bit integer but kept whole; the vendor 70000 keeps its low 16 bits, 70000 - 65536 =
  // 4464; a product ID that is not a number reads as 0.
  USBPrinterAddress cut("USB;MDL:A;B;SN:1;LID:2147483648;VID:70000;PID:x;");
  EXPECT_EQ(cut.GetPrinterModel(), "A");  // a ";" inside a value cuts it
  EXPECT_EQ(cut.locationID(), 2147483648u);
  EXPECT_EQ(cut.vendorID(), 70000u & 0xFFFF);
  EXPECT_EQ(cut.productID(), 0);

  // "Display Name:M" also contains the text "Name:" and comes first, so the reader must match
  // whole field names to return "Desk" and not "M".
  TCPIPPrinterAddress tcp("TCP;MDL:M;Display Name:M;IP:10.0.0.5;Name:Desk;Params:2:2.5a.c.7d.b1.4;");
  EXPECT_EQ(tcp.GetPrinterModel(), "M");
  EXPECT_EQ(tcp.GetPrinterIPString(), "10.0.0.5");
  EXPECT_EQ(tcp.GetPrinterName(), "Desk");
  EXPECT_EQ(tcp.ParseAddressString(nullptr), -50);
  EXPECT_EQ(tcp.ParseAddressString("ZCF;MDL:x;"), -50);
  // The validity check accepts the tag after other text, whereas the factory insists on it at the
  // start.
  EXPECT_TRUE(tcp.IsPrinterAddressStringValid("xxTCP;"));

  // Without a tag the constructor still makes an object, but reads none of its fields.
  TCPIPPrinterAddress untagged("MDL:M;IP:1.2.3.4;");
  EXPECT_FALSE(untagged.GetPrinterModel());
  EXPECT_FALSE(untagged.GetPrinterIPString());

  // The string has two names: "Name:" holds the system name and "ZCFName:" the service name, and
  // the printer name comes from the latter. The URI is not part of the string; it arrives as the
  // second argument and keeps its percent escapes.
  auto zcf = FromString("ZCF;MDL:M;Display Name:M;IP:10.0.0.6;Name:sys;Params:;ZCFName:Printer One;Dmn:local.;",
                        "mdns://Printer%20One._pdl-datastream._tcp.local./");
  // The cast gives null unless the factory built this exact kind or a class derived from it, so it
  // checks the choice of class too.
  auto* bonjour = dynamic_cast<RendezvousPrinterAddress*>(zcf.get());
  ASSERT_NE(bonjour, nullptr);
  EXPECT_EQ(bonjour->GetPrinterName(), "Printer One");
  EXPECT_EQ(bonjour->GetPrinterRendezvousNameString(), "Printer One");
  EXPECT_EQ(bonjour->GetPrinterDomainNameString(), "local.");
  EXPECT_EQ(bonjour->GetPrinterURI(), "mdns://Printer%20One._pdl-datastream._tcp.local./");
  EXPECT_EQ(bonjour->GetPrinterIPString(), "10.0.0.6");

  // AppleTalk names are cut to 33 characters, so the 40 given here lose their last 7.
  ATPrinterAddress longName("ATK;Name:" + std::string(40, 'n') + ";Type:T;Zone:Z;MDL:M;");
  EXPECT_EQ(longName.GetATName(), std::string(33, 'n'));
  // When "Name:" is missing, the fields after it are not taken either: Type and MDL are present
  // here, yet the type is empty and the model unset.
  ATPrinterAddress empty("ATK;Type:T;MDL:M;");
  EXPECT_EQ(empty.GetATName(), "");
  EXPECT_EQ(empty.GetATType(), "");
  EXPECT_FALSE(empty.GetPrinterModel());
}

TEST(PrinterAddressString, Equality) {
  // The display name does not count for USB, so "a" and "b" are equal on model and serial number.
  // Two missing serial numbers must not match, or any two units of one model would pass for the
  // same printer.
  USBPrinterAddress a("USB;MDL:M;SN:1;Name:a;");
  USBPrinterAddress b("USB;MDL:M;SN:1;Name:b;");
  USBPrinterAddress noSerial1("USB;MDL:M;"), noSerial2("USB;MDL:M;");
  EXPECT_TRUE(a.IsPrinterAddressEqual(&b));
  EXPECT_FALSE(noSerial1.IsPrinterAddressEqual(&noSerial2));  // unset equals nothing
  EXPECT_FALSE(a.IsPrinterAddressEqual(nullptr));

  // TCP/IP and Bonjour addresses can equal each other, since the same printer may be found both
  // ways: here the model and IP agree while the names differ. t2 has the same IP but another
  // model, so only the IP comparison accepts it.
  TCPIPPrinterAddress t1("TCP;MDL:M;IP:1.2.3.4;Name:x;");
  RendezvousPrinterAddress z1("ZCF;MDL:M;IP:1.2.3.4;ZCFName:y;", nullptr);
  TCPIPPrinterAddress t2("TCP;MDL:N;IP:1.2.3.4;");
  EXPECT_TRUE(t1.IsPrinterAddressEqual(&z1));
  EXPECT_TRUE(z1.IsPrinterAddressEqual(&t1));
  EXPECT_FALSE(t1.IsPrinterAddressEqual(&t2));
  EXPECT_TRUE(t1.IsIPAddressEqual(&t2));
  EXPECT_FALSE(t1.IsPrinterAddressEqual(&a));

  // Bluetooth goes by ADDR and ignores the name; with no ADDR on either side, even identical names
  // do not make a match.
  BluetoothAddress bt1("BLT;ADDR:aa;Name:1;"), bt2("BLT;ADDR:aa;Name:2;"), bt3("BLT;Name:1;"), bt4("BLT;Name:1;");
  EXPECT_TRUE(bt1.IsPrinterAddressEqual(&bt2));
  EXPECT_FALSE(bt3.IsPrinterAddressEqual(&bt4));

  // For AppleTalk the zone counts, and "*" is compared as plain text, not as a wildcard that would
  // match "Z".
  ATPrinterAddress at1("ATK;Name:P;Type:T;Zone:*;MDL:M;"), at2("ATK;Name:P;Type:T;Zone:*;MDL:M;"),
      at3("ATK;Name:P;Type:T;Zone:Z;MDL:M;");
  EXPECT_TRUE(at1.IsPrinterAddressEqual(&at2));
  EXPECT_FALSE(at1.IsPrinterAddressEqual(&at3));
}

// Without a printer to ask, the params string (and a Bonjour address's
// system name) is empty; writing still succeeds.
TEST(PrinterAddressString, NetworkStringsWithoutAnAnswer) {
  TCPIPPrinterAddress tcp;
  tcp.SetPrinterInfo(std::string("Desk"), std::string("M"), std::nullopt);
  tcp.setQueueId(std::string("Q"));
  EXPECT_EQ(tcp.GetPrinterAddressAsString(), "TCP;MDL:M;Display Name:M;IP:;Name:Desk;Params:;QID:Q;");
  RendezvousPrinterAddress zcf;
  zcf.SetPrinterInfo(std::string("Desk"), std::string("M"), std::nullopt, std::string("Svc"), std::string("local."),
                     std::nullopt);
  // "Desk" does not appear anywhere in the Bonjour string: the "Name:" field is reserved for the
  // system name, and the service name goes under "ZCFName:".
  EXPECT_EQ(zcf.GetPrinterAddressAsString(), "ZCF;MDL:M;Display Name:M;IP:;Name:;Params:;ZCFName:Svc;Dmn:local.;");
}

TEST(PrinterAddressConstructors, EntityTextsAndDeviceURI) {
  // An entity text has the form object:type@zone. A missing or blank zone becomes "*", a missing
  // type becomes empty, and spaces around the parts are dropped, as the last row shows.
  struct Row {
    const char* text;
    const char *object, *type, *zone;
  } rows[] = {
      {"Desk:LaserWriter@Floor 2", "Desk", "LaserWriter", "Floor 2"},
      {"Desk:LaserWriter", "Desk", "LaserWriter", "*"},
      {"Desk", "Desk", "", "*"},
      {"  Desk: LaserWriter@  ", "Desk", "LaserWriter", "*"},
  };
  for (const Row& row : rows) {
    ATPrinterAddress at(std::string_view(row.text), std::nullopt);
    EXPECT_EQ(at.GetATName(), row.object) << row.text;
    EXPECT_EQ(at.GetATType(), row.type) << row.text;
    EXPECT_EQ(at.GetATZone(), row.zone) << row.text;
  }
  ATPrinterAddress at(std::string_view("Desk"), std::nullopt);
  // The setter applies the same limit of 33 characters as the string reader.
  at.SetATName(std::string(40, 'x'));
  EXPECT_EQ(at.GetATName(), std::string(33, 'x'));

  USBPrinterAddress usb(std::string("Maker"), std::string("Model 3"), std::string("XY12"), 1, 2, 3);
  // The URI is written with the space as it stands, not as %20.
  EXPECT_EQ(usb.GetDeviceURI(), "usb://Maker/Model 3?serial=XY12");
}

// A printer dictionary from the body of an XML property list's <dict>.
struct Dict {
  // Remains null when the XML does not parse. The struct owns this single reference and gives it
  // up in its destructor, so hand on the pointer and do not copy the struct.
  CFDictionaryRef d = nullptr;
  explicit Dict(const std::string& body) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()));
    d = static_cast<CFDictionaryRef>(CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr));
    CFRelease(data);
  }
  ~Dict() {
    if (d) CFRelease(d);
  }
};

// Makes an unset text visible, so that a row such as "Maker|||1" can be told from one whose model
// was never set.
std::string Text(const OptString& s) { return s ? *s : "(unset)"; }

TEST(PrinterAddressConstructors, USBFromPrinterDictionaries) {
  const std::string params =
      "<key>Params</key><dict><key>vendorID</key><integer>1234</integer><key>productID</key>"
      "<integer>5678</integer><key>addressLocationID</key><integer>4194304</integer></dict>";
  struct Row {
    std::string body;
    const char* fields;  // manufacturer|model|name|serial|vid|pid|lid
  } rows[] = {
      {"<key>DeviceURI</key><string>usb://Maker/Model%203?serial=XY12</string>" + params,
       "Maker|Model 3|Model 3|XY12|1234|5678|4194304"},
      // Without "Params" the IDs stay 0.
      {"<key>DeviceURI</key><string>usb://Maker/Model%203?serial=XY12</string>", "Maker|Model 3|Model 3|XY12|0|0|0"},
      {"<key>DeviceURI</key><string>usb://Maker/Model</string>", "Maker|(unset)|(unset)|(unset)|0|0|0"},
      // "serial=" first: an empty model, nothing read before the text.
      {"<key>DeviceURI</key><string>usb://Maker/serial=1</string>", "Maker|||1|0|0|0"},
      {"<key>DeviceURI</key><string>usb://Maker</string>", "(unset)|(unset)|(unset)|(unset)|0|0|0"},
      {"<key>DeviceURI</key><string>mdns://x/?serial=1</string>" + params,
       "(unset)|(unset)|(unset)|(unset)|1234|5678|4194304"},
      {"<key>DeviceURI</key><integer>7</integer>", "(unset)|(unset)|(unset)|(unset)|0|0|0"},
  };
  for (const Row& row : rows) {
    Dict dict(row.body);
    ASSERT_NE(dict.d, nullptr) << row.body;
    USBPrinterAddress a(dict.d);
    std::string got = Text(a.GetPrinterManufacturer()) + "|" + Text(a.GetPrinterModel()) + "|" +
                      Text(a.GetPrinterName()) + "|" + Text(a.GetPrinterSerialNumber()) + "|" +
                      std::to_string(a.vendorID()) + "|" + std::to_string(a.productID()) + "|" +
                      std::to_string(a.locationID());
    EXPECT_EQ(got, row.fields) << row.body;
  }
  Dict first("<key>DeviceURI</key><string>usb://Maker/Model%203?serial=XY12</string>");
  USBPrinterAddress a(first.d);
  EXPECT_EQ(a.GetDeviceURI(), "usb://Maker/Model 3?serial=XY12");
  // This dictionary has no DeviceURI, only "Params", so an update can supply the IDs after the
  // address was made from the URI alone.
  Dict later(params);
  a.UpdatePrinterInfo(later.d);
  EXPECT_EQ(a.vendorID(), 1234);
  EXPECT_EQ(a.locationID(), 4194304u);
}

TEST(PrinterAddressConstructors, NetworkFromPrinterDictionaries) {
  Dict found(
      "<key>DeviceURI</key><string>mdns://Printer%20One._pdl-datastream._tcp.local./</string>"
      "<key>Model</key><string>M 3</string>");
  // The service name is what precedes the service suffix, with %20 decoded, and the domain is what
  // follows the suffix. The stored URI keeps its escapes.
  RendezvousPrinterAddress zcf(found.d);
  EXPECT_EQ(Text(zcf.GetPrinterRendezvousNameString()), "Printer One");
  EXPECT_EQ(Text(zcf.GetPrinterName()), "Printer One");
  EXPECT_EQ(Text(zcf.GetPrinterDomainNameString()), "local.");
  EXPECT_EQ(Text(zcf.GetPrinterModel()), "M 3");
  EXPECT_EQ(Text(zcf.GetPrinterURI()), "mdns://Printer%20One._pdl-datastream._tcp.local./");
  EXPECT_EQ(Text(zcf.GetPrinterIPString()), "(unset)");

  Dict other("<key>DeviceURI</key><string>mdns://Printer%20One/</string>");
  EXPECT_EQ(Text(RendezvousPrinterAddress(other.d).GetPrinterRendezvousNameString()), "(unset)");

  // The scheduler's dnssd:// spelling of the same service, with each service suffix.
  const struct {
    const char* uri;
    const char* service;
  } bonjourURIs[] = {
      {"mdns://Printer%20One._pdl-datastream._tcp.local./", "Printer One"},
      {"dnssd://Printer%20One._pdl-datastream._tcp.local/?uuid=1", "Printer One"},
      {"dnssd://Printer%20One._ipp._tcp.local/?uuid=1", "Printer One"},
      {"dnssd://Printer%20One._printer._tcp.local/", "Printer One"},
      {"dnssd://Printer%20One/", "(unset)"},
      {"dnssd://._ipp._tcp.local/", "(unset)"},
  };
  for (const auto& c : bonjourURIs) {
    Dict d("<key>DeviceURI</key><string>" + std::string(c.uri) + "</string>");
    RendezvousPrinterAddress a(d.d);
    EXPECT_EQ(Text(a.GetPrinterRendezvousNameString()), c.service) << c.uri;
    EXPECT_EQ(Text(a.GetPrinterURI()), c.uri);
  }

  Dict bonjour(
      "<key>UserFriendlyName</key><string>Desk%20Printer%20</string><key>Params</key><dict>"
      "<key>ty</key><string>M 3</string><key>adminurl</key><string>192.0.2.4</string></dict>");
  // With no DeviceURI the name comes from UserFriendlyName, and "Params" supplies the model under
  // "ty" and the IP under "adminurl". Decoding does not trim, so the final %20 survives as a
  // trailing space.
  TCPIPPrinterAddress tcp(bonjour.d);
  EXPECT_EQ(Text(tcp.GetPrinterName()), "Desk Printer ");
  EXPECT_EQ(Text(tcp.GetPrinterModel()), "M 3");
  EXPECT_EQ(Text(tcp.GetPrinterIPString()), "192.0.2.4");
  EXPECT_EQ(Text(tcp.IPv6Address()), "(unset)");
}

TEST(PrinterAddressSnmp, RefusedBeforeAnythingIsSent) {
  // Not an IPv4 address, or not a numeric object identifier: no session.
  EXPECT_FALSE(TCPIPPrinterAddress::SnmpGet("", "1.3.6.1.2.1.1.5.0", 1));
  EXPECT_FALSE(TCPIPPrinterAddress::SnmpGet("printer.local", "1.3.6.1.2.1.1.5.0", 1));
  // This identifier begins and ends with a dot, so no number follows the last one; "1.3.x" below
  // fails on a part that is not numeric.
  EXPECT_FALSE(TCPIPPrinterAddress::SnmpGet("127.0.0.1", ".1.3.6.1.2.1.2.2.1.6.", 1));
  EXPECT_FALSE(TCPIPPrinterAddress::SnmpGetData("127.0.0.1", "1.3.x", 1));
  EXPECT_EQ(TCPIPPrinterAddress::SnmpCommunity(), "public");
}

}  // namespace
