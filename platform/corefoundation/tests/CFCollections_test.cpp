/*
 * Checks arrays, dictionaries and sets through their C functions: order, equality, ownership and
 * what happens on misuse. Containers are built with the standard object callbacks, with none, or
 * with the callbacks defined here, and their contents are mostly compared as description text. The
 * counting callbacks all write to one global record, so a test that uses them clears it first and
 * lets its containers die in an inner block before reading the final release count. Objects made
 * inline as arguments live only to the end of the statement; after that the container's own retain
 * keeps them.
 */
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFSet.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "CFContainerTestSupport.h"

using cftest::Describe;
using cftest::Num;
using cftest::Owned;
using cftest::Str;
using cftest::Text;

namespace {

// ---- callbacks a caller may pass ------------------------------------------

// Case-insensitive string keys.
Boolean CaseInsensitiveEqual(const void* a, const void* b) {
  return CFStringCompare(static_cast<CFStringRef>(a), static_cast<CFStringRef>(b), kCFCompareCaseInsensitive) ==
         kCFCompareEqualTo;
}
// Must agree with CaseInsensitiveEqual: keys equal but for case need the same hash, or a lookup
// would search in the wrong place. Each byte is lowered before it is mixed in, so "PageSize" and
// "pagesize" hash alike; "AB" gives 97 * 31 + 98 = 3105.
CFHashCode CaseInsensitiveHash(const void* v) {
  std::string text = Text(v);
  CFHashCode h = 0;
  for (char c : text)
    h = h * 31 + static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
  return h;
}
const void* PlainRetain(CFAllocatorRef, const void* v) { return CFRetain(v); }
void PlainRelease(CFAllocatorRef, const void* v) { CFRelease(v); }

// The leading 0 is the structure version. Equality and hash are replaced as a pair, while retain,
// release and description act as for ordinary objects.
const CFDictionaryKeyCallBacks kCaseInsensitiveKeys = {
    0, PlainRetain, PlainRelease, CFCopyDescription, CaseInsensitiveEqual, CaseInsensitiveHash};

// Records every call so a test can see which fields were honoured.
struct Calls {
  int retains = 0, releases = 0, equals = 0, hashes = 0, describes = 0;
};
// Shared by the counting tests and never cleared by the callbacks, so the numbers add up over a
// whole test.
Calls gCalls;
// The values are integers in pointer form, so nothing here may treat them as objects. The result
// matters: it is what the container stores.
const void* CountingRetain(CFAllocatorRef, const void* v) {
  ++gCalls.retains;
  return v;
}
void CountingRelease(CFAllocatorRef, const void*) { ++gCalls.releases; }
Boolean CountingEqual(const void* a, const void* b) {
  ++gCalls.equals;
  return reinterpret_cast<intptr_t>(a) % 100 == reinterpret_cast<intptr_t>(b) % 100;  // equal modulo 100
}
// Uses the same remainder as CountingEqual, so 1 and 101, which compare equal, both hash to 1.
CFHashCode CountingHash(const void* v) {
  ++gCalls.hashes;
  return static_cast<CFHashCode>(reinterpret_cast<intptr_t>(v) % 100);
}
// Returns a new string that its receiver must release; 5 becomes "#5".
CFStringRef CountingDescribe(const void* v) {
  ++gCalls.describes;
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("#%ld"), static_cast<long>(reinterpret_cast<intptr_t>(v)));
}

// Carries an integer in a pointer that must never be dereferenced. It suits containers with null
// or counting callbacks; the standard ones would take it for an object.
const void* Int(intptr_t v) { return reinterpret_cast<const void*>(v); }

std::vector<std::string> Keys(CFDictionaryRef d) {
  // Sized from the count because the call below is given no length and writes one pointer per
  // entry. The pointers are borrowed from the dictionary, and the null argument skips the values.
  std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(d)));
  CFDictionaryGetKeysAndValues(d, keys.data(), nullptr);
  std::vector<std::string> out;
  for (const void* k : keys)
    out.push_back(Text(k));
  return out;
}

// ---- arrays ---------------------------------------------------------------

