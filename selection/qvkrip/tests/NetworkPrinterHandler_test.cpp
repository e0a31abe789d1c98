/*
 * Checks how the handler turns a printer's SNMP answers into the dictionary that describes it.
 * Printer fills a TableAgent with four objects, and the handler's static functions query that
 * table through the SnmpSupport interface instead of a socket. The table is chained: the entry for
 * the host's address gives an interface index, which ends the key of the physical address. Tests
 * change entries of their own agent before the call to bring about failures or other character
 * encodings. The expected values show one model name reaching the dictionary, the device URI and
 * the nested address list.
 */
#include <qvkrip/NetworkPrinterHandler.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace QV::SNMP_Printing;

namespace {

std::string Utf8(CFTypeRef s) {
  // A missing key or a value of another type becomes "(none)", so a comparison fails with readable
  // text instead of a crash.
  if (s == nullptr || CFGetTypeID(s) != CFStringGetTypeID()) return "(none)";
  char buffer[4096];
  CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// An agent answering from a table; objects it lacks fail as a time-out would.
struct TableAgent : SnmpSupport {
  std::map<std::string, std::string> values;
  // Address and port are ignored; what the host is called matters only where it is part of the
  // identifier.
  void getOidValue(const std::string& oid, std::string& value, const std::string&, unsigned) const override {
    auto found = values.find(oid);
    if (found == values.end()) throw ThreadSafeException("Timeout");
    value = found->second;
  }
  void getOidValue(const std::string& oid, std::uint8_t* buffer, unsigned size, unsigned& length,
                   const std::string& address, unsigned port) const override {
    std::string value;
    // Going through the other overload makes a missing object throw here too.
    getOidValue(oid, value, address, port);
    // Copies no more than the buffer holds and reports the number copied, with no terminator: a
    // three-byte value gives length 3.
    length = static_cast<unsigned>(std::min<size_t>(value.size(), size));
    std::memcpy(buffer, value.data(), length);
  }
  // The setters and the two request functions do nothing; tests write to `values` directly.
  void setOidValue(const std::string&, const std::string&, const std::string&, unsigned) const override {}
  void setOidValue(const std::string&, long, const std::string&, unsigned) const override {}
  void formatOidRequest(const std::string&, long, std::uint8_t*, unsigned, unsigned&) const override {}
  void decodeOidResponse(const std::string&, const std::uint8_t*, unsigned, std::uint8_t*, unsigned,
                         unsigned&) const override {}
};

TableAgent Printer(const std::string& mac) {
  TableAgent agent;
  agent.values = {{"1.3.6.1.4.1.11.2.3.9.1.1.7.0", "MFG:QV;MDL:Disc Printer;CMD:PCL;"},
                  {"1.3.6.1.2.1.1.5.0", "DiscPrinter"},
                  {"1.3.6.1.2.1.4.20.1.2.192.168.1.20", "7"},
                  {"1.3.6.1.2.1.2.2.1.6.7", mac}};
  return agent;
}

// With neither key present, or no text at all, the result is an empty string rather than an error.
TEST(NetworkPrinterHandler, ModelNamesOfDeviceIDs) {
  struct Row {
    const char* deviceID;
    const char* model;
  } rows[] = {
      {"MFG:X;model:Disc Printer;CMD:PCL;", "Disc Printer"},  // any letter case
      {"MDL:Y", "Y"},                                         // no closing ";"
      {"MODEL:;MDL:Z;", "Z"},                                 // an empty MODEL: tries MDL:
      {"MFG:X;CMD:PCL;", ""},
      {"", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ANetworkPrinterHandler::ExtractModelName(row.deviceID), row.model);
}

TEST(NetworkPrinterHandler, PrinterDictionaryFromTheAgent) {
  // The explicit length is needed: built from the literal alone, the string would end at its first
  // zero byte and be empty.
  TableAgent agent = Printer(std::string("\0\0\0\0\0\1", 6));
  EXPECT_EQ(ANetworkPrinterHandler::getMacAddressParams(agent, "192.168.1.20", 161), "7:0.0.0.0.0.1");

  // The caller owns the result and releases it below.
  CFDictionaryRef info = ANetworkPrinterHandler::CreatePrinterInfo(agent, "192.168.1.20");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("DeviceURI"))),
            "wendrel://192.168.1.20:Disc%20Printer/7:0.0.0.0.0.1");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("Model"))), "Disc Printer");  // the blank stays
  EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("UserFriendlyName"))), "DiscPrinter");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("ConnectionType"))), "QVWendrel");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("DeviceID"))), "MFG:QV;MDL:Disc Printer;CMD:PCL;");
  // The interface and physical address appear in the nested address dictionary, under "PARAMS:",
  // not at this level.
  EXPECT_FALSE(CFDictionaryContainsKey(info, CFSTR("Params")));
  // The address entry is the XML text of the address dictionary.
  std::string xml = Utf8(CFDictionaryGetValue(info, CFSTR("PrinterAddress")));
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()));
  // Parsed back instead of compared as text, so the order of keys and the layout of the XML do not
  // matter.
  auto address = static_cast<CFDictionaryRef>(CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr));
  CFRelease(data);
  ASSERT_NE(address, nullptr);
  // The colon is part of the key in most of these entries.
  EXPECT_EQ(Utf8(CFDictionaryGetValue(address, CFSTR("MODEL:"))), "Disc Printer");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(address, CFSTR("IPADDRESS:"))), "192.168.1.20");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(address, CFSTR("PARAMS:"))), "7:0.0.0.0.0.1");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(address, CFSTR("StatusChecks:"))), "Normal");
  EXPECT_EQ(Utf8(CFDictionaryGetValue(address, CFSTR("Printer URI"))),
            "wendrel://192.168.1.20:Disc%20Printer/7:0.0.0.0.0.1");
  CFRelease(address);
  CFRelease(info);

  // A failed query or a physical address of another length: nothing.
  TableAgent noName = Printer(std::string("\0\0\0\0\0\1", 6));
  // The erased name makes the agent throw; CreatePrinterInfo must turn that into a null result and
  // not let the exception out.
  noName.values.erase("1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(ANetworkPrinterHandler::CreatePrinterInfo(noName, "192.168.1.20"), nullptr);
  // No zero bytes here, so the plain literal gives all three.
  TableAgent shortMac = Printer("\x01\x02\x03");
  EXPECT_EQ(ANetworkPrinterHandler::CreatePrinterInfo(shortMac, "192.168.1.20"), nullptr);
  // The same bad length throws from the lower function, where CreatePrinterInfo returns null.
  EXPECT_THROW(ANetworkPrinterHandler::getMacAddressParams(shortMac, "192.168.1.20", 161), ThreadSafeException);
}

