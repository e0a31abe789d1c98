#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>

#include <gtest/gtest.h>
#include <testsupport/TreePaths.h>

#include <map>
#include <memory>
#include <vector>

using namespace tolvast;

namespace {

std::string Models(const char* which) { return testsupport::SourcePath("selection/tolvast/tests/models/") + which; }

std::string FileName(const std::string& path) { return path.substr(path.rfind("/models/") + 8); }

// The first model that matches, by file, for a printer address string.
std::string Match(PrinterModelDB& db, const char* addressString) {
  std::unique_ptr<PrinterAddress> address(PrinterAddress::CreatePrinterAddressFromString(addressString, nullptr));
  PrinterModelDBIterator it(&db);
  CFDictionaryRef model = nullptr;
  if (!it.RetrieveModelDictionary(address.get(), &model)) return "(none)";
  for (long i = 0; i < db.modelCount(); ++i) {
    CFDictionaryRef d;
    db.FetchModelDictionaryAt(i, &d);
    if (d == model) return FileName(db.ModelFileAt(i));
  }
  return "?";
}

TEST(PrinterModelDB, LoadsInWalkOrderAndMatchesTheFirstModel) {
  PrinterModelDB plain(Models("plain")), full(Models("full"));
  ASSERT_EQ(plain.LoadPrinterModelDB(), 0);
  ASSERT_EQ(full.LoadPrinterModelDB(), 0);
  // Broken and non-dictionary files are tried but left out; the subfolder's
  // model stands at the subfolder's place.
  ASSERT_EQ(plain.modelCount(), 3);
  EXPECT_EQ(FileName(plain.ModelFileAt(0)), "plain/A.plist");
  EXPECT_EQ(FileName(plain.ModelFileAt(1)), "plain/AB/C.plist");
  EXPECT_EQ(FileName(plain.ModelFileAt(2)), "plain/B.plist");
  std::string tried;
  EXPECT_TRUE(plain.FetchModelXMLFileSpecAt(0, &tried));
  EXPECT_EQ(FileName(tried), "plain/0-broken.plist");

  struct Row {
    PrinterModelDB* db;
    const char* address;
    const char* model;
  } rows[] = {
      // "M1" occurs in "M1 Plus": without full comparing the first model wins.
      {&plain, "USB;MDL:M1 Plus;SN:1;", "plain/A.plist"},
      {&full, "USB;MDL:M1 Plus;SN:1;", "full/B.plist"},
      {&full, "USB;MDL:m1;SN:1;", "full/A.plist"},  // case is ignored
      {&plain, "USB;MDL:Deluxe m1 x;", "plain/A.plist"},  // identifier inside the name
      {&plain, "USB;MDL:M;", "plain/A.plist"},           // name inside the identifier
      {&plain, "USB;MDL:Sub Printer 2;", "plain/AB/C.plist"},
      {&plain, "USB;SN:1;", "(none)"},  // no model matches nothing
      {&plain, "USB;MDL:Q9;", "(none)"},
      {&plain, "TCP;MDL:T2 Net;IP:1.2.3.4;", "plain/B.plist"},
      {&plain, "ZCF;MDL:t3;ZCFName:x;", "plain/AB/C.plist"},  // Bonjour uses the TCP/IP identifier
      {&plain, "BLT;MDL:BT-B;ADDR:1;", "plain/B.plist"},
      {&plain, "ATK;Name:x;Type:T;MDL:M1;", "(none)"},  // no "AT" section
  };
  for (const Row& row : rows) EXPECT_EQ(Match(*row.db, row.address), row.model) << row.address;
}

TEST(PrinterModelDB, AnswersPerPrinterAndDiscoveryLists) {
  PrinterModelDB db(Models("plain"));
  ASSERT_EQ(db.LoadPrinterModelDB(), 0);
  PrinterModelDBIterator it(&db);
  USBPrinterAddress usb("USB;MDL:Sub Printer;SN:1;");
  std::string utility;
  EXPECT_TRUE(it.GetUtilityForPrinter(&usb, &utility));
  EXPECT_EQ(utility, "Utility C");
  Str255 name{};
  EXPECT_TRUE(it.GetModelDisplayName(&usb, &name));
  EXPECT_EQ(Str255Text(name), "Model C");
  EXPECT_FALSE(it.GetPrinterIconFile(&usb, &name));

  std::vector<int> families;
  CFDictionaryRef d;
  for (long i = 0; db.FetchModelDictionaryAt(i, &d); ++i) families.push_back(PrinterModelDBIterator::GetFamilyID(d));
  EXPECT_EQ(families, (std::vector<int>{1, 4, 3}));  // "VENDRIX_dot4" is 3

  EXPECT_FALSE(it.ResetModelDBToIndex(3));
  EXPECT_EQ(it.index(), -1);
  std::vector<std::string> tcp;
  std::string id, method;
  while (it.GetNextTCPIPDiscoveryString(&id, &method)) tcp.push_back(id + "/" + method);
  EXPECT_EQ(tcp, (std::vector<std::string>{"T1/SNMP", "T3/SNMP", "T2 Net/SNMP"}));
  PrinterModelDBIterator usbList(&db);
  bool plainUSB = true;
  ASSERT_TRUE(usbList.GetNextUSBDiscoveryString(&id, &plainUSB));
  EXPECT_EQ(id, "M1");
  EXPECT_FALSE(plainUSB);  // "DOT4"
  PrinterModelDBIterator at(&db);
  std::string lookup, reverse;
  EXPECT_FALSE(at.GetNextATInfo(&lookup, &reverse));
}

// Lookup type -> value of every entry, in key order.
std::map<std::string, std::string> Entries(CFDictionaryRef d) {
  std::map<std::string, std::string> out;
  CFIndex n = CFDictionaryGetCount(d);
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
  char k[256], v[256];
  for (size_t i = 0; i < keys.size(); ++i) {
    CFStringGetCString(static_cast<CFStringRef>(keys[i]), k, sizeof k, kCFStringEncodingUTF8);
    CFStringGetCString(static_cast<CFStringRef>(values[i]), v, sizeof v, kCFStringEncodingUTF8);
    out[k] = v;
  }
  return out;
}

TEST(PrinterModelDB, FillsTheAppleTalkLookupTypes) {
  EXPECT_EQ(GetATModelDictionary(), nullptr);
  PrinterModelDB db(Models("at"));
  ASSERT_EQ(db.LoadPrinterModelDB(), 0);
  PopulateATModelDictionary(&db);
  ASSERT_NE(GetATModelDictionary(), nullptr);
  // Two models share a type; one without a type adds nothing; one whose
  // AppleTalk discovery is off is left out.
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(Entries(GetATModelDictionary()), (Map{{"DiscWriter", "1"}, {"LaserWriter", "1"}}));
  // A second fill keeps the entries there are.
  CFDictionarySetValue(GetATModelDictionary(), CFSTR("DiscWriter"), CFSTR("seen"));
  PopulateATModelDictionary(&db);
  EXPECT_EQ(Entries(GetATModelDictionary()), (Map{{"DiscWriter", "seen"}, {"LaserWriter", "1"}}));
}

TEST(PrinterModelDB, AMissingFolderIsReported) {
  std::vector<std::string> alerts;
  SetAlertSink([&](const std::string& m, const std::string& e) {
    alerts.push_back(m + "|" + e);
    return 1;
  });
  PrinterModelDB db(Models("no-such-folder"));
  EXPECT_EQ(db.LoadPrinterModelDB(), -43);
  EXPECT_FALSE(db.loaded());
  PrinterModelDBIterator it(&db);
  USBPrinterAddress usb("USB;MDL:M1;");
  std::string utility;
  EXPECT_FALSE(it.GetUtilityForPrinter(&usb, &utility));
  // The test program has no model folder beside it: the Bluetooth display
  // name falls back to the model after the report.
  BluetoothAddress bt("BLT;MDL:BT-A;ADDR:1;");
  EXPECT_EQ(bt.GetPrinterModelDisplayString(), "BT-A");
  SetAlertSink(nullptr);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "9000,1 (-43)|9000,99  9003,3");
  EXPECT_EQ(alerts[1], alerts[0]);
}

}  // namespace
