/*
 * Checks how a defaults object lays stored values over registered ones, writes the stored ones to
 * a property list file and tells observers of a change. One test takes a single key through the
 * whole path: registered value, stored value, file on disk, removal, and the registered value
 * again. The configuration folder is set in the environment before the defaults are made, so that
 * the file lands in the test's own folder.
 */
#include "AppKit/NSUserDefaults.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

void CountChange(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef) {
  ++*static_cast<int*>(observer);
}

// A missing value compares as unequal and never reaches CFEqual, which takes no null. Callers pass
// an owner made in the same expression, which keeps the value alive until the comparison is done.
bool Equal(CFPropertyListRef a, const char* text) {
  TRVCFOwner<CFStringRef> b(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
  return a && CFEqual(a, b);
}

TEST(UserDefaultsTest, RegisteredValuesStoredValuesTheFileAndTheChangeNotice) {
  char folder[] = "/tmp/trv-defaults-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_CONFIG_HOME", folder, 1);
  appkit::NSUserDefaults defaults(CFSTR("com.example.appkit-defaults"));
  const void* keys[] = {CFSTR("SNMPCommunity"), CFSTR("Shown")};
  const void* values[] = {CFSTR("public"), CFSTR("grid-view")};
  TRVCFOwner<CFDictionaryRef> registered(
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  defaults.registerDefaults(registered);
  int changes = 0;
  // Added after registerDefaults, so the count covers the two setObject calls alone, and bound to
  // &defaults, so changes of another defaults object would not count.
  CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &changes, CountChange,
                                  CFSTR("NSUserDefaultsDidChangeNotification"), &defaults,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);

  EXPECT_TRUE(Equal(TRVCFOwner<CFPropertyListRef>(defaults.copyObjectForKey(CFSTR("SNMPCommunity"))), "public"));
  EXPECT_EQ(TRVCFOwner<CFPropertyListRef>(defaults.copyObjectForKey(CFSTR("Missing"))).get(), nullptr);
  defaults.setObject(CFSTR("private"), CFSTR("SNMPCommunity"));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(Equal(TRVCFOwner<CFPropertyListRef>(defaults.copyObjectForKey(CFSTR("SNMPCommunity"))), "private"));
  EXPECT_TRUE(defaults.synchronize());
  std::ifstream file(std::string(folder) + "/com.example.appkit-defaults.plist");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("private"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("grid-view"), std::string::npos) << "registered values are not stored";
  // Removing the stored value shows the registered one again.
  defaults.setObject(nullptr, CFSTR("SNMPCommunity"));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(Equal(TRVCFOwner<CFPropertyListRef>(defaults.copyObjectForKey(CFSTR("SNMPCommunity"))), "public"));

  // The observer is the address of a local, so it is removed before that local goes out of scope.
  CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &changes);
  std::filesystem::remove_all(folder);
}

}  // namespace
