// The model database over a fixture table enciphered at test time with the
// framework's cipher setting: registered tables, Parent chains merged,
// "removedKeys", loops, families and enciphered names. (A file stored in
// clear is refused before deciphering, which only its warning tells apart:
// trv-modelinfo's test reads the log for it.)
#include <Core/DMInfo.h>
#include <Core/DMModelDatabase.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <testsupport/TempFolder.h>

#include "CFText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::TempFolder;

using dmtest::Str;
using dmtest::Text;

// Writes small property lists and XML texts as enciphered table files and reads them back as
// merged trees. Store asks the shared manager for the enciphered name and contents, so the files
// look to the manager like a real table; after registerTable has tied a table name to the folder,
// Query goes from file name to handler to tree to text. The manager is one object for the whole
// process, and the tests share it. The later tests check file names and families, info nodes over
// a plain property list, and the table that needs no registration.
std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// Writes `clear` enciphered as file `name` of the table folder.
void Store(const std::string& tableFolder, const std::string& name, const std::string& clear) {
  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  CFStringRef n = Str(name);
  // The name is enciphered too, so the file must be stored under the name that a lookup will work
  // out from the clear one.
  CFStringRef real = manager->infoFileManager()->copyRealFileNameForFile(n);
  CFRelease(n);
  ASSERT_NE(real, nullptr);
  std::string bytes;
  {
    CFDataRef in =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(clear.data()), static_cast<CFIndex>(clear.size()));
    // Contents have a cipher setting of their own, chosen by this constant.
    CFDataRef out = manager->secureData()->encryptData(in, ADMSecureData::kContentsCipher);
    CFRelease(in);
    ASSERT_NE(out, nullptr);
    // The bytes are copied out because the data object is released right after.
    bytes.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(out)), static_cast<std::size_t>(CFDataGetLength(out)));
    CFRelease(out);
  }
  testsupport::WriteFile(tableFolder + "/" + Text(real), bytes);
  CFRelease(real);
}

// The text at a path of the file's merged tree; "(none)" when missing,
// "(no tree)" when the file gives none.
std::string Query(const char* table, const char* file, const char* path) {
  CFStringRef t = Str(table), f = Str(file);
  // The handler stays with the manager and is not released; newInfo below returns a tree that the
  // caller owns.
  ADMModelInfoHandler* handler = ADMPrivateModelInfoManager::sharedManager()->modelInfoHandlerForFile(f, t);
  CFRelease(t);
  CFRelease(f);
  ADMInfo* root = handler ? handler->newInfo() : nullptr;
  if (!root) return "(no tree)";
  CFStringRef p = Str(path);
  ADMInfo* node = root->newInfoForPath(p);
  CFRelease(p);
  // The node is still used after its root has been released, so it has to keep what it needs
  // alive.
  root->release();
  if (!node) return "(none)";
  CFStringRef value = node->copyStringValue();
  // An array or a number has no string value; this answer keeps such an entry apart from a missing
  // one.
  std::string text = value ? Text(value) : "(not a string)";
  if (value) CFRelease(value);
  node->release();
  return text;
}

// Counts the calls, and its address also identifies the observer when it is added and removed.
int gNotifications = 0;
void CountNotification(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef info) {
  ++gNotifications;
  EXPECT_EQ(Text(CFDictionaryGetValue(info, kDMModelInfoChangedTableKey)), "Fixture");
}