TEST(CFArray, EditsKeepOrderAndSearchUsesEquality) {
  // A capacity of 0 sets no limit on growth.
  Owned<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  Owned<CFStringRef> x = Str("x"), y = Str("y"), z = Str("z");
  CFArrayAppendValue(a, x);
  CFArrayAppendValue(a, z);
  // x, z becomes x, y, z; the next append puts the same x object in twice.
  CFArrayInsertValueAtIndex(a, 1, y);
  CFArrayAppendValue(a, x);
  ASSERT_EQ(CFArrayGetCount(a), 4);
  EXPECT_EQ(Describe(a), "(\n    x,\n    y,\n    z,\n    x\n)");

  Owned<CFStringRef> otherX = Str("x");  // equal, not identical
  const CFRange all = CFRangeMake(0, CFArrayGetCount(a));
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(a, all, otherX), 0);
  EXPECT_EQ(CFArrayGetLastIndexOfValue(a, all, otherX), 3);
  EXPECT_EQ(CFArrayGetCountOfValue(a, all, otherX), 2);
  // The range is a start and a length: (1, 2) covers indexes 1 and 2, which hold y and z. The x at
  // 0 and the one at 3 lie outside it.
  EXPECT_TRUE(CFArrayContainsValue(a, CFRangeMake(1, 2), y));
  EXPECT_FALSE(CFArrayContainsValue(a, CFRangeMake(1, 2), x));

  // From x, y, z, x the swap gives z, y, x, x, the removal z, y, x, and the set z, x, x.
  CFArrayExchangeValuesAtIndices(a, 0, 2);
  CFArrayRemoveValueAtIndex(a, 3);
  CFArraySetValueAtIndex(a, 1, x);
  const void* values[3] = {};
  CFArrayGetValues(a, CFRangeMake(0, 3), values);
  // Compares pointers, not text, to show that the array holds the very objects it was given.
  EXPECT_EQ(values[0], z.get());
  EXPECT_EQ(values[1], x.get());
  EXPECT_EQ(values[2], x.get());

  const void* replacement[] = {y.get(), y.get()};
  // One value is replaced by two, so the tail moves up: z, x, x becomes z, y, y, x.
  CFArrayReplaceValues(a, CFRangeMake(1, 1), replacement, 2);
  EXPECT_EQ(Describe(a), "(\n    z,\n    y,\n    y,\n    x\n)");
  // The source is also the array being grown, so its values must be read correctly even if the
  // storage moves. Four values plus the first two make six.
  CFArrayAppendArray(a, a, CFRangeMake(0, 2));  // appending from itself
  EXPECT_EQ(CFArrayGetCount(a), 6);
  CFArrayRemoveAllValues(a);
  EXPECT_EQ(CFArrayGetCount(a), 0);
  EXPECT_EQ(Describe(a), "()");
  // Indexes outside the array are ignored.
  EXPECT_EQ(CFArrayGetValueAtIndex(a, 0), nullptr);
  // The array is empty here, so 5 and 3 are both past its end and the count must stay 0.
  CFArrayRemoveValueAtIndex(a, 5);
  CFArrayInsertValueAtIndex(a, 3, x);
  EXPECT_EQ(CFArrayGetCount(a), 0);
}

CFComparisonResult CompareNumbers(const void* a, const void* b, void*) {
  return CFNumberCompare(static_cast<CFNumberRef>(a), static_cast<CFNumberRef>(b), nullptr);
}

// The search needs a range sorted by the same comparator, so the sort comes first. A search
// answers the index of a match or, failing that, the place where the value would be inserted.
TEST(CFArray, SortAndBinarySearch) {
  Owned<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  for (int v : {5, 1, 4, 2, 3})
    CFArrayAppendValue(a, Num(kCFNumberIntType, v));
  CFArraySortValues(a, CFRangeMake(0, 5), CompareNumbers, nullptr);
  EXPECT_EQ(Describe(a), "(\n    1,\n    2,\n    3,\n    4,\n    5\n)");
  struct Row {
    double probe;
    CFIndex at;
  };
  // 3 is found at 2. 0 belongs in front, at 0; 3.5 belongs before the 4, at 3; 9 is past the end,
  // at 5, the count. The probes are doubles and the stored numbers ints, so they must compare by
  // value.
  for (Row r : {Row{3, 2}, Row{0, 0}, Row{3.5, 3}, Row{9, 5}}) {
    EXPECT_EQ(CFArrayBSearchValues(a, CFRangeMake(0, 5), Num(kCFNumberDoubleType, r.probe), CompareNumbers, nullptr),
              r.at)
        << r.probe;
  }
}

