/*
 * Loads folders of model property lists into a database and checks which model an address finds,
 * what the iterator reads from it and how broken or missing input is reported. A database must be
 * loaded before its iterators can answer; they walk it in load order and stand at -1 before the
 * first entry. Two numberings matter: models that loaded, and files that were tried, which also
 * include the rejected ones. The AppleTalk lookup dictionary and the alert sink are shared outside
 * any database, so tests that touch them depend on their state.
 */
#include <Tolvast/BluetoothAddress.h>
#include <Tolvast/PrinterModelDB.h>
#include <Tolvast/TCPIPPrinterAddress.h>
#include <Tolvast/USBPrinterAddress.h>
#include <Tolvast/UStandardAlert.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <map>
#include <memory>
#include <vector>

using namespace tolvast;

namespace {

std::string Models(const char* which) { return testsupport::SourcePath("selection/tolvast/tests/models/") + which; }

// Keeps what follows the last "/models/", whose length is the 8: a path ending in
// "/models/plain/A.plist" becomes "plain/A.plist". The path must contain that folder, since a
// failed search is not handled.
std::string FileName(const std::string& path) { return path.substr(path.rfind("/models/") + 8); }

// The first model that matches, by file, for a printer address string.
std::string Match(PrinterModelDB& db, const char* addressString) {
  std::unique_ptr<PrinterAddress> address(PrinterAddress::CreatePrinterAddressFromString(addressString, nullptr));
  PrinterModelDBIterator it(&db);
  CFDictionaryRef model = nullptr;
  if (!it.RetrieveModelDictionary(address.get(), &model)) return "(none)";
  // The lookup returns a dictionary without its index, so the file is found by comparing pointers.
  // This relies on the database giving out the same object from both calls; "?" would mean a
  // dictionary that is not in its list.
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
  // This call counts the files tried, not the models: entry 0 is the broken file, while model 0 is
  // A.plist.
  std::string tried;
  EXPECT_TRUE(plain.FetchModelXMLFileSpecAt(0, &tried));
  EXPECT_EQ(FileName(tried), "plain/0-broken.plist");

  // The database is part of the row because the same address, "M1 Plus", must find A.plist in one
  // folder and B.plist in the other.
  struct Row {
    PrinterModelDB* db;
    const char* address;
    const char* model;
  } rows[] = {
      // "M1" occurs in "M1 Plus": without full comparing the first model wins.
      {&plain, "USB;MDL:M1 Plus;SN:1;", "plain/A.plist"},
      {&full, "USB;MDL:M1 Plus;SN:1;", "full/B.plist"},
      {&full, "USB;MDL:m1;SN:1;", "full/A.plist"},        // case is ignored
      {&plain, "USB;MDL:Deluxe m1 x;", "plain/A.plist"},  // identifier inside the name
      {&plain, "USB;MDL:M;", "plain/A.plist"},            // name inside the identifier
      {&plain, "USB;MDL:Sub Printer 2;", "plain/AB/C.plist"},
      {&plain, "USB;SN:1;", "(none)"},  // no model matches nothing
      {&plain, "USB;MDL:Q9;", "(none)"},
      {&plain, "TCP;MDL:T2 Net;IP:1.2.3.4;", "plain/B.plist"},
      {&plain, "ZCF;MDL:t3;ZCFName:x;", "plain/AB/C.plist"},  // Bonjour uses the TCP/IP identifier
      {&plain, "BLT;MDL:BT-B;ADDR:1;", "plain/B.plist"},
      {&plain, "ATK;Name:x;Type:T;MDL:M1;", "(none)"},  // no "AT" section
  };
  for (const Row& row : rows)
    EXPECT_EQ(Match(*row.db, row.address), row.model) << row.address;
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
  // The fetch returns false once the index passes the last model, which ends the loop. The
  // families appear in load order: A, AB/C, B.
  for (long i = 0; db.FetchModelDictionaryAt(i, &d); ++i)
    families.push_back(PrinterModelDBIterator::GetFamilyID(d));
  EXPECT_EQ(families, (std::vector<int>{1, 4, 3}));  // "VENDRIX_dot4" is 3

  // With three models the valid indexes are 0 to 2. Index 3 is refused and the position stays at
  // -1, so the walk below still begins at the first model.
  EXPECT_FALSE(it.ResetModelDBToIndex(3));
  EXPECT_EQ(it.index(), -1);
  std::vector<std::string> tcp;
  std::string id, method;
  while (it.GetNextTCPIPDiscoveryString(&id, &method))
    tcp.push_back(id + "/" + method);
  // T3 comes before T2 Net because the subfolder's model C stands between A and B.
  EXPECT_EQ(tcp, (std::vector<std::string>{"T1/SNMP", "T3/SNMP", "T2 Net/SNMP"}));
  // A new iterator is used for each list, since the previous one has already walked to its end.
  PrinterModelDBIterator usbList(&db);
  // Starts as true so that the false expected below can only come from the call.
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
  // Core Foundation promises no order for dictionary entries; the sorted map makes the result
  // comparable.
  std::map<std::string, std::string> out;
  CFIndex n = CFDictionaryGetCount(d);
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  // The keys and values are borrowed from the dictionary, so they are not released and stay usable
  // only while it holds them. Both are taken to be strings by the casts below.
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
  // The dictionary belongs to the process and not to a database, so this check holds only if
  // nothing has filled it earlier in the same run.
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
  // The sink records alerts in a local vector by reference, so it must be taken out before that
  // vector goes away.
  SetAlertSink([&](const AlertRequest& r) {
    alerts.push_back(r.message + "|" + r.explanation);
    return 1;
  });
  PrinterModelDB db(Models("no-such-folder"));
  EXPECT_EQ(db.LoadPrinterModelDB(), -43);
  EXPECT_FALSE(db.loaded());
  // Asking a database that failed to load gives false and raises no alert of its own: the two
  // alerts counted below come from the load and from the Bluetooth name.
  PrinterModelDBIterator it(&db);
  USBPrinterAddress usb("USB;MDL:M1;");
  std::string utility;
  EXPECT_FALSE(it.GetUtilityForPrinter(&usb, &utility));
  // The test program has no model folder beside it: the Bluetooth display
  // name falls back to the model after the report.
  BluetoothAddress bt("BLT;MDL:BT-A;ADDR:1;");
  EXPECT_EQ(bt.GetPrinterModelDisplayString(), "BT-A");
  // Removed ahead of the assertion, which could otherwise leave the test with the sink still
  // pointing at the vector.
  SetAlertSink(nullptr);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "9000,1 (-43)|9000,99  9003,3");
  EXPECT_EQ(alerts[1], alerts[0]);
}

