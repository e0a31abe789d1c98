// Exact retain counts through creation, copying, adding and removing.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CFContainerTestSupport.h"

using cftest::Num;
using cftest::Owned;

namespace {

// Short names for the standard callbacks, which retain keys and values. Cases that want no
// retaining pass null callbacks instead.
const CFDictionaryKeyCallBacks* kKeys = &kCFTypeDictionaryKeyCallBacks;
const CFDictionaryValueCallBacks* kValues = &kCFTypeDictionaryValueCallBacks;

// Each case works on a fresh value (count 1) and answers the counts it saw,
// in order; the value must be back at 1 when the case's objects are gone.
struct Case {
  const char* name;
  // The value is borrowed: a case may add references through its containers but must release what
  // it creates. Results other than counts, such as whether two pointers are the same, are recorded
  // as 1 or 0 in the same list.
  std::function<std::vector<CFIndex>(CFTypeRef value)> run;
  std::vector<CFIndex> expected;
};

// The cases use raw references and explicit releases instead of owning wrappers, because the
// moment of each release is what they measure. A count includes the one reference held by the
// caller.
std::vector<Case> Cases() {
  return {
      {"array create retains once, release of the array releases",
       [](CFTypeRef v) {
         const void* values[] = {v};
         CFArrayRef a = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
         // The caller's reference and the array's make 2.
         CFIndex inside = CFGetRetainCount(v);
         CFRelease(a);
         return std::vector<CFIndex>{inside, CFGetRetainCount(v)};
       },
       {2, 1}},
      {"value added twice is retained twice, removal releases one",
       [](CFTypeRef v) {
         CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
         CFArrayAppendValue(a, v);
         CFArrayAppendValue(a, v);
         // The array retains per slot, not per distinct object: 1 + 2 = 3. Removing index 0 gives
         // back one of them.
         CFIndex twice = CFGetRetainCount(v);
         CFArrayRemoveValueAtIndex(a, 0);
         CFIndex once = CFGetRetainCount(v);
         CFRelease(a);
         return std::vector<CFIndex>{twice, once};
       },
       {3, 2}},
      {"copy of an immutable array is the same array",
       [](CFTypeRef v) {
         const void* values[] = {v};
         CFArrayRef a = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
         CFArrayRef copy = CFArrayCreateCopy(nullptr, a);
         // Copying an immutable array just retains it. The array's own count goes to 2, while the
         // value stays at 2 instead of rising to 3.
         std::vector<CFIndex> seen{copy == a ? 1 : 0, CFGetRetainCount(a), CFGetRetainCount(v)};
         CFRelease(copy);
         CFRelease(a);
         return seen;
       },
       {1, 2, 2}},
      {"copy of a mutable array retains the values again",
       [](CFTypeRef v) {
         CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
         CFArrayAppendValue(a, v);
         CFArrayRef copy = CFArrayCreateCopy(nullptr, a);
         CFMutableArrayRef mutableCopy = CFArrayCreateMutableCopy(nullptr, 0, copy);
         // The first copy is a new object, so the source keeps count 1. The value is now held by
         // the caller, the source, the copy and the mutable copy, which makes 4; releasing two of
         // them leaves 2.
         std::vector<CFIndex> seen{CFGetRetainCount(a), CFGetRetainCount(v)};
         CFRelease(a);
         CFRelease(copy);
         seen.push_back(CFGetRetainCount(v));
         CFRelease(mutableCopy);
         return seen;
       },
       {1, 4, 2}},
      {"array replace and remove-all release the old values",
       [](CFTypeRef v) {
         CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
         CFArrayAppendValue(a, v);
         CFArrayAppendValue(a, v);
         // Replacing slot 0 releases the value that was there, so the count falls from 3 to 2.
         // Clearing the array releases the one in slot 1.
         CFArraySetValueAtIndex(a, 0, kCFBooleanTrue);
         CFIndex afterSet = CFGetRetainCount(v);
         CFArrayRemoveAllValues(a);
         CFIndex afterClear = CFGetRetainCount(v);
         CFRelease(a);
         return std::vector<CFIndex>{afterSet, afterClear};
       },
       {2, 1}},
      {"array with null callbacks does not retain",
       [](CFTypeRef v) {
         // Without callbacks the array stores bare pointers, so a value must outlive it by other
         // means. Here the caller's reference does that.
         CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, nullptr);
         CFArrayAppendValue(a, v);
         CFIndex inside = CFGetRetainCount(v);
         CFRelease(a);
         return std::vector<CFIndex>{inside};
       },
       {1}},
      {"dictionary retains key and value once each",
       [](CFTypeRef v) {
         CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, kKeys, kValues);
         // The same object serves as key and as value, and each role is retained separately: 1 + 1
         // + 1 = 3.
         CFDictionarySetValue(d, v, v);
         CFIndex both = CFGetRetainCount(v);
         CFDictionarySetValue(d, v, kCFBooleanFalse);  // the key stays, the value goes
         CFIndex keyOnly = CFGetRetainCount(v);
         CFDictionaryRemoveValue(d, v);
         CFIndex removed = CFGetRetainCount(v);
         CFRelease(d);
         return std::vector<CFIndex>{both, keyOnly, removed};
       },
       {3, 2, 1}},
      {"setting the same value again keeps one retain",
       [](CFTypeRef v) {
         CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, kKeys, kValues);
         CFDictionarySetValue(d, CFSTR("k"), v);
         // Replacing a value with itself retains and releases in balance. Adding under a key that
         // is already present changes nothing, so the count stays at 2.
         CFDictionarySetValue(d, CFSTR("k"), v);
         CFDictionaryAddValue(d, CFSTR("k"), v);
         CFIndex inside = CFGetRetainCount(v);
         CFRelease(d);
         return std::vector<CFIndex>{inside};
       },
       {2}},
      {"copy of an immutable dictionary is the same dictionary, a mutable copy retains again",
       [](CFTypeRef v) {
         const void* keys[] = {CFSTR("k")};
         const void* values[] = {v};
         CFDictionaryRef d = CFDictionaryCreate(nullptr, keys, values, 1, kKeys, kValues);
         CFDictionaryRef copy = CFDictionaryCreateCopy(nullptr, d);
         CFIndex afterCopy = CFGetRetainCount(v);
         CFMutableDictionaryRef mutableCopy = CFDictionaryCreateMutableCopy(nullptr, 0, d);
         // The immutable copy is the same dictionary and adds nothing to the value's count. The
         // mutable copy is a new one and raises it from 2 to 3.
         std::vector<CFIndex> seen{copy == d ? 1 : 0, afterCopy, CFGetRetainCount(v)};
         CFRelease(copy);
         CFRelease(d);
         CFRelease(mutableCopy);
         return seen;
       },
       {1, 2, 3}},
      {"dictionary remove-all and destruction release everything",
       [](CFTypeRef v) {
         CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, kKeys, kValues);
         CFDictionarySetValue(d, CFSTR("a"), v);
         CFDictionarySetValue(d, CFSTR("b"), v);
         CFIndex inside = CFGetRetainCount(v);
         CFDictionaryRemoveAllValues(d);
         CFIndex cleared = CFGetRetainCount(v);
         // Filled again so that destruction also has something to release, both as key and as
         // value. The result is not recorded here: the caller's final check for count 1 covers it.
         CFDictionarySetValue(d, v, v);
         CFRelease(d);
         return std::vector<CFIndex>{inside, cleared};
       },
       {3, 1}},
      {"set holds an equal value once",
       [](CFTypeRef v) {
         CFMutableSetRef s = CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks);
         CFSetAddValue(s, v);
         // The set already holds an equal value, so the second add retains nothing.
         CFSetAddValue(s, v);
         CFIndex inside = CFGetRetainCount(v);
         CFSetRemoveValue(s, v);
         CFIndex removed = CFGetRetainCount(v);
         // Added once more so that releasing the set has to release a member; the caller's final
         // check sees whether it did.
         CFSetAddValue(s, v);
         CFRelease(s);
         return std::vector<CFIndex>{inside, removed};
       },
       {2, 1}},
      {"error keeps its user info and hands out retained copies",
       [](CFTypeRef v) {
         const void* keys[] = {CFSTR("k")};
         const void* values[] = {v};
         CFDictionaryRef info = CFDictionaryCreate(nullptr, keys, values, 1, kKeys, kValues);
         CFErrorRef e = CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, info);
         // From here the error alone keeps the dictionary alive. The copy taken next adds one
         // reference, giving 2, and the value is still held only by the caller and that
         // dictionary.
         CFRelease(info);
         CFDictionaryRef got = CFErrorCopyUserInfo(e);
         std::vector<CFIndex> seen{CFGetRetainCount(got), CFGetRetainCount(v)};
         CFRelease(got);
         CFRelease(e);
         return seen;
       },
       {2, 2}},
      {"property list deep copy owns its containers",
       [](CFTypeRef v) {
         const void* values[] = {v};
         CFArrayRef a = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
         // Asks for mutable containers, so the array has to be a new object with count 1 and the
         // source keeps its own count of 1. The value is held by the caller and by both arrays.
         CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, a, kCFPropertyListMutableContainers);
         std::vector<CFIndex> seen{CFGetRetainCount(copy), CFGetRetainCount(a), CFGetRetainCount(v)};
         CFRelease(copy);
         CFRelease(a);
         return seen;
       },
       {1, 1, 3}},  // numbers are immutable leaves: shared, not copied
  };
}