TEST(CFArray, NullCallbacksHoldPlainPointers) {
  // 107 would equal 7 under the counting callbacks. With none, equality is pointer identity, so 7
  // is found twice.
  const void* values[] = {Int(7), Int(107), Int(7)};
  Owned<CFArrayRef> a(CFArrayCreate(nullptr, values, 3, nullptr));
  EXPECT_EQ(CFArrayGetCountOfValue(a, CFRangeMake(0, 3), Int(7)), 2);
  EXPECT_EQ(CFArrayGetValueAtIndex(a, 1), Int(107));
  Owned<CFArrayRef> b(CFArrayCreate(nullptr, values, 3, nullptr));
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
}

TEST(CFArray, CustomCallbacksAreHonoured) {
  gCalls = {};
  const CFArrayCallBacks cb = {0, CountingRetain, CountingRelease, CountingDescribe, CountingEqual};
  {
    // The inner block ends the life of both arrays before the last count of releases.
    Owned<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &cb));
    CFArrayAppendValue(a, Int(5));
    CFArrayAppendValue(a, Int(6));
    EXPECT_EQ(gCalls.retains, 2);
    // 106 and the stored 6 have the same remainder, so the caller's equality decides the search,
    // not the pointer.
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(a, CFRangeMake(0, 2), Int(106)), 1);  // equal modulo 100
    EXPECT_GT(gCalls.equals, 0);
    EXPECT_EQ(Describe(a), "(\n    #5,\n    #6\n)");
    EXPECT_EQ(gCalls.describes, 2);
    Owned<CFMutableArrayRef> copy(CFArrayCreateMutableCopy(nullptr, 0, a));  // the copy keeps the callbacks
    // Two retains for the original's values and two more for the copy's: each array owns its
    // elements separately.
    EXPECT_EQ(gCalls.retains, 4);
    CFArrayRemoveValueAtIndex(a, 0);
    EXPECT_EQ(gCalls.releases, 1);
  }
  // One from the removal, one for the value left in the original and two for the copy, which
  // balances the four retains.
  EXPECT_EQ(gCalls.releases, 4);
}

// ---- dictionaries ---------------------------------------------------------