TEST(ModelDatabase, RegisteredTablesParentChainsAndRefusals) {
  TempFolder root;
  const std::string table = root / "Fixture";
  // Root of a chain of three files. The family file takes over A = 1 and B = 2, replaces Y and
  // removes X inside Info; the model file then keeps its own B = 3 and removes A. Each removal
  // list works at the level of the dictionary that holds it.
  Store(table, "ModelName/Default",
        Plist("<key>A</key><string>1</string><key>B</key><string>2</string>"
              "<key>Info</key><dict><key>X</key><string>x</string>"
              "<key>Y</key><string>y</string></dict>"));
  Store(table, "FamilyName/Quenby",
        Plist("<key>Parent</key><string>ModelName/Default</string>"
              "<key>Info</key><dict><key>Y</key><string>family y</string>"
              "<key>removedKeys</key><array><string>X</string></array></dict>"));
  Store(table, "ModelName/Quenby Disc",
        Plist("<key>Parent</key><string>FamilyName/Quenby</string>"
              "<key>B</key><string>3</string>"
              "<key>removedKeys</key><array><string>A</string></array>"));
  // Has no Parent, so nothing is merged and the removal list is not applied.
  Store(table, "Alone", Plist("<key>removedKeys</key><array><string>A</string></array>"));
  Store(table, "Loop1", Plist("<key>Parent</key><string>Loop2</string><key>A</key><string>1</string>"));
  Store(table, "Loop2", Plist("<key>Parent</key><string>Loop1</string>"));
  // Names itself in lower case, so the loop is only seen if names are compared after lower-casing.
  Store(table, "Self", Plist("<key>Parent</key><string>self</string>"));
  // Is not part of the loop, but its chain of parents runs into one and must end as well.
  Store(table, "IntoLoop", Plist("<key>Parent</key><string>Loop1</string>"));
  // A root without children is still a tree, so a query here finds no entry instead of no tree.
  Store(table, "Xml", "<?xml version=\"1.0\"?><Model/>");
  Store(table, "XmlDefault",
        "<?xml version=\"1.0\"?>\n<Model>\n <Information><VendorName>Varnholt</VendorName><ModelId>Base</ModelId>"
        "</Information>\n <Service name=\"a\"><Proto>p1</Proto></Service>\n <Service name=\"b\"><Proto>p2</Proto>"
        "</Service>\n <Fixed override=\"true\"><Item>parent</Item></Fixed>\n</Model>\n");
  // Service elements are matched by their name attribute: the child's "b" takes Proto p2 from the
  // parent's "b" and not p1 from "a". Fixed carries the override mark, so the parent's Item stays
  // out.
  Store(
      table, "XmlChild",
      "<?xml version=\"1.0\"?>\n<Model>\n <Parent>XmlDefault</Parent>\n <Information><ModelId>Child &amp; co</ModelId>"
      "</Information>\n <Service name=\"b\"><Extra>e</Extra></Service>\n <Fixed override=\"true\"><Mine>m</Mine>"
      "</Fixed>\n</Model>\n");
  Store(table, "XmlLoopA", "<?xml version=\"1.0\"?><M><Parent>XmlLoopB</Parent><A>1</A></M>");
  Store(table, "XmlLoopB", "<?xml version=\"1.0\"?><M><Parent>XmlLoopA</Parent></M>");
  Store(table, "XmlBroken", "<?xml version=\"1.0\"?><M><A>1</M>");
  Store(table, "Garbage", "not a property list at all");
  Store(table, "Array", "<plist version=\"1.0\"><array><string>a</string></array></plist>");

  // Added before the first registration, because that is the one that posts the notification.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &gNotifications, CountNotification,
                                  kDMModelInfoTableLocationDidChangeNotification, nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  CFStringRef folder = Str(root.Path()), file = Str(root / "Fixture/x");
  // An ordinary file, whose path serves below as a folder that is none.
  testsupport::WriteFile(root / "Fixture/x", "");
  EXPECT_TRUE(manager->registerTable(CFSTR("Fixture"), folder));
  EXPECT_TRUE(manager->registerTable(CFSTR("Fixture"), folder)) << "again, the same folder";
  // Read directly after the calls, since a local centre runs its observers before the post
  // returns. Registering the same folder again succeeds but posts nothing.
  EXPECT_EQ(gNotifications, 1) << "one notification";
  EXPECT_FALSE(manager->registerTable(CFSTR("DMF"), folder)) << "the reserved name";
  EXPECT_FALSE(manager->registerTable(CFSTR("Other"), file)) << "a file is no folder";
  EXPECT_FALSE(manager->registerTable(nullptr, folder));
  // CountNotification expects the name Fixture, so it must not hear of tables registered later.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &gNotifications);
  CFRelease(folder);
  CFRelease(file);

  struct Row {
    const char* file;
    const char* path;
    const char* expected;
  };
  // "(no tree)" means that the file could not be read, parsed or followed to the end of its
  // parents; "(none)" means that the tree exists but lacks the entry. The parents are queried as
  // well, after their children, to show that merging worked on a copy.
  const Row rows[] = {
      {"ModelName/Quenby Disc", "B", "3"},                 // own value stays
      {"ModelName/Quenby Disc", "A", "(none)"},            // removed after the merge
      {"ModelName/Quenby Disc", "removedKeys", "(none)"},  // and the list itself
      {"ModelName/Quenby Disc", "Parent", "FamilyName/Quenby"},
      {"modelname/QUENBY DISC", "Info/Y", "family y"},  // names are lower-cased; two levels merged
      {"ModelName/Quenby Disc", "Info/X", "(none)"},
      {"FamilyName/Quenby", "A", "1"},
      {"ModelName/Default", "Info/X", "x"},        // the parent's tree is not changed
      {"Alone", "removedKeys", "(not a string)"},  // no merge: an ordinary entry
      {"Loop1", "A", "(no tree)"},
      {"Loop2", "A", "(no tree)"},
      {"Self", "Parent", "(no tree)"},
      {"IntoLoop", "Parent", "(no tree)"},
      {"Missing", "A", "(no tree)"},
      {"Xml", "A", "(none)"},
      {"XmlChild", "Information/ModelId", "Child & co"},   // own value stays
      {"XmlChild", "Information/VendorName", "Varnholt"},  // matrices merge
      {"XmlChild", "Service/Extra", "e"},                  // the own "b" service...
      {"XmlChild", "Service/Proto", "p2"},                 // ...gets the parent's "b" entries
      {"XmlChild", "Fixed/Mine", "m"},
      {"XmlChild", "Fixed/Item", "(none)"},       // override="true" takes nothing below
      {"XmlDefault", "Service/Extra", "(none)"},  // the parent's tree is not changed
      {"XmlDefault", "Information/ModelId", "Base"},
      {"XmlLoopA", "A", "(no tree)"},
      {"XmlLoopB", "A", "(no tree)"},
      {"XmlBroken", "A", "(no tree)"},
      {"Garbage", "A", "(no tree)"},  // deciphers to no known format
      {"Array", "A", "(none)"},       // a tree, without that entry
  };
  for (const Row& row : rows)
    EXPECT_EQ(Query("Fixture", row.file, row.path), row.expected) << row.file << " " << row.path;
  EXPECT_EQ(manager->modelInfoHandlerForFile(nullptr, CFSTR("Fixture")), nullptr);
}