// Gives each case a new number, so that a leak in one case cannot disturb the counts of the next.
TEST(CFRetainCounts, ContainersRetainEachValueExactly) {
  for (const Case& c : Cases()) {
    // Retained past the temporary owner: count 1 once the owner is gone.
    auto value = static_cast<CFNumberRef>(CFRetain(Num(kCFNumberIntType, 1234567).get()));
    // The counts in the table assume that nobody else holds the number. A shared instance would
    // shift them all, so the test stops here in that case.
    ASSERT_EQ(CFGetRetainCount(value), 1);
    std::vector<CFIndex> seen = c.run(value);
    EXPECT_EQ(seen, c.expected) << c.name;
    // Catches leaks and excess releases that happen after a case has taken its last count.
    EXPECT_EQ(CFGetRetainCount(value), 1) << c.name;
    CFRelease(value);
  }
}

// Checks a parsed tree level by level under the three mutability options. The root belongs to the
// wrapper and each child to its container alone, so releasing the root frees the whole tree.
TEST(CFRetainCounts, ReadPropertyListObjectsHaveOneOwner) {
  static const char kXML[] =
      "<plist version=\"1.0\"><dict><key>a</key><array><string>s</string><integer>1</integer></array></dict></plist>";
  // Leaves out the terminating NUL, which sizeof counts but which is not part of the XML text.
  Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(kXML), sizeof kXML - 1));
  for (CFOptionFlags options :
       {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    Owned<CFDictionaryRef> d(
        static_cast<CFDictionaryRef>(CFPropertyListCreateWithData(nullptr, data, options, nullptr, nullptr)));
    ASSERT_NE(d.get(), nullptr);
    EXPECT_EQ(CFGetRetainCount(d), 1);
    auto a = static_cast<CFArrayRef>(CFDictionaryGetValue(d, CFSTR("a")));
    EXPECT_EQ(CFGetRetainCount(a), 1) << options;
    EXPECT_EQ(CFGetRetainCount(CFArrayGetValueAtIndex(a, 0)), 1) << options;
    // Small integers are included too: the parsed 1 must not carry references from elsewhere.
    EXPECT_EQ(CFGetRetainCount(CFArrayGetValueAtIndex(a, 1)), 1) << options;
  }
}

}  // namespace