// Octet strings: UTF-8 when they are valid UTF-8, else Mac OS Roman as an
// older printer sends them; the device URI escapes the UTF-8 bytes.
TEST(NetworkPrinterHandler, NamesInUTF8AndMacRoman) {
  // The first two fields are the agent's raw bytes, the last three the expected UTF-8. In Mac OS
  // Roman 0x86 is U with diaeresis, so it comes out as C3 9C and as %C3%9C in the URI. C0 AF,
  // refused as overlong, becomes two characters, C2 BF and C3 98.
  struct Row {
    const char* deviceID;
    const char* sysName;
    const char* model;
    const char* name;
    const char* uriModel;
  } rows[] = {
      {"MDL:Quenby \xC3\x9C;", "B\xC3\xBCro-Drucker", "Quenby \xC3\x9C", "B\xC3\xBCro-Drucker", "Quenby%20%C3%9C"},
      {"MDL:Quenby \x86;", "B\x9Fro-Drucker", "Quenby \xC3\x9C", "B\xC3\xBCro-Drucker", "Quenby%20%C3%9C"},
      // Not UTF-8 (a lone continuation byte, an overlong form): Mac OS Roman.
      {"MDL:A\x80;", "x\xC0\xAF", "A\xC3\x84", "x\xC2\xBF\xC3\x98", "A%C3%84"},
      {"MDL:Disc Printer;", "Plain", "Disc Printer", "Plain", "Disc%20Printer"},
  };
  for (const Row& row : rows) {
    TableAgent agent = Printer(std::string("\0\0\0\0\0\1", 6));
    // Replaces the defaults set by Printer; the interface and physical address entries stay, so
    // the URI's ending is the same for each row.
    agent.values["1.3.6.1.4.1.11.2.3.9.1.1.7.0"] = row.deviceID;
    agent.values["1.3.6.1.2.1.1.5.0"] = row.sysName;
    CFDictionaryRef info = ANetworkPrinterHandler::CreatePrinterInfo(agent, "192.168.1.20");
    ASSERT_NE(info, nullptr) << row.sysName;
    EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("Model"))), row.model);
    EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("UserFriendlyName"))), row.name);
    EXPECT_EQ(Utf8(CFDictionaryGetValue(info, CFSTR("DeviceURI"))),
              std::string("wendrel://192.168.1.20:") + row.uriModel + "/7:0.0.0.0.0.1");
    CFRelease(info);
  }
}

}  // namespace