TEST(ModelDatabase, NamesAndFamilies) {
  ADMPrivateModelInfoManager* manager = ADMPrivateModelInfoManager::sharedManager();
  ADMInfoFileManager* names = manager->infoFileManager();
  for (const char* component : {"", "a", "quenby disc 2000 with a longer name"}) {
    const std::string hex = names->realComponent(component);
    // The cipher works on blocks of 8 bytes, which give 16 digits each. Even the empty name fills
    // one block.
    EXPECT_EQ(hex.size() % 16, 0u) << component;
    EXPECT_GE(hex.size(), 16u) << component;
    std::string back;
    if (*component == '\0') continue;  // deciphers to nothing, which the cipher answers as none
    EXPECT_TRUE(names->clearComponent(hex, back));
    EXPECT_EQ(back, component);
  }
  std::string back;
  // Refused because these are no hexadecimal digits; the next value has the right form and length
  // but does not decipher.
  EXPECT_FALSE(names->clearComponent("XYZ", back));
  EXPECT_FALSE(names->clearComponent("0011223344556677", back)) << "not enciphered under this key";

  TempFolder root;
  const std::string family = root / names->realComponent("familyname");
  for (const char* name : {"quenby", "disc", "quen"})
    testsupport::WriteFile(family + "/" + names->realComponent(name), "");
  // A file one folder deeper, which makes the fourth family and shows that the walk goes into
  // subfolders.
  testsupport::WriteFile(family + "/sub/" + names->realComponent("deep"), "");
  CFStringRef folder = Str(root.Path());
  // A second file manager over the temporary folder; it uses the shared manager's cipher, so names
  // made by one can be read by the other.
  auto* families = new ADMInfoFileManager(folder, manager->secureData());
  CFRelease(folder);
  std::vector<std::string> list = families->familyList();
  EXPECT_EQ(list.size(), 4u);
  // The first family of the walk (name order of the enciphered names) that
  // occurs in the model name wins.
  std::string first;
  // The walk follows the enciphered names, whose order cannot be told from the clear ones, so the
  // expected family is taken from the list itself. All three names occur in the model name, and
  // "deep" does not.
  for (const std::string& f : list) {
    if (first.empty() && (f == "quenby" || f == "disc" || f == "quen")) first = f;
  }
  // Written in mixed case while the families are lower-case, so the search must not depend on
  // case.
  CFStringRef model = Str("QUENBY Disc 1");
  CFStringRef found = families->copyFamilyNameForModel(model);
  EXPECT_EQ(Text(found), first);
  if (found) CFRelease(found);
  CFRelease(model);
  EXPECT_EQ(families->copyFamilyNameForModel(CFSTR("other")), nullptr);
  families->release();
}