// A model file of a tag with 200,000 attributes is refused before it is
// read (its reader would take the tag's element as if they were not there)
// and left out like any broken file, with the reason.
TEST(PrinterModelDB, AModelFileOfATagWithManyAttributesIsLeftOut) {
  testsupport::TempFolder folder;
  const std::string model =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>General</key><dict>"
      "<key>Utility Name</key><string>Utility A</string></dict><key>USB</key><dict>"
      "<key>USBX Model Identifier</key><string>M1</string></dict></dict></plist>";
  std::string attributes = "<plist version=\"1.0\"";
  // The attributes are numbered because XML does not allow the same attribute name twice in one
  // tag.
  for (int k = 0; k < 200000; ++k)
    attributes += " a" + std::to_string(k) + "=\"1\"";
  testsupport::WriteFile(folder / "A.plist", model);
  testsupport::WriteFile(folder / "B.plist", [&] {
    std::string text = model;
    return text.replace(text.find("<plist version=\"1.0\""), 21, attributes);
  }());
  PrinterModelDB db(folder.Path());
  // The load still reports success: a refused file is listed in leftOut with its reason and does
  // not stop the others.
  ASSERT_EQ(db.LoadPrinterModelDB(), 0);
  ASSERT_EQ(db.modelCount(), 1);
  EXPECT_EQ(db.ModelFileAt(0), folder / "A.plist");
  ASSERT_EQ(db.leftOut().size(), 1u);
  EXPECT_EQ(db.leftOut()[0].reason, "not a property list: XML element with more than 256 attributes (line 1)");
}

