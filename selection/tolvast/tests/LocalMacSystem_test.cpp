/*
 * Checks the printing classes against a preferences file: the queues read from it, how a change of
 * the file is noticed, the model name found in PPD text, and the notification a queue monitor
 * sends. The preferences path is set on the class, not on an object, so it carries over from test
 * to test, and each test that depends on it sets it first. Dictionaries are turned into sorted
 * text, so a whole result compares in one step.
 */
#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <gtest/gtest.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

using namespace tolvast;

namespace {

// Null and values that aren't strings get a marker text, so a wrong entry shows up in a failed
// comparison instead of crashing the test.
std::string Text(CFTypeRef s) {
  if (s == nullptr) return "(absent)";
  if (CFGetTypeID(s) != CFStringGetTypeID()) return "(not text)";
  char buffer[512];
  CFStringGetCString(static_cast<CFStringRef>(s), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// "key=value;..." in key order, for one information dictionary.
std::string Describe(CFDictionaryRef info) {
  // CFDictionary promises no order of its keys; the map sorts them, so the text is the same on
  // each run.
  std::map<std::string, std::string> entries;
  CFIndex n = CFDictionaryGetCount(info);
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  // Fills both arrays in step: values[i] belongs to keys[i].
  CFDictionaryGetKeysAndValues(info, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i)
    entries[Text(keys[i])] = Text(values[i]);
  std::string out;
  for (auto& [k, v] : entries)
    out += k + "=" + v + ";";
  return out;
}

TEST(MarvishLocalMacSystem, QueuesOfTheOlderPrintingSystemsFile) {
  MarvishLocalMacSystem::SetPreferencesPath(testsupport::SourcePath("selection/tolvast/tests/printing.plist").c_str());
  MarvishLocalMacSystem view;
  EXPECT_TRUE(MarvishLocalMacSystem::isCurrentSystem());
  // Six queues are counted but five are described below: the "file" queue is in the count and not
  // in the dictionary.
  EXPECT_EQ(view.getPrinterCount(), 6);
  CFDictionaryRef all = view.getPrinterInfoDict();
  // Stops here on null, since CFDictionaryGetCount can't take it.
  ASSERT_NE(all, nullptr);
  std::map<std::string, std::string> rows;
  CFIndex n = CFDictionaryGetCount(all);
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(all, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i)
    rows[Text(keys[i])] = Describe(static_cast<CFDictionaryRef>(values[i]));
  // The caller owns the dictionary. `rows` holds copies of the texts, so it can go before the
  // comparison.
  CFRelease(all);
  std::map<std::string, std::string> expected = {
      // Mac OS Roman address text read as such; the type is compared
      // without regard to case.
      {"Desk_USB",
       "manufacturer=Maker;model_name=Disc Caf\u00e9 1;name=Desk Caf\u00e9;params=p;protocol=USB;serial=SN9;"},
      // A "pap" printer URI's host is the address.
      {"Floor_PAP", "address=Zone;name=Floor;protocol=AppleTalk;"},
      {"Lab_Socket", "address=10.1.2.4;model_name=Net 2;name=Lab;protocol=socket;"},
      // No address data, or data that does not parse: an empty dictionary.
      {"NoAddress", ""},
      {"Broken", ""},
      // "File_Queue" (type "file") is left out.
  };
  EXPECT_EQ(rows, expected);
}

TEST(MarvishLocalMacSystem, ListChangesFollowTheFilesDate) {
  testsupport::TempFolder folder;
  std::string path = folder.Path() + "/printing.plist";
  MarvishLocalMacSystem::SetPreferencesPath(path.c_str());
  MarvishLocalMacSystem view;
  EXPECT_FALSE(view.queueListChanged());  // no file
  EXPECT_EQ(view.getPrinterCount(), 0);
  std::ofstream(path) << "<plist version=\"1.0\"><dict/></plist>";
  // The file's appearance counts as a change. Asking also notes the new date, so the same question
  // right after answers false.
  EXPECT_TRUE(view.queueListChanged());
  EXPECT_FALSE(view.queueListChanged());
  // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
  // time, filled in next.
  struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
  clock_gettime(CLOCK_REALTIME, &later[1]);
  // The file was written a moment ago; ten seconds ahead gives a clearly different date even where
  // the file system keeps coarse times.
  later[1].tv_sec += 10;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_TRUE(view.queueListChanged());
}

TEST(MarvishLocalMacSystem, ModelNameLines) {
  // The name counts only inside quotes. The line may end in LF, CRLF or with the text itself;
  // whatever doesn't fit gives "UNKNOWN".
  struct Row {
    const char* ppd;
    const char* model;
  } rows[] = {
      {"*PPD-Adobe: \"4.3\"\n*ModelName: \"Disc 1\"\n*End\n", "Disc 1"},
      {"*ModelName: \"CRLF\"\r\n", "CRLF"},
      {"*ModelName: \"last line\"", "last line"},
      {"*ModelName", "UNKNOWN"},  // shorter than the line form
      {"*ModelName: x\n", "UNKNOWN"},
      {"*ModelName: \"", "UNKNOWN"},
      {"*NickName: \"Disc 1\"\n", "UNKNOWN"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MarvishLocalMacSystem::ModelNameOfPPDText(row.ppd), row.model) << row.ppd;
}

TEST(LocalMacSystem, DefaultNameAndListCounter) {
  LocalMacSystem base;
  // A mutable string, lengthened after it was handed over: the name must still read "Office", so
  // the setter has to copy and not just retain.
  CFMutableStringRef name = CFStringCreateMutable(nullptr, 0);
  CFStringAppend(name, CFSTR("Office"));
  base.setDefaultPrinterName(name);
  CFStringAppend(name, CFSTR(" 2"));
  EXPECT_EQ(Text(base.getDefaultPrinterName()), "Office");
  CFRelease(name);
  EXPECT_EQ(base.getStateOfPrinterQueue(CFSTR("x")), 1);
  // The base class answers an empty dictionary rather than null, and the caller releases it.
  CFDictionaryRef none = base.getPrinterInfoDict();
  EXPECT_EQ(CFDictionaryGetCount(none), 0);
  CFRelease(none);
}

// The observer pointer is the test's vector; the notification's object is the queue name, which is
// what gets recorded.
void Count(CFNotificationCenterRef, void* observer, CFStringRef, const void* object, CFDictionaryRef) {
  auto* seen = static_cast<std::vector<std::string>*>(observer);
  seen->push_back(Text(object));
}

// Every print-system class answers state 1: a monitor announces once.
TEST(PrintQueueMonitor, AnnouncesTheFirstStateOnce) {
  std::vector<std::string> seen;
  // A null object accepts the notification from any queue. The local center calls observers within
  // the post itself, so no run loop is needed.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &seen, Count, CFSTR("GLWQueueStateChanged"),
                                  nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
  const void* keys[] = {CFSTR("name"), CFSTR("address")};
  const void* values[] = {CFSTR("Office"), CFSTR("10.0.0.7")};
  CFDictionaryRef info =
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  PrintQueueMonitor monitor(info);
  // The monitor is used after this release, so it must hold on to what it needs from the
  // dictionary.
  CFRelease(info);
  // Without a print system (no /etc/cups plug-in here, no older file) the
  // state is 0 and nothing is announced; with the older file it is 1.
  MarvishLocalMacSystem::SetPreferencesPath(testsupport::SourcePath("selection/tolvast/tests/printing.plist").c_str());
  struct stat st {};
  if (stat("/etc/cups", &st) == 0) GTEST_SKIP() << "/etc/cups exists: the CUPS plug-in is looked for";
  ASSERT_NE(LocalMacSystem::thisSystem(), nullptr);
  // The first check finds a state not yet announced; the other two find the same 1 and must stay
  // silent, leaving a single "Office".
  for (int i = 0; i < 3; ++i)
    monitor.checkQueueState();
  // Removes by observer pointer, so no later notification writes to `seen` once it is gone.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"Office"}));
  EXPECT_EQ(monitor.getQueueState(), 1);
  CFStringRef uri = monitor.getURI();
  // With only a name and an address given, the name stands where a scheme would, followed by the
  // address.
  EXPECT_EQ(Text(uri), "Office://10.0.0.7/");
  CFRelease(uri);
}

}  // namespace