TEST(CFDictionary, EnumeratesInInsertionOrder) {
  Owned<CFMutableDictionaryRef> d(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  std::vector<std::string> expected;
  for (int k = 40; k >= 0; --k) {
    // 7 and 41 share no factor, so the 41 keys are distinct but in no sorted order: key34, key27,
    // key20, key13 and so on. Sorted enumeration could not pass for insertion order.
    std::string key = "key" + std::to_string(k * 7 % 41);
    CFDictionarySetValue(d, Str(key.c_str()), Num(kCFNumberIntType, k));
    expected.push_back(key);
  }
  EXPECT_EQ(Keys(d), expected);
  // Takes out the fourth key, key13; the later ones must close up without changing order.
  CFDictionaryRemoveValue(d, Str(expected[3].c_str()));
  expected.erase(expected.begin() + 3);
  CFDictionarySetValue(d, Str(expected[0].c_str()), kCFBooleanTrue);  // replacing keeps the place
  CFDictionarySetValue(d, Str("late"), kCFBooleanFalse);
  expected.push_back("late");
  EXPECT_EQ(Keys(d), expected);
  for (const std::string& key : expected)
    EXPECT_TRUE(CFDictionaryContainsKey(d, Str(key.c_str()))) << key;

  std::vector<std::string> applied;
  // The lambda captures nothing, so it can be passed as a C function pointer; the vector travels
  // through the context argument instead.
  CFDictionaryApplyFunction(
      d,
      [](const void* key, const void*, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(Text(key));
      },
      &applied);
  EXPECT_EQ(applied, expected);
}

TEST(CFDictionary, AddSetReplaceRemoveSemantics) {
  Owned<CFMutableDictionaryRef> d(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFStringRef> a = Str("a"), b = Str("b");
  CFDictionaryAddValue(d, a, Num(kCFNumberIntType, 1));
  CFDictionaryAddValue(d, Str("a"), Num(kCFNumberIntType, 2));  // present: ignored
  CFDictionaryReplaceValue(d, b, Num(kCFNumberIntType, 3));     // absent: ignored
  EXPECT_EQ(Describe(d), "{\n    a = 1;\n}");
  CFDictionaryReplaceValue(d, Str("a"), Num(kCFNumberIntType, 4));
  CFDictionarySetValue(d, b, Num(kCFNumberIntType, 5));
  EXPECT_EQ(Describe(d), "{\n    a = 4;\n    b = 5;\n}");
  // The stored int 4 matches the double 4.0, since numbers are equal by value and not by type.
  EXPECT_EQ(CFDictionaryGetCountOfValue(d, Num(kCFNumberDoubleType, 4.0)), 1);
  EXPECT_TRUE(CFDictionaryContainsValue(d, Num(kCFNumberSInt8Type, 5)));
  const void* value = nullptr;
  EXPECT_FALSE(CFDictionaryGetValueIfPresent(d, Str("c"), &value));
  EXPECT_EQ(CFDictionaryGetValue(d, Str("c")), nullptr);
  CFDictionaryRemoveValue(d, Str("a"));
  EXPECT_EQ(CFDictionaryGetCountOfKey(d, a), 0);
  EXPECT_EQ(CFDictionaryGetCountOfKey(d, b), 1);
  CFDictionaryRemoveAllValues(d);
  EXPECT_EQ(CFDictionaryGetCount(d), 0);
  EXPECT_EQ(Describe(d), "{}");
}

TEST(CFDictionary, CaseInsensitiveKeysAndIntegerValues) {
  // Custom key callbacks and NULL value callbacks (plain integers as values).
  Owned<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCaseInsensitiveKeys, nullptr));
  // The first two keys differ only in case, so they share one entry whose value goes from 4 to 5.
  CFDictionarySetValue(d, Str("PageSize"), Int(4));
  CFDictionarySetValue(d, Str("pagesize"), Int(5));
  CFDictionarySetValue(d, Str("Quality"), Int(0));
  EXPECT_EQ(CFDictionaryGetCount(d), 2);
  EXPECT_EQ(CFDictionaryGetValue(d, Str("PAGESIZE")), Int(5));
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"PageSize", "Quality"}));  // the first key stays
  // Starts as something other than null, so the null seen below must have been written by the
  // call. CFDictionaryGetValue could not tell a stored 0 from a missing key.
  const void* value = Int(99);
  EXPECT_TRUE(CFDictionaryGetValueIfPresent(d, Str("quality"), &value));
  EXPECT_EQ(value, nullptr);  // a stored 0 is found and answered
  EXPECT_EQ(CFDictionaryGetCountOfValue(d, Int(5)), 1);
  Owned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, d));
  // A third spelling works only if the copy took over the key callbacks.
  EXPECT_EQ(CFDictionaryGetValue(copy, Str("pAgEsIzE")), Int(5));
  EXPECT_TRUE(CFEqual(copy, d));
}

TEST(CFDictionary, CustomCallbacksAreHonoured) {
  gCalls = {};
  const CFDictionaryKeyCallBacks keys = {0,           CountingRetain, CountingRelease, CountingDescribe, CountingEqual,
                                         CountingHash};
  const CFDictionaryValueCallBacks values = {0, CountingRetain, CountingRelease, CountingDescribe, CountingEqual};
  {
    Owned<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &keys, &values));
    CFDictionarySetValue(d, Int(1), Int(10));
    CFDictionarySetValue(d, Int(2), Int(20));
    // Two entries, each with a key and a value retained.
    EXPECT_EQ(gCalls.retains, 4);
    EXPECT_GT(gCalls.hashes, 0);
    EXPECT_EQ(CFDictionaryGetValue(d, Int(101)), Int(10));  // equal key by the callbacks
    // 102 matches the stored key 2, which stays. Only the new value 30 is retained and the old 20
    // released, hence five retains and one release.
    CFDictionarySetValue(d, Int(102), Int(30));             // replaces the value of key 2
    EXPECT_EQ(gCalls.retains, 5);
    EXPECT_EQ(gCalls.releases, 1);
    EXPECT_TRUE(CFDictionaryContainsValue(d, Int(130)));
    EXPECT_EQ(Describe(d), "{\n    #1 = #10;\n    #2 = #30;\n}");
    CFDictionaryRemoveValue(d, Int(1));
    EXPECT_EQ(gCalls.releases, 3);  // key and value
  }
  // The entry still held gives up its key and value, bringing releases level with the five
  // retains.
  EXPECT_EQ(gCalls.releases, 5);
}