// A model dictionary from the text of a model file.
TRVCFOwner<CFDictionaryRef> ModelFromText(const std::string& body) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
  TRVCFOwner<CFDataRef> data(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size())));
  return TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr)));
}

TEST(PrinterModelDB, WalksTheModelFilesBothWays) {
  PrinterModelDB db(Models("plain"));
  ASSERT_EQ(db.LoadPrinterModelDB(), 0);
  PrinterModelDBIterator it(&db);
  // Every file tried has a location; the walk stops at the number of models.
  std::vector<std::string> files;
  // A leftover text shows that the call which ends the walk also clears the output.
  std::string path = "stale";
  // Three models loaded, so the walk covers the first three files tried, and two of those are the
  // rejected ones. B.plist is therefore never reached.
  while (it.NextPrinterModelXMLFileSpec(&path))
    files.push_back(FileName(path));
  EXPECT_EQ(files, (std::vector<std::string>{"plain/0-broken.plist", "plain/1-array.plist", "plain/A.plist"}));
  EXPECT_EQ(path, "");
  // The position now lies one past the last step, so the walk back begins at index 2 with A.plist
  // and ends at -1, ready to go forward again.
  EXPECT_EQ(it.index(), 3);
  files.clear();
  path = "stale";
  while (it.PreviousPrinterModelXMLFileSpec(&path))
    files.push_back(FileName(path));
  EXPECT_EQ(files, (std::vector<std::string>{"plain/A.plist", "plain/1-array.plist", "plain/0-broken.plist"}));
  EXPECT_EQ(path, "");
  EXPECT_EQ(it.index(), -1);
}

