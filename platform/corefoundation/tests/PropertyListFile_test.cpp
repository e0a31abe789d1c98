/*
 * Tests reading property lists from files and from bytes, and the typed dictionary getters. The
 * same XML text, one value for each of five types, feeds the tests: one writes it into a temporary
 * folder and reads it back through the file functions, the others parse it straight from memory.
 * Results and errors go into owners at once, so an assertion that leaves a test early still
 * releases them. A refused read is expected to give null and, where the caller passed an error
 * slot, an error.
 */
#include <CoreFoundation/CFDictionaryTyped.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFPropertyListFile.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CFContainerTestSupport.h"

namespace plistfile_test {
namespace {

using cftest::Owned;
using cftest::Text;

// The getter test looks up each of these five keys, so a change of key or type here must be
// matched there. The file test takes its size cap from this text's length, so that follows by
// itself.
const std::string kDictionary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>name</key><string>Quenby</string><key>count</key><integer>3</integer>"
    "<key>on</key><true/><key>list</key><array><string>a</string></array>"
    "<key>inner</key><dict/></dict></plist>\n";

// A folder of files to read, removed with its contents.
struct Folder {
  Folder() {
    // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp overwrites the XXXXXX inside
    // pattern, so on success pattern is already the folder's real name; on failure path stays
    // empty.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trv-plistfile-XXXXXX";
    path = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~Folder() {
    // The overload with an error code does not throw for a file system error, which would end the
    // program if it escaped a destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read as soon as Write returns.
    std::ofstream(*this / name, std::ios::binary) << text;
  }
  std::string path;
};

// Null gives an empty string, so the assertions can print an error that may not be there.
std::string Description(CFErrorRef error) {
  if (error == nullptr) return {};
  Owned<CFStringRef> text(CFErrorCopyDescription(error));
  return Text(text);
}

TEST(CFPropertyListFile, ReadsAFileWithinItsCapAndRefusesEverythingElseWithAReason) {
  Folder dir;
  dir.Write("good.plist", kDictionary);
  dir.Write("array.plist", "<plist><array/></plist>");
  dir.Write("broken.plist", "<plist><dict><key>a</key></plist>");
  dir.Write("empty.plist", "");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  // An ordinary open of a fifo for reading waits for a writer, and none ever comes here. A reader
  // that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto size = static_cast<CFIndex>(kDictionary.size());
  struct FileCase {
    const char* file;
    // The cap is inclusive: a file of exactly size bytes is read, and the same file with a cap of
    // size - 1 is refused as too long.
    CFIndex cap;
    CFIndex code;         // 0: read
    const char* because;  // in the error's description
  } const cases[] = {
      {"good.plist", size, 0, ""},
      {"good.plist", size - 1, kCFPropertyListReadStreamError, "longer than"},
      {"missing.plist", size, kCFPropertyListReadStreamError, "No such file"},
      {"folder", size, kCFPropertyListReadStreamError, "not a regular file"},
      {"fifo", size, kCFPropertyListReadStreamError, "not a regular file"},
      {"empty.plist", size, kCFPropertyListReadCorruptError, "empty.plist"},
      {"broken.plist", size, kCFPropertyListReadCorruptError, "broken.plist"},
      {"array.plist", size, kCFPropertyListReadCorruptError, "holds no dictionary"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file + std::string(" cap ") + std::to_string(c.cap));
    CFErrorRef raw = nullptr;
    Owned<CFDictionaryRef> dictionary(CFPropertyListCreateDictionaryWithFile((dir / c.file).c_str(), c.cap, &raw));
    // The owner is built after the call, since raw holds the error only once the call has filled
    // it.
    Owned<CFErrorRef> error(raw);
    if (c.code == 0) {
      ASSERT_NE(dictionary.get(), nullptr) << Description(error);
      EXPECT_EQ(error.get(), nullptr);
      EXPECT_EQ(Text(CFDictionaryGetString(dictionary, CFSTR("name"))), "Quenby");
      continue;
    }
    EXPECT_EQ(dictionary.get(), nullptr);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(CFErrorGetCode(error), c.code);
    // An empty because is found in any text, so only the failing rows, which all name a fragment,
    // test something here.
    EXPECT_NE(Description(error).find(c.because), std::string::npos) << Description(error);
  }
  // Any top for the general reader; no error asked for is no error made.
  Owned<CFPropertyListRef> list(
      CFPropertyListCreateWithFile((dir / "array.plist").c_str(), 100, kCFPropertyListImmutable, nullptr));
  ASSERT_NE(list.get(), nullptr);
  EXPECT_EQ(CFGetTypeID(list), CFArrayGetTypeID());
  // A null path gives null even with no error slot to explain it.
  EXPECT_EQ(CFPropertyListCreateWithFile(nullptr, 100, kCFPropertyListImmutable, nullptr), nullptr);
}

TEST(CFPropertyListFile, ReadsBytesAtHandAndTheXMLBoundsStillHold) {
  Owned<CFDictionaryRef> dictionary(CFPropertyListCreateDictionaryWithBytes(
      reinterpret_cast<const UInt8*>(kDictionary.data()), static_cast<CFIndex>(kDictionary.size()), nullptr));
  ASSERT_NE(dictionary.get(), nullptr);
  // Nesting far past what a property list of the suite holds.
  std::string deep = "<plist>";
  for (int i = 0; i < 5000; ++i)
    deep += "<array>";
  CFErrorRef raw = nullptr;
  EXPECT_EQ(CFPropertyListCreateWithBytes(reinterpret_cast<const UInt8*>(deep.data()),
                                          static_cast<CFIndex>(deep.size()), kCFPropertyListImmutable, &raw),
            nullptr);
  Owned<CFErrorRef> error(raw);
  EXPECT_NE(error.get(), nullptr);
  // No bytes at all are refused in the same way, again without an error slot.
  EXPECT_EQ(CFPropertyListCreateDictionaryWithBytes(nullptr, 0, nullptr), nullptr);
}

TEST(CFDictionaryTyped, AnswersAValueOnlyOfTheTypeAsked) {
  Owned<CFDictionaryRef> d(CFPropertyListCreateDictionaryWithBytes(reinterpret_cast<const UInt8*>(kDictionary.data()),
                                                                   static_cast<CFIndex>(kDictionary.size()), nullptr));
  ASSERT_NE(d.get(), nullptr);
  const CFStringRef keys[] = {CFSTR("name"), CFSTR("count"), CFSTR("on"),
                              CFSTR("list"), CFSTR("inner"), CFSTR("missing")};
  for (CFStringRef key : keys) {
    SCOPED_TRACE(Text(key));
    const CFTypeRef value = CFDictionaryGetValue(d, key);
    // Works out the expected answer from the untyped lookup: the value itself if its type is the
    // one asked, otherwise null. For "count" only the number getter may answer and the other four
    // must give null; for "missing" all five must.
    const auto is = [value](CFTypeID type) { return value != nullptr && CFGetTypeID(value) == type ? value : nullptr; };
    EXPECT_EQ(static_cast<CFTypeRef>(CFDictionaryGetString(d, key)), is(CFStringGetTypeID()));
    EXPECT_EQ(static_cast<CFTypeRef>(CFDictionaryGetNumber(d, key)), is(CFNumberGetTypeID()));
    EXPECT_EQ(static_cast<CFTypeRef>(CFDictionaryGetBoolean(d, key)), is(CFBooleanGetTypeID()));
    EXPECT_EQ(static_cast<CFTypeRef>(CFDictionaryGetArray(d, key)), is(CFArrayGetTypeID()));
    EXPECT_EQ(static_cast<CFTypeRef>(CFDictionaryGetDictionary(d, key)), is(CFDictionaryGetTypeID()));
  }
  EXPECT_EQ(CFDictionaryGetBoolean(d, CFSTR("on")), kCFBooleanTrue);
  // A value that is no dictionary read as one, and no key.
  const auto notDictionary = reinterpret_cast<CFDictionaryRef>(CFDictionaryGetArray(d, CFSTR("list")));
  // The getter has to check the container's own type before looking anything up, because the cast
  // makes an array pass for a dictionary at compile time only.
  EXPECT_EQ(CFDictionaryGetString(notDictionary, CFSTR("name")), nullptr);
  EXPECT_EQ(CFDictionaryGetString(nullptr, CFSTR("name")), nullptr);
  EXPECT_EQ(CFDictionaryGetString(d, nullptr), nullptr);
}

}  // namespace
}  // namespace plistfile_test