TEST(CFDictionary, CopyStringKeysCopyMutableKeys) {
  Owned<CFMutableDictionaryRef> d(
      CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFMutableStringRef> key(CFStringCreateMutableCopy(nullptr, 0, CFSTR("name")));
  CFDictionarySetValue(d, key, kCFBooleanTrue);
  CFStringAppend(key, CFSTR("-changed"));  // the dictionary holds its own copy
  EXPECT_TRUE(CFDictionaryContainsKey(d, CFSTR("name")));
  // The caller's string now reads "name-changed", while the stored key is still "name".
  EXPECT_FALSE(CFDictionaryContainsKey(d, key));
  // A count of 1 shows that the dictionary retains its copy and not the caller's string.
  EXPECT_EQ(CFGetRetainCount(key), 1);
}

TEST(CFDictionary, EqualityIgnoresOrderAndComparesValues) {
  const void* k1[] = {CFSTR("a"), CFSTR("b")};
  const void* k2[] = {CFSTR("b"), CFSTR("a")};
  Owned<CFNumberRef> one = Num(kCFNumberIntType, 1), oneD = Num(kCFNumberDoubleType, 1.0),
                     two = Num(kCFNumberIntType, 2);
  const void* v1[] = {one.get(), two.get()};
  // Paired with k2 this gives b = 2, a = 1.0: the same content as the first dictionary, in another
  // order and with another number type. v3 makes b equal 1, which must break equality.
  const void* v2[] = {two.get(), oneD.get()};
  const void* v3[] = {one.get(), one.get()};
  Owned<CFDictionaryRef> a(
      CFDictionaryCreate(nullptr, k1, v1, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFDictionaryRef> b(
      CFDictionaryCreate(nullptr, k2, v2, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFDictionaryRef> c(
      CFDictionaryCreate(nullptr, k2, v3, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  EXPECT_TRUE(CFEqual(a, b));
  // Equal objects must hash alike, so the hash may depend neither on entry order nor on whether 1
  // is an int or a double.
  EXPECT_EQ(CFHash(a), CFHash(b));
  EXPECT_FALSE(CFEqual(a, c));
  // Nested containers indent their lines.
  const void* outerKeys[] = {CFSTR("list")};
  const void* items[] = {one.get(), a.get()};
  Owned<CFArrayRef> list(CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks));
  const void* outerValues[] = {list.get()};
  Owned<CFDictionaryRef> outer(CFDictionaryCreate(nullptr, outerKeys, outerValues, 1, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks));
  // Each level adds four spaces: list at 4, its items at 8, the inner dictionary's entries at 12.
  // A closing bracket lines up with the line that opened it.
  EXPECT_EQ(Describe(outer),
            "{\n    list = (\n        1,\n        {\n            a = 1;\n            b = 2;\n        }\n    );\n}");
}

// ---- sets -----------------------------------------------------------------

TEST(CFSet, HoldsEachValueOnce) {
  Owned<CFMutableSetRef> s(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  // Two separate objects with equal text, so pointer checks can tell which one the set holds.
  Owned<CFStringRef> first = Str("v"), second = Str("v");
  CFSetAddValue(s, first);
  CFSetAddValue(s, second);  // equal: ignored
  EXPECT_EQ(CFSetGetCount(s), 1);
  // Answers the stored object, not the equal one used to ask.
  EXPECT_EQ(CFSetGetValue(s, second), first.get());
  CFSetSetValue(s, second);  // replaces the stored value
  EXPECT_EQ(CFSetGetValue(s, first), second.get());
  CFSetAddValue(s, Num(kCFNumberIntType, 2));
  EXPECT_TRUE(CFSetContainsValue(s, Num(kCFNumberDoubleType, 2.0)));
  Owned<CFSetRef> copy(CFSetCreateCopy(nullptr, s));
  EXPECT_TRUE(CFEqual(copy, s));
  // The 2 was added after the v, and replacing the v did not move it. The copy is unaffected by
  // the removals that follow.
  EXPECT_EQ(Describe(copy), "{(\n    v,\n    2\n)}");
  CFSetRemoveValue(s, CFSTR("v"));
  EXPECT_EQ(CFSetGetCount(s), 1);
  EXPECT_FALSE(CFEqual(copy, s));
  // Room for one pointer is enough because one value is left; the call takes no length.
  const void* values[1] = {};
  CFSetGetValues(s, values);
  EXPECT_TRUE(CFEqual(values[0], Num(kCFNumberIntType, 2)));
  CFSetRemoveAllValues(s);
  EXPECT_EQ(CFSetGetCount(s), 0);
}

TEST(CFSet, CustomAndNullCallbacks) {
  gCalls = {};
  const CFSetCallBacks cb = {0, CountingRetain, CountingRelease, CountingDescribe, CountingEqual, CountingHash};
  {
    const void* values[] = {Int(3), Int(103), Int(4)};
    Owned<CFSetRef> s(CFSetCreate(nullptr, values, 3, &cb));
    EXPECT_EQ(CFSetGetCount(s), 2);
    // 103 equals 3 and is dropped without being retained, so only two of the three values are
    // counted.
    EXPECT_EQ(gCalls.retains, 2);
    EXPECT_TRUE(CFSetContainsValue(s, Int(204)));
    int sum = 0;
    CFSetApplyFunction(
        s, [](const void* v, void* ctx) { *static_cast<int*>(ctx) += static_cast<int>(reinterpret_cast<intptr_t>(v)); },
        &sum);
    // 3 + 4: the first of the equal values was kept. Had 103 taken its place, the sum would be
    // 107.
    EXPECT_EQ(sum, 7);
  }
  EXPECT_EQ(gCalls.releases, 2);
  const void* plain[] = {Int(3), Int(103)};
  Owned<CFSetRef> p(CFSetCreate(nullptr, plain, 2, nullptr));
  // Without callbacks the same two integers are different pointers, so both stay.
  EXPECT_EQ(CFSetGetCount(p), 2);
  EXPECT_FALSE(CFSetContainsValue(p, Int(203)));
}

// ---- misuse ---------------------------------------------------------------

TEST(CFCollections, ChangingAnImmutableCollectionDoesNothing) {
  Owned<CFNumberRef> one = Num(kCFNumberIntType, 1);
  const void* values[] = {one.get()};
  const void* keys[] = {CFSTR("k")};
  Owned<CFArrayRef> a(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
  Owned<CFDictionaryRef> d(
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Owned<CFSetRef> s(CFSetCreate(nullptr, values, 1, &kCFTypeSetCallBacks));
  // The casts get the immutable objects past the compiler, so refusing the change is up to the
  // functions at run time.
  auto ma = reinterpret_cast<CFMutableArrayRef>(const_cast<__CFArray*>(a.get()));
  auto md = reinterpret_cast<CFMutableDictionaryRef>(const_cast<__CFDictionary*>(d.get()));
  auto ms = reinterpret_cast<CFMutableSetRef>(const_cast<__CFSet*>(s.get()));
  CFArrayAppendValue(ma, CFSTR("x"));
  CFArrayRemoveAllValues(ma);
  CFArraySetValueAtIndex(ma, 0, CFSTR("x"));
  CFDictionarySetValue(md, CFSTR("x"), CFSTR("y"));
  // This key is present, so a removal that took effect would show in the checks below.
  CFDictionaryRemoveValue(md, CFSTR("k"));
  CFDictionaryRemoveAllValues(md);
  CFSetAddValue(ms, CFSTR("x"));
  CFSetRemoveValue(ms, one);
  EXPECT_EQ(CFArrayGetCount(a), 1);
  EXPECT_EQ(CFArrayGetValueAtIndex(a, 0), one.get());
  EXPECT_EQ(CFDictionaryGetCount(d), 1);
  EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("k")), one.get());
  EXPECT_EQ(CFSetGetCount(s), 1);
  // Null references answer empty results.
  EXPECT_EQ(CFArrayGetCount(nullptr), 0);
  EXPECT_EQ(CFDictionaryGetValue(nullptr, CFSTR("k")), nullptr);
  EXPECT_FALSE(CFSetContainsValue(nullptr, one));
}

}  // namespace