TEST(PrinterModelDB, ReadsTypedKeysOfAModel) {
  // The values deliberately mix types and sizes, so that each typed reader meets a key it must
  // accept and one it must refuse.
  auto model = ModelFromText(
      "<key>General</key><dict>"
      "<key>Data Files</key><dict><key>Media</key><string>media.xml</string><key>Empty</key><string></string></dict>"
      "<key>Duplex</key><true/><key>Quiet</key><false/><key>Name</key><string>Caf\xC3\xA9</string>"
      "<key>Module Strings</key><array><string>one</string><integer>2</integer></array>"
      "<key>Count</key><integer>-7</integer><key>Big</key><integer>4294967296</integer>"
      "<key>Whole</key><real>12.0</real><key>Half</key><real>1.5</real><key>Text</key><string>3</string>"
      "</dict>"
      "<key>USB</key><dict><key>Fast</key><true/><key>Duplex</key><false/></dict>");
  ASSERT_NE(model.get(), nullptr);
  using It = PrinterModelDBIterator;

  Str255 s{};
  EXPECT_TRUE(It::GetModelDataFileName(model, CFSTR("Media"), &s));
  EXPECT_EQ(Str255Text(s), "media.xml");
  EXPECT_FALSE(It::GetModelDataFileName(model, CFSTR("Empty"), &s));
  EXPECT_FALSE(It::GetModelDataFileName(model, CFSTR("None"), &s));
  // The length byte is 0 although "media.xml" was read into the same buffer earlier: a failed
  // lookup empties it and leaves no old name behind.
  EXPECT_EQ(s[0], 0);

  // Boolean keys: the connection section first, then "General"; no section
  // for the address is false.
  USBPrinterAddress usb("USB;MDL:M1;SN:1;");
  BluetoothAddress bt("BLT;MDL:BT-A;ADDR:1;");
  EXPECT_TRUE(It::GetModelDictionaryBooleanKey(model, &usb, CFSTR("Fast")));
  EXPECT_TRUE(It::GetModelDictionaryBooleanKey(model, &usb, CFSTR("Duplex")));  // false in "USB", true in "General"
  EXPECT_FALSE(It::GetModelDictionaryBooleanKey(model, &usb, CFSTR("Quiet")));
  // The model has no Bluetooth section, and then "General" is not consulted, even though Duplex is
  // true there.
  EXPECT_FALSE(It::GetModelDictionaryBooleanKey(model, &bt, CFSTR("Duplex")));
  EXPECT_TRUE(It::GetGeneralKeyBoolean(model, CFSTR("Duplex")));
  EXPECT_FALSE(It::GetGeneralKeyBoolean(model, CFSTR("Name")));

  CFArrayRef array = nullptr;
  EXPECT_TRUE(It::GetGeneralDictionaryArrayKey(model, CFSTR("Module Strings"), &array));
  EXPECT_EQ(CFArrayGetCount(array), 2);
  EXPECT_FALSE(It::GetGeneralDictionaryArrayKey(model, CFSTR("Name"), &array));
  // A key of the wrong type also resets the output, so the array from the earlier call cannot be
  // used by mistake.
  EXPECT_EQ(array, nullptr);
  EXPECT_FALSE(It::GetDictionaryArrayKey(model, CFSTR("Module Strings"), &array));  // not at the root
  // The result tells whether the array exists, not whether the element does. Index 1 holds an
  // integer, while 2 and -1 lie outside the array; each returns true with an empty text in place
  // of the stale one. Only a missing array returns false.
  struct {
    long index;
    const char* text;
  } strings[] = {{0, "one"}, {1, ""}, {2, ""}, {-1, ""}};
  for (auto& row : strings) {
    s = MakeStr255("stale");
    EXPECT_TRUE(It::GetGeneralDictionaryArrayStringAtIndex(model, CFSTR("Module Strings"), row.index, &s));
    EXPECT_EQ(Str255Text(s), row.text) << row.index;
  }
  EXPECT_FALSE(It::GetGeneralDictionaryArrayStringAtIndex(model, CFSTR("Other"), 0, &s));

  // A number is accepted only if it fits a signed 32-bit integer exactly. 12.0 becomes 12, but 1.5
  // would lose its fraction, and 4294967296 is 2^32, which truncation would turn into 0. The text
  // "3" is not converted.
  struct {
    const char* key;
    bool ok;
    SInt32 value;
  } numbers[] = {{"Count", true, -7}, {"Whole", true, 12}, {"Big", false, 0},
                 {"Half", false, 0},  {"Text", false, 0},  {"None", false, 0}};
  for (auto& row : numbers) {
    TRVCFOwner<CFStringRef> key(CFStringCreateWithCString(nullptr, row.key, kCFStringEncodingUTF8));
    SInt32 n = 0;
    EXPECT_EQ(It::GetGeneralSInt32Key(model, key, &n), row.ok) << row.key;
    EXPECT_EQ(n, row.value) << row.key;
  }
  EXPECT_FALSE(It::GetDictonarySInt32Key(model, CFSTR("Count"), nullptr));

  std::string text;
  EXPECT_TRUE(It::GetGeneralKeyString(model, CFSTR("Name"), &text));
  EXPECT_EQ(text, "Caf\xC3\xA9");
  // The type of the output chooses the overload: std::string receives UTF-8, where the accented
  // letter takes two bytes, and Str255 receives a single byte for it.
  EXPECT_TRUE(It::GetGeneralKeyString(model, CFSTR("Name"), &s));
  EXPECT_EQ(Str255Text(s), "Caf\x8E");  // the counted form is Mac OS Roman
  EXPECT_FALSE(It::GetGeneralKeyString(model, CFSTR("Count"), &text));
}

}  // namespace
