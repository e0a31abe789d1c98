// The plug-in manager over bundles built for the tests (tests/plugins):
//   A_USBOther  USB            IDMOther -> ATestOther
//   B_USB       [Dot4, USB]    IDMDevice -> ATestUSBDevice
//   C_USB       USB            IDMDevice -> ATestUSBDevice2
//   D_NetNoCode Net            IDMDevice -> ATestNetDevice0, no code
//   E_BadPlist  a malformed Info.plist
//   F_Net       Net            IDMDevice -> ATestNetDevice
// This program links the framework as a plug-in's host does and finds every
// class by name only.
#include <Core/DMPlugInManager.h>
#include <Core/DMThreads.h>

#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include "CFText.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace plugins_test {
namespace {

std::string PlugInsFolder() { return testsupport::BuildPath(TEST_PLUGINS); }

using dmtest::Str;

// {key: value}; value may be a CF object.
CFDictionaryRef Dict(std::initializer_list<std::pair<CFStringRef, CFTypeRef>> entries) {
  // The CF type callbacks retain each key and value, so the caller still releases the objects it
  // passed in, and it owns the returned dictionary as well.
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // Setting replaces, so of two entries with the same key the later one stays.
  for (auto& [k, v] : entries)
    CFDictionarySetValue(d, k, v);
  return d;
}
CFArrayRef Array(std::initializer_list<CFTypeRef> values) {
  // CFArrayCreate wants a C array of untyped pointers, so the values go into a vector first. The
  // new array retains them, and the caller owns the result.
  std::vector<const void*> v(values.begin(), values.end());
  return CFArrayCreate(nullptr, v.data(), static_cast<CFIndex>(v.size()), &kCFTypeArrayCallBacks);
}

// Gives a missing class a printable name, so that table rows can expect "none" and EXPECT_STREQ
// needs no null case.
const char* ClassName(objc::Class cls) { return cls ? objc::class_getName(cls) : "none"; }

TEST(PlugInManager, TheHostFindsTheFrameworksClassesByName) {
  DMCoreInit();
  for (const char* name : {"ADMLogger", "ADMLoggerImp", "ADMObjectCache", "ADMPOSIXMutex", "ADMWorkerThread",
                           "ADMDiscoveryThread", "ADMInvalidateHelper", "ADMPlugInManager"}) {
    EXPECT_NE(objc::objc_getClass(name), nullptr) << name;
  }
  EXPECT_NE(objc::objc_getProtocol("IDMLock"), nullptr);
  CFStringRef folder = ADMPlugInManager::copyPlugInFolder();
  ASSERT_NE(folder, nullptr);
  // Only the end of the path is compared, because the part before the framework depends on where
  // the tree was built.
  EXPECT_TRUE(CFStringHasSuffix(folder, CFSTR("/Core.framework/Contents/Resources/PlugIns")));
  CFRelease(folder);
}

// In a child process: the shared manager must not exist yet.
TEST(PlugInManager, ANewManagerIsTheSharedOneWhileItLives) {
  // The child inherits the parent's memory, so it starts without a shared manager only as long as
  // no earlier test in this process has made one. The tests that call sharedManager() in the
  // parent therefore have to stay below this one.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int failures = 0;
    // A gtest failure recorded in the child would not reach the parent's results, so failed checks
    // are counted and handed over as the exit status.
    auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
    ADMPlugInManager* first = ADMPlugInManager::newManager();
    ADMPlugInManager* second = ADMPlugInManager::newManager();
    // Both calls return one object and each adds a reference for its caller, hence 2.
    check(first == second && first->retainCount() == 2);
    // sharedManager() lends its pointer: the count stays at 2 and the result is not released here.
    check(ADMPlugInManager::sharedManager() == first && first->retainCount() == 2);
    second->release();
    first->release();  // destroyed: no longer the shared one
    // The count went from 2 to 0, so this call has to make a manager anew. The one reference
    // belongs to the shared slot; newManager() raises it to 2 and the release brings it back to 1.
    ADMPlugInManager* shared = ADMPlugInManager::sharedManager();
    check(shared != nullptr && shared->retainCount() == 1);
    ADMPlugInManager* third = ADMPlugInManager::newManager();
    check(third == shared && shared->retainCount() == 2);
    third->release();
    check(ADMPlugInManager::sharedManager() == shared && shared->retainCount() == 1);
    // Leaves without running the exit handlers and test teardown inherited from the parent. With
    // five checks the count fits easily into the eight bits of an exit status.
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit status, so a crash is ruled out before WEXITSTATUS is
  // read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks in the child";
}

TEST(PlugInManager, ContainsObjectsFromDictionary) {
  CFArrayRef two = Array({CFSTR("a"), CFSTR("b")});
  CFArrayRef oneAndThird = Array({CFSTR("a"), CFSTR("c")});
  CFArrayRef both = Array({CFSTR("b"), CFSTR("a")});
  CFDictionaryRef inner = Dict({{CFSTR("k"), CFSTR("v")}, {CFSTR("x"), CFSTR("y")}});
  CFDictionaryRef receiver = Dict({{CFSTR("list"), two}, {CFSTR("text"), CFSTR("t")}, {CFSTR("dict"), inner}});
  CFDictionaryRef innerPart = Dict({{CFSTR("x"), CFSTR("y")}});
  CFDictionaryRef innerOther = Dict({{CFSTR("x"), CFSTR("z")}});
  // Each row owns the dictionary built in its initialiser; the loop below releases it after the
  // check.
  struct Row {
    const char* name;
    CFDictionaryRef other;
    bool contained;
  } rows[] = {
      {"no entries", Dict({}), true},
      {"one text of the list", Dict({{CFSTR("list"), CFSTR("a")}}), true},
      {"a text not in the list", Dict({{CFSTR("list"), CFSTR("c")}}), false},
      {"a list of texts of the list", Dict({{CFSTR("list"), both}}), true},
      {"a list with one of them and a third", Dict({{CFSTR("list"), oneAndThird}}), false},
      {"an equal text", Dict({{CFSTR("text"), CFSTR("t")}}), true},
      {"another text", Dict({{CFSTR("text"), CFSTR("u")}}), false},
      {"a missing key", Dict({{CFSTR("none"), CFSTR("t")}}), false},
      {"part of the dictionary", Dict({{CFSTR("dict"), innerPart}}), true},
      {"another dictionary", Dict({{CFSTR("dict"), innerOther}}), false},
      {"a text: the same key one level down", Dict({{CFSTR("dict"), CFSTR("v")}}), false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DMDictionaryExtension::containsObjectsFromDictionary(receiver, r.other), r.contained) << r.name;
    CFRelease(r.other);
  }
  CFDictionaryRef keyDown = Dict({{CFSTR("dict"), CFSTR("v")}});
  // The receiver is {dict: {dict: "v"}} and the query {dict: "v"}. The text meets a dictionary, is
  // looked up there under "dict" again and found. The last row above fails because its inner
  // dictionary holds "v" under "k" and has no key "dict".
  CFDictionaryRef nested = Dict({{CFSTR("dict"), keyDown}});
  EXPECT_TRUE(DMDictionaryExtension::containsObjectsFromDictionary(nested, keyDown))
      << "a text matches the same key one level down";
  // The casts give the arrays and dictionaries one element type for the list. The order of release
  // does not matter, since containers hold their own references.
  for (CFTypeRef o : {CFTypeRef(two), CFTypeRef(oneAndThird), CFTypeRef(both), CFTypeRef(inner), CFTypeRef(receiver),
                      CFTypeRef(innerPart), CFTypeRef(innerOther), CFTypeRef(nested), CFTypeRef(keyDown)}) {
    CFRelease(o);
  }
}

TEST(PlugInManager, LoadingTakesTheFirstMatchingBundleInNameOrder) {
  ADMPlugInManager* m = ADMPlugInManager::sharedManager();
  CFStringRef folder = Str(PlugInsFolder());
  CFDictionaryRef usb = Dict({{kDMServiceConnectionType, CFSTR("USB")}});
  CFDictionaryRef zip = Dict({{kDMServiceConnectionType, CFSTR("Zip")}});
  CFStringRef missing = Str(PlugInsFolder() + "/missing");
  // A precondition: loaded classes stay registered, so no earlier test in this process may have
  // loaded A_USBOther.
  EXPECT_EQ(objc::objc_getClass("ATestOther"), nullptr);
  // A, B and C all have the type USB. One match is enough for true, and the search ends there, as
  // the absent class of C shows.
  EXPECT_TRUE(m->loadPlugInFromBaseDir(folder, usb));
  EXPECT_NE(objc::objc_getClass("ATestOther"), nullptr) << "A_USBOther is first";
  EXPECT_EQ(objc::objc_getClass("ATestUSBDevice2"), nullptr) << "C_USB is not loaded";
  EXPECT_FALSE(m->loadPlugInFromBaseDir(folder, zip));
  // A folder that does not exist gives the same plain false as one without a match.
  EXPECT_FALSE(m->loadPlugInFromBaseDir(missing, usb));
  CFRelease(usb);
  CFRelease(zip);
  CFRelease(missing);
  CFRelease(folder);
}

TEST(PlugInManager, ImplementorsByProtocolAndMatchingDictionary) {
  ADMPlugInManager* m = ADMPlugInManager::sharedManager();
  const objc::Protocol* device = objc::objc_registerProtocol("IDMDevice", {});
  const objc::Protocol* other = objc::objc_registerProtocol("IDMOther", {});
  CFStringRef folder = Str(PlugInsFolder());
  struct Row {
    const objc::Protocol* protocol;
    CFTypeRef type;  // null: an empty matching dictionary
    const char* implementor;
    const char* bundle;
  } rows[] = {
      {device, CFSTR("USB"), "ATestUSBDevice", "B_USB.plugin"},   // A names only another protocol; B before C
      {device, CFSTR("Dot4"), "ATestUSBDevice", "B_USB.plugin"},  // a list holding the type
      {other, CFSTR("USB"), "ATestOther", "A_USBOther.plugin"},
      {device, CFSTR("Net"), "ATestNetDevice", "F_Net.plugin"},  // D's code does not load, E is malformed
      {device, CFSTR("Zip"), "none", nullptr},
      {device, nullptr, "ATestUSBDevice", "B_USB.plugin"},  // the empty dictionary matches all
  };
  for (const Row& r : rows) {
    CFDictionaryRef matching = r.type ? Dict({{kDMServiceConnectionType, r.type}}) : Dict({});
    // Reset for each row, so that a bundle found for the row before cannot satisfy the check.
    CFBundleRef bundle = nullptr;
    EXPECT_STREQ(ClassName(m->implementorForProtocolInFolder(r.protocol, matching, folder, &bundle)), r.implementor);
    if (r.bundle) {
      ASSERT_NE(bundle, nullptr);
      // The bundle is told by its folder name alone, as the path above it varies with the build.
      // All three strings and URLs made here are owned and released.
      CFURLRef url = CFBundleCopyBundleURL(bundle);
      CFStringRef last = CFURLCopyLastPathComponent(url);
      CFStringRef expected = Str(r.bundle);
      EXPECT_EQ(CFStringCompare(last, expected, 0), kCFCompareEqualTo) << r.bundle;
      CFRelease(expected);
      CFRelease(last);
      CFRelease(url);
    }
    CFRelease(matching);
  }
  CFRelease(folder);
}

TEST(PlugInManager, AMissIsLookedForAgainAndAFindIsKept) {
  ADMPlugInManager* m = ADMPlugInManager::sharedManager();
  const objc::Protocol* device = objc::objc_registerProtocol("IDMDevice", {});
  testsupport::TempFolder temp;
  CFStringRef folder = Str(temp.Path());
  CFDictionaryRef net = Dict({{kDMServiceConnectionType, CFSTR("Net")}});
  // The folder is still empty. ATestNetDevice may already be registered through the test before,
  // so null also shows that the answer depends on the folder asked about and not just on the
  // loaded classes.
  EXPECT_EQ(m->implementorForProtocolInFolder(device, net, folder), nullptr);
  const std::string link = temp / "Net.plugin";
  // A link is enough to make the plug-in appear in the folder. Had the miss above been remembered,
  // the next lookup would still give "none".
  ASSERT_EQ(symlink((PlugInsFolder() + "/F_Net.plugin").c_str(), link.c_str()), 0);
  EXPECT_STREQ(ClassName(m->implementorForProtocolInFolder(device, net, folder)), "ATestNetDevice");
  unlink(link.c_str());
  // With the link gone the folder is empty again, so the class can only come from the remembered
  // find.
  EXPECT_STREQ(ClassName(m->implementorForProtocolInFolder(device, net, folder)), "ATestNetDevice")
      << "kept for the process";
  CFRelease(net);
  CFRelease(folder);
}

}  // namespace
}  // namespace plugins_test
