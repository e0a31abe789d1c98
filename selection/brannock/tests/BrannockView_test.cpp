// The CUPS view as the framework loads it (Brannock.bundle among this
// program's built-in plug-ins), against the scheduler tests/cups-view.sh
// starts on 127.0.0.1:631. BRANNOCK_EXPECT says what runs: "running" with
// the scheduler up, "stopped" after it is gone.
#include <Tolvast/LocalMacSystem.h>

#include <CoreFoundation/CFNotificationCenter.h>

#include <CoreFoundation/CFNumber.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using namespace tolvast;

namespace {

std::string Text(CFTypeRef v) {
  // Null has to be caught first, since CFGetTypeID needs a real object. The type checks after it
  // must come before the casts, which verify nothing themselves.
  if (v == nullptr) return "(absent)";
  if (CFGetTypeID(v) == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? "YES" : "NO";
  if (CFGetTypeID(v) != CFStringGetTypeID()) return "(other)";
  char buffer[1024];
  CFStringGetCString(static_cast<CFStringRef>(v), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// Copies a dictionary into standard strings, so the result stays valid after the dictionary is
// released. A nested dictionary comes out as "(other)", and null gives an empty map.
std::map<std::string, std::string> Entries(CFDictionaryRef d) {
  std::map<std::string, std::string> out;
  if (d == nullptr) return out;
  CFIndex n = CFDictionaryGetCount(d);
  std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i)
    out[Text(keys[static_cast<size_t>(i)])] = Text(values[static_cast<size_t>(i)]);
  return out;
}

// Each field of a queue's entry as expected (a missing field reads "").
void ExpectFields(const std::map<std::string, std::string>& entry,
                  std::initializer_list<std::pair<const char*, const char*>> fields) {
  // Fields that are not listed go unchecked, and an absent field passes where "" is expected.
  for (const auto& [key, value] : fields) {
    const auto found = entry.find(key);
    EXPECT_EQ(found == entry.end() ? std::string() : found->second, value) << key;
  }
}

// With the variable unset this is false for both values, so both tests are skipped; a set value
// can match at most one of them.
bool Expecting(const char* what) {
  const char* e = std::getenv("BRANNOCK_EXPECT");
  return e != nullptr && std::string(e) == what;
}

// The observer pointer is the vector given at registration. Storing the object's text records both
// how often the notification came and for which queue.
void Count(CFNotificationCenterRef, void* observer, CFStringRef, const void* object, CFDictionaryRef) {
  static_cast<std::vector<std::string>*>(observer)->push_back(Text(object));
}

TEST(BrannockView, QueuesOfTheRunningScheduler) {
  if (!Expecting("running")) GTEST_SKIP();
  LocalMacSystem* system = LocalMacSystem::thisSystem();
  ASSERT_NE(system, nullptr) << "Brannock.bundle did not load";
  // Shows that the object comes from the plug-in's class and not from the framework's base class.
  EXPECT_STREQ(objc::class_getName(system->getClass()), "Brannock");
  EXPECT_EQ(system->getPrinterCount(), 4);

  CFArrayRef names = system->getPrinterNames();
  ASSERT_NE(names, nullptr);
  std::vector<std::string> listed;
  for (CFIndex i = 0; i < CFArrayGetCount(names); ++i)
    listed.push_back(Text(CFArrayGetValueAtIndex(names, i)));
  CFRelease(names);
  // Sorted because the order of the view's list is not part of what is tested.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"sockq", "usbq", "usbshort", "vendrixq"}));
  // The printing framework's own list names the same queues.
  names = system->LocalMacSystem::getPrinterNames();
  ASSERT_NE(names, nullptr);
  std::vector<std::string> framework;
  for (CFIndex i = 0; i < CFArrayGetCount(names); ++i)
    framework.push_back(Text(CFArrayGetValueAtIndex(names, i)));
  CFRelease(names);
  // The qualified call above bypasses virtual dispatch and so runs the base class's version on the
  // same object. Its result is compared unsorted, which means it has to arrive in alphabetical
  // order.
  EXPECT_EQ(framework, listed);

  CFDictionaryRef all = system->getPrinterInfoDict();
  std::map<std::string, std::map<std::string, std::string>> queues;
  // Only the keys are of use here, as the values are dictionaries that Entries reduces to
  // "(other)". Each one is fetched again by key and copied while all still holds it; the fetched
  // reference is borrowed and not released.
  for (auto& [queue, unused] : Entries(all)) {
    CFStringRef key = CFStringCreateWithCString(nullptr, queue.c_str(), kCFStringEncodingUTF8);
    queues[queue] = Entries(static_cast<CFDictionaryRef>(CFDictionaryGetValue(all, key)));
    CFRelease(key);
  }
  CFRelease(all);
  // Counted before the lookups below, because operator[] would quietly add an empty entry for a
  // missing queue.
  ASSERT_EQ(queues.size(), 4u);
  ExpectFields(queues["usbq"], {{"address", "ABC123.Some__Model.qvusb"},
                                {"serial", "ABC123"},
                                {"manufacturer", "Maker"},
                                {"protocol", "usb"},
                                {"name", "Desk printer"},
                                {"model_name", "Queue View Disc"},
                                {"is_shared", "NO"},
                                {"pdl", "UNKNOWN"}});
  auto& socket = queues["sockq"];
  EXPECT_EQ(socket["address"], "192.0.2.7");
  // count() is needed to prove absence: operator[] would insert the key and read as "", the same
  // as an empty serial.
  EXPECT_EQ(socket.count("serial"), 0u);
  EXPECT_EQ(queues["usbshort"]["serial"], "");
  // The helper's file: queue, rebuilt from its PPD's address list.
  ExpectFields(queues["vendrixq"], {{"uri", "vendrix://"},
                                    {"protocol", "vendrix"},
                                    {"manufacturer", "qv"},
                                    {"serial", "VX42"},
                                    {"model_name", "Vendrix Disc 7"},
                                    {"params", "3:2.5a.c.7d.b1.4"},
                                    {"QID", "vendrixq"}});

  // A monitor of a queue announces its state once.
  std::vector<std::string> seen;
  // The address of seen serves both as the callback's context and as the key for removing the
  // observer. The null object accepts the notification for any queue, so a wrong name would show
  // up in the vector.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &seen, Count, CFSTR("GLWQueueStateChanged"),
                                  nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
  const void* keys[] = {CFSTR("name")};
  const void* values[] = {CFSTR("Desk printer")};
  CFDictionaryRef info =
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  PrintQueueMonitor monitor(info);
  CFRelease(info);
  // Three checks against one expected entry: the first announces the state, and the later ones,
  // finding it unchanged, must post nothing.
  for (int i = 0; i < 3; ++i)
    monitor.checkQueueState();
  // Has to happen before seen goes out of scope, or a later notification would write through a
  // dangling pointer.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"Desk printer"}));
}

TEST(BrannockView, EveryAnswerIsEmptyWithTheSchedulerStopped) {
  if (!Expecting("stopped")) GTEST_SKIP();
  LocalMacSystem* system = LocalMacSystem::thisSystem();
  ASSERT_NE(system, nullptr);
  // With no scheduler the view still answers real, empty collections that can be counted and must
  // be released. The base class's list, checked last, is null instead, so code calling that
  // version needs a null check first.
  CFArrayRef names = system->getPrinterNames();
  EXPECT_EQ(CFArrayGetCount(names), 0);
  CFRelease(names);
  CFDictionaryRef all = system->getPrinterInfoDict();
  EXPECT_EQ(CFDictionaryGetCount(all), 0);
  CFRelease(all);
  EXPECT_EQ(system->getPrinterCount(), 0);
  // The printing framework has no list to give.
  EXPECT_EQ(system->LocalMacSystem::getPrinterNames(), nullptr);
}

}  // namespace