TEST(ModelDatabase, PlistInfoNodes) {
  CFStringRef xml = CFSTR(
      "<plist version=\"1.0\"><dict><key>S</key><string>12.5 units</string>"
      "<key>D</key><string>2009-06-15 13:45:00 +0000</string>"
      "<key>L</key><array><string>a</string><integer>7</integer></array></dict></plist>");
  CFDataRef bytes = CFStringCreateExternalRepresentation(nullptr, xml, kCFStringEncodingUTF8, 0);
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(bytes);
  ASSERT_NE(plist, nullptr);
  auto* root = new ADMPlistInfoElement(nullptr, plist);
  // The element goes on being used, so it needs a reference of its own to the list.
  CFRelease(plist);
  EXPECT_EQ(root->kind(), ADMPlistInfoElement::kDictionary);
  EXPECT_EQ(root->count(), 3);
  ADMInfo* s = root->newInfoNamed(CFSTR("S"));
  // The number is read from the start of the text and the unit after it is ignored. 12.5 is exact
  // as a float, so a plain comparison will do.
  CFNumberRef number = s->copyNumberValue();
  float f = 0;
  CFNumberGetValue(number, kCFNumberFloatType, &f);
  EXPECT_EQ(f, 12.5f);
  CFRelease(number);
  EXPECT_EQ(Text(s->name()), "S");
  s->release();
  ADMInfo* d = root->newInfoNamed(CFSTR("D"));
  CFDateRef date = d->copyDateValue();
  ASSERT_NE(date, nullptr);
  // The same moment as in the helper test: 3087 days and 49500 seconds after the start of 2001.
  EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(date), 266766300.0);
  CFRelease(date);
  d->release();
  ADMInfo* l = root->newInfoNamed(CFSTR("L"));
  // Without a name the index counts all entries: 0 is the string, 1 the integer 7, and 2 is past
  // the end.
  ADMInfo* second = l->newInfoNamedAtIndex(nullptr, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->copyStringValue(), nullptr) << "a number has no string value";
  second->release();
  EXPECT_EQ(l->newInfoNamedAtIndex(nullptr, 2), nullptr);
  EXPECT_EQ(l->newInfoNamed(CFSTR("a")), nullptr) << "names do not reach into arrays";
  for (ADMInfo* child : l->copyAllInfos())
    child->release();
  l->release();
  // In turn a step below a string, an empty first part, an empty last part and a name that is
  // absent; a path has to match completely to give a node.
  for (const char* path : {"S/x", "/S", "S/", "Q"}) {
    CFStringRef p = Str(path);
    EXPECT_EQ(root->newInfoForPath(p), nullptr) << path;
    CFRelease(p);
  }
  CFDataRef serialised = root->copyDataValue();
  EXPECT_NE(serialised, nullptr) << "a dictionary as an XML property list";
  CFRelease(serialised);
  root->release();
}

TEST(ModelDatabase, TheFrameworksOwnTableNamesTheDiscPrinter) {
  // The reserved table can be read without a registerTable call.
  EXPECT_EQ(Query("DMF", "ModelName/Quenby", "Information/VendorName"), "Varnholt");
  EXPECT_EQ(Query("DMF", "ModelName/Quenby", "Information/ModelId"), "Quenby");
  EXPECT_EQ(Query("DMF", "ModelName/Quenby", "DeviceClass/name"), "com.qv.printer") << "from the family file";
  EXPECT_EQ(Query("DMF", "ModelName/Quenby", "DeviceClass/FunctionalInterface/name"), "print");
  EXPECT_EQ(Query("DMF", "ModelName/Default", "Information/VendorName"), "Varnholt");
  CFStringRef family = ADMPrivateModelInfoManager::sharedManager()->copyFamilyNameForModel(CFSTR("Varnholt QUENBY"));
  // The family comes back in lower case although the model name has it in capitals, with another
  // word before it.
  EXPECT_EQ(Text(family), "quenby");
  if (family) CFRelease(family);
}

}  // namespace
