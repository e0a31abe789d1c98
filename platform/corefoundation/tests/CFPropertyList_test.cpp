/*
 * Tests property list reading, writing, deep copying and validation by passing values through the
 * public calls and comparing what returns. The helpers Read and Write do most of the conversions
 * and keep results and errors in owning wrappers, while EveryType builds the shared sample
 * dictionary. Further helpers assemble binary lists and nested XML by hand, so that malformed or
 * extreme input can be produced byte by byte. The tests share no mutable state, so they can run in
 * any order. Within a test order does matter: values are compared before they are mutated.
 */
#include <CoreFoundation/CFPropertyList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CFContainerTestSupport.h"

using cftest::Bytes;
using cftest::BytesOf;
using cftest::Describe;
using cftest::Num;
using cftest::Owned;
using cftest::Str;
using cftest::Text;

namespace {

// The type callbacks make the dictionary retain its keys and values, so callers can pass
// temporaries that are released at the end of the statement. The zero is a capacity hint of the
// Core Foundation API and sets no limit.
Owned<CFMutableDictionaryRef> NewDict() {
  return Owned<CFMutableDictionaryRef>(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}
Owned<CFMutableArrayRef> NewArray() {
  return Owned<CFMutableArrayRef>(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
}

// Outcome of one read. On success plist is set and error is null; for refused input it is the
// other way round, which the tests below check from both sides.
struct ReadResult {
  Owned<CFPropertyListRef> plist;
  Owned<CFErrorRef> error;
  // Filled in by the reader with the format it detected. It starts at 0, so a reader that leaves
  // it untouched is noticed by the tests that compare it.
  CFPropertyListFormat format = 0;
};

// Lets the library detect the format from the bytes alone; options only decides how mutable the
// resulting objects are. Nothing is asserted here, because many callers expect the read to fail
// and inspect the error themselves.
ReadResult Read(const std::string& bytes, CFOptionFlags options = kCFPropertyListImmutable) {
  ReadResult r;
  CFErrorRef error = nullptr;
  r.plist = Owned<CFPropertyListRef>(CFPropertyListCreateWithData(nullptr, Bytes(bytes), options, &r.format, &error));
  // The wrapper can take the error only after the create call has filled the raw pointer, so these
  // two statements must stay in this order.
  r.error = Owned<CFErrorRef>(error);
  return r;
}

// Expects success and reports the error's description otherwise. Tests that need a refused write
// therefore call CFPropertyListCreateData themselves.
std::string Write(CFPropertyListRef plist, CFPropertyListFormat format) {
  CFErrorRef error = nullptr;
  Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, plist, format, 0, &error));
  // Takes ownership after the call has set the pointer, and stays alive while the failure message
  // below describes the same error.
  Owned<CFErrorRef> owner(error);
  EXPECT_NE(data.get(), nullptr) << (error ? Describe(error) : "");
  return BytesOf(data);
}

// A number that only a property list can make: above the signed 64-bit range.
Owned<CFNumberRef> Unsigned64Max() {
  // 18446744073709551615 is 2^64 - 1, while the largest signed 64-bit value is 2^63 - 1. The
  // number is therefore obtained by parsing XML text.
  ReadResult r = Read("<plist version=\"1.0\"><integer>18446744073709551615</integer></plist>");
  // The extra retain gives the returned wrapper a reference of its own; the one held by r is
  // released when this function returns.
  return Owned<CFNumberRef>(static_cast<CFNumberRef>(CFRetain(r.plist.get())));
}

// A dictionary holding a value of every type a property list carries.
Owned<CFMutableDictionaryRef> EveryType(double date) {
  // Insertion order matters: the round-trip test expects "ascii" as the first key and "emptydict"
  // as the last. A new entry belongs between those two, or that test must change with it.
  Owned<CFMutableDictionaryRef> d = NewDict();
  CFDictionarySetValue(d, CFSTR("ascii"), CFSTR("plain text"));
  // Two-byte, three-byte and four-byte UTF-8 sequences in one string. The last character lies
  // outside the 16-bit range, so it takes a surrogate pair in UTF-16.
  CFDictionarySetValue(d, CFSTR("unicode"), Str("\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80"));
  // Angle brackets, an ampersand and quotes have to be escaped or otherwise kept apart from markup
  // when this is written as XML.
  CFDictionarySetValue(d, CFSTR("markup"), CFSTR("<a & b> \"quoted\""));
  CFDictionarySetValue(d, CFSTR("empty"), CFSTR(""));
  CFDictionarySetValue(d, CFSTR("sint8"), Num(kCFNumberSInt8Type, int8_t{-5}));
  CFDictionarySetValue(d, CFSTR("sint16"), Num(kCFNumberSInt16Type, int16_t{-30000}));
  CFDictionarySetValue(d, CFSTR("sint32"), Num(kCFNumberSInt32Type, int32_t{-2000000000}));
  CFDictionarySetValue(d, CFSTR("int64min"), Num(kCFNumberSInt64Type, std::numeric_limits<int64_t>::min()));
  CFDictionarySetValue(d, CFSTR("int64max"), Num(kCFNumberSInt64Type, std::numeric_limits<int64_t>::max()));
  CFDictionarySetValue(d, CFSTR("uint64max"), Unsigned64Max());
  CFDictionarySetValue(d, CFSTR("float32"), Num(kCFNumberFloat32Type, 1.5f));
  CFDictionarySetValue(d, CFSTR("float64"), Num(kCFNumberFloat64Type, 0.1));
  // 5e-324 rounds to the smallest positive double, a subnormal. Text with too few digits or a
  // flush to zero would lose it.
  CFDictionarySetValue(d, CFSTR("tiny"), Num(kCFNumberDoubleType, 5e-324));
  CFDictionarySetValue(d, CFSTR("nan"), Num(kCFNumberDoubleType, std::nan("")));
  CFDictionarySetValue(d, CFSTR("inf"), kCFNumberPositiveInfinity);
  CFDictionarySetValue(d, CFSTR("-inf"), kCFNumberNegativeInfinity);
  CFDictionarySetValue(d, CFSTR("yes"), kCFBooleanTrue);
  CFDictionarySetValue(d, CFSTR("no"), kCFBooleanFalse);
  // Holds each byte value from 0 to 255 once, so the data entry shows that NUL and bytes above 127
  // survive. Appending single characters keeps the NUL, which a C string would end at.
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  CFDictionarySetValue(d, CFSTR("data"), Bytes(all));
  CFDictionarySetValue(d, CFSTR("emptydata"), Bytes(""));
  CFDictionarySetValue(d, CFSTR("date"), Owned<CFDateRef>(CFDateCreate(nullptr, date)));
  // A date 365 days before the 2001 reference date, so its number of seconds is negative.
  CFDictionarySetValue(d, CFSTR("olddate"), Owned<CFDateRef>(CFDateCreate(nullptr, -86400.0 * 365)));
  Owned<CFMutableArrayRef> list = NewArray();
  CFArrayAppendValue(list, CFSTR("one"));
  CFArrayAppendValue(list, Num(kCFNumberIntType, 2));
  Owned<CFMutableDictionaryRef> inner = NewDict();
  CFDictionarySetValue(inner, CFSTR("deeper"), NewArray());
  CFArrayAppendValue(list, inner);
  CFDictionarySetValue(d, CFSTR("list"), list);
  CFDictionarySetValue(d, CFSTR("emptydict"), NewDict());
  return d;
}

// One parameter set of the round-trip test. The name becomes part of the generated test name, so
// it may hold only characters that GoogleTest accepts there: letters, digits and underscores.
struct FormatCase {
  const char* name;
  CFPropertyListFormat format;
  double date;  // XML keeps whole seconds; binary keeps the fraction
};

class PropertyListRoundTrip : public ::testing::TestWithParam<FormatCase> {};

// Writes the sample, reads it back and writes it again. Equality alone would not show everything,
// so the NaN, the large unsigned number, the key order and the final bytes are checked separately.
TEST_P(PropertyListRoundTrip, EveryValueTypeComesBackEqual) {
  const FormatCase& c = GetParam();
  Owned<CFMutableDictionaryRef> original = EveryType(c.date);
  std::string bytes = Write(original, c.format);
  ReadResult back = Read(bytes);
  ASSERT_NE(back.plist.get(), nullptr) << (back.error ? Describe(back.error) : "");
  EXPECT_EQ(back.format, c.format);
  EXPECT_TRUE(CFEqual(back.plist, original)) << Describe(back.plist) << "\n---\n" << Describe(original);

  auto d = static_cast<CFDictionaryRef>(back.plist.get());
  double nan = 0;
  // NaN does not compare equal to itself as a double, so the value is fetched and classified
  // instead of being compared with another NaN.
  EXPECT_TRUE(
      CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("nan"))), kCFNumberDoubleType, &nan));
  EXPECT_TRUE(std::isnan(nan));
  auto big = static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("uint64max")));
  // 2^64 - 1 and a signed 64-bit -1 have the same 64 bits. A reader that dropped the signedness
  // would make these two equal.
  EXPECT_FALSE(CFEqual(big, Num(kCFNumberSInt64Type, int64_t{-1})));
  EXPECT_EQ(Describe(big), "18446744073709551615");
  // Entries keep the order they were written in.
  std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(d)));
  CFDictionaryGetKeysAndValues(d, keys.data(), nullptr);
  EXPECT_EQ(Text(keys.front()), "ascii");
  EXPECT_EQ(Text(keys.back()), "emptydict");
  // Writing what was read gives the same bytes.
  EXPECT_EQ(Write(back.plist, c.format), bytes);
}

// The binary case uses a fraction of .25, which a double holds exactly, so equality needs no
// tolerance. The XML case uses whole seconds, since a fraction would be lost and the comparison
// would fail.
INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
                         ::testing::Values(FormatCase{"XML", kCFPropertyListXMLFormat_v1_0, 123456789.0},
                                           FormatCase{"Binary", kCFPropertyListBinaryFormat_v1_0, 123456789.25}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the written text itself, which a round trip cannot do: a writer and a reader that agreed
// on a wrong spelling would still match each other.
TEST(CFPropertyList, XMLTextOfSpecialNumbers) {
  Owned<CFMutableArrayRef> a = NewArray();
  CFArrayAppendValue(a, kCFNumberNaN);
  CFArrayAppendValue(a, kCFNumberNegativeInfinity);
  CFArrayAppendValue(a, Unsigned64Max());
  // Written next to the unsigned maximum because both have the same bit pattern; the two expected
  // texts differ only if the writer respects the sign.
  CFArrayAppendValue(a, Num(kCFNumberSInt64Type, int64_t{-1}));
  std::string xml = Write(a, kCFPropertyListXMLFormat_v1_0);
  EXPECT_NE(xml.find("<real>nan</real>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<real>-infinity</real>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<integer>18446744073709551615</integer>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<integer>-1</integer>"), std::string::npos) << xml;
  // Other spellings of the special values read too.
  ReadResult r =
      Read("<plist version=\"1.0\"><array><real>NaN</real><real>inf</real><real>-Infinity</real></array></plist>");
  ASSERT_NE(r.plist.get(), nullptr);
  // Starting from zero means that a conversion that stores nothing fails the checks below, as 0 is
  // neither NaN nor an infinity.
  double v[3] = {};
  for (int k = 0; k < 3; ++k)
    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(r.plist.get()), k)),
                     kCFNumberDoubleType, &v[k]);
  EXPECT_TRUE(std::isnan(v[0]));
  EXPECT_EQ(v[1], std::numeric_limits<double>::infinity());
  EXPECT_EQ(v[2], -std::numeric_limits<double>::infinity());
}

// Mutability is probed by trying to change things. The test relies on mutators leaving immutable
// objects as they are, so an unchanged count means immutable and a changed one means mutable.
TEST(CFPropertyList, MutabilityOptions) {
  // Three entries: an empty array and a data value to probe, and a string that is removed from the
  // copy later. AAE= decodes to the two bytes 00 01.
  const std::string xml =
      "<plist version=\"1.0\"><dict><key>list</key><array/><key>bytes</key><data>AAE=</data>"
      "<key>text</key><string>t</string></dict></plist>";
  struct Row {
    CFOptionFlags options;
    bool containers, leaves;
  };
  for (Row r : {Row{kCFPropertyListImmutable, false, false}, Row{kCFPropertyListMutableContainers, true, false},
                Row{kCFPropertyListMutableContainersAndLeaves, true, true}}) {
    // Runs the same content through both readers: once as the XML text, once as a binary list made
    // from it. The temporary result of Read lives until Write has returned.
    for (const std::string& bytes : {xml, Write(Read(xml).plist, kCFPropertyListBinaryFormat_v1_0)}) {
      ReadResult res = Read(bytes, r.options);
      ASSERT_NE(res.plist.get(), nullptr);
      // The casts only satisfy the signatures of the mutating calls; they do not make the object
      // mutable. The same holds for list and data below.
      auto d = reinterpret_cast<CFMutableDictionaryRef>(const_cast<void*>(res.plist.get()));
      auto list = static_cast<CFMutableArrayRef>(const_cast<void*>(CFDictionaryGetValue(d, CFSTR("list"))));
      auto data = static_cast<CFMutableDataRef>(const_cast<void*>(CFDictionaryGetValue(d, CFSTR("bytes"))));
      CFDictionarySetValue(d, CFSTR("added"), kCFBooleanTrue);
      CFArrayAppendValue(list, kCFBooleanTrue);
      // The dictionary starts with three entries and the array with none. With mutable containers
      // the additions above take them to four and one; otherwise both stay as read.
      EXPECT_EQ(CFDictionaryGetCount(d), r.containers ? 4 : 3) << r.options;
      EXPECT_EQ(CFArrayGetCount(list), r.containers ? 1 : 0) << r.options;
      // The mutable byte pointer is null for immutable data, which makes it a test of leaf
      // mutability that changes nothing.
      EXPECT_EQ(CFDataGetMutableBytePtr(data) != nullptr, r.leaves) << r.options;
      Owned<CFPropertyListRef> copy(CFPropertyListCreateDeepCopy(nullptr, res.plist, r.options));
      auto copied = reinterpret_cast<CFMutableDictionaryRef>(const_cast<void*>(copy.get()));
      // Taken from the copy because the source may have grown: the count is 4 when "added" went in
      // and 3 when it was ignored. Removing "text" then gives 3 or leaves 3.
      const CFIndex before = CFDictionaryGetCount(copied);
      CFDictionaryRemoveValue(copied, CFSTR("text"));
      EXPECT_EQ(CFDictionaryGetCount(copied), before - (r.containers ? 1 : 0)) << r.options;
      auto copiedData = static_cast<CFMutableDataRef>(const_cast<void*>(CFDictionaryGetValue(copied, CFSTR("bytes"))));
      EXPECT_EQ(CFDataGetMutableBytePtr(copiedData) != nullptr, r.leaves) << r.options;
      // Compares addresses, not contents. A mutable leaf needs an object of its own, or a change
      // through the copy would show in the source.
      EXPECT_EQ(copiedData != data, r.leaves) << r.options;  // immutable data is shared
    }
  }
}

// Binary lists of only strings, integers, reals, booleans, arrays and
// dictionaries (what job-settings cache files hold) read like any other:
// equal, every new object with one reference, leaves mutable only when asked.
TEST(CFPropertyList, CommonBinaryValuesInEveryMutability) {
  // Starts from the full sample and drops the five entries of other types, so that only the kinds
  // of value named above remain.
  Owned<CFMutableDictionaryRef> original = EveryType(0);
  for (const char* key : {"data", "emptydata", "date", "olddate", "uint64max"})
    CFDictionaryRemoveValue(original, Str(key));
  // Characters outside ASCII but within Latin-1, used both as a key and as a value. The "unicode"
  // entry already covers characters beyond that range.
  CFDictionarySetValue(original, Str("\xC3\xA9t\xC3\xA9"), Str("latin \xC3\xA9"));
  CFDictionarySetValue(original, CFSTR("big"), Num(kCFNumberSInt64Type, int64_t{1} << 40));
  // 4000000000 fits in 32 bits only when they are unsigned. Read as a signed 32-bit integer the
  // same bits would give -294967296.
  CFDictionarySetValue(original, CFSTR("uint32"), Num(kCFNumberSInt64Type, int64_t{4000000000}));
  const std::string bytes = Write(original, kCFPropertyListBinaryFormat_v1_0);
  struct Row {
    CFOptionFlags options;
    bool containers, leaves;
  };
  for (Row r : {Row{kCFPropertyListImmutable, false, false}, Row{kCFPropertyListMutableContainers, true, false},
                Row{kCFPropertyListMutableContainersAndLeaves, true, true}}) {
    ReadResult res = Read(bytes, r.options);
    ASSERT_NE(res.plist.get(), nullptr) << r.options;
    // Content and reference counts are checked first, because the appends further down change res
    // when it is mutable.
    EXPECT_TRUE(CFEqual(res.plist, original)) << Describe(res.plist);
    EXPECT_EQ(Describe(res.plist), Describe(original)) << r.options;
    auto d = static_cast<CFDictionaryRef>(res.plist.get());
    auto list = static_cast<CFMutableArrayRef>(const_cast<void*>(CFDictionaryGetValue(d, CFSTR("list"))));
    auto text = static_cast<CFMutableStringRef>(const_cast<void*>(CFDictionaryGetValue(d, CFSTR("unicode"))));
    // A count above 1 on a fresh object would mean that the reader kept a reference and that the
    // object would outlive its container.
    EXPECT_EQ(CFGetRetainCount(res.plist), 1) << r.options;
    EXPECT_EQ(CFGetRetainCount(list), 1) << r.options;
    EXPECT_EQ(CFGetRetainCount(text), 1) << r.options;
    CFArrayAppendValue(list, kCFBooleanTrue);
    // The list holds "one", 2 and a dictionary, so it has three values before the append.
    EXPECT_EQ(CFArrayGetCount(list), r.containers ? 4 : 3) << r.options;
    CFStringAppend(text, CFSTR("!"));
    EXPECT_EQ(Text(text), r.leaves ? "\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80!" : "\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80")
        << r.options;
    // Reads the bytes afresh, because res may by now hold an extra array element and a longer
    // string and would no longer give the same output.
    EXPECT_EQ(Write(Read(bytes, r.options).plist, kCFPropertyListBinaryFormat_v1_0), bytes) << r.options;
  }
}

// ---- malformed input --------------------------------------------------------

// A binary property list from encoded objects (object 0 is the top).
std::string Bplist(const std::vector<std::string>& objects, int refSize = 1) {
  // Lays out an eight-byte header, the objects, a table of four-byte offsets and a 32-byte
  // trailer. Objects are copied unchecked, so callers can pass wrong markers or references on
  // purpose. For objects of 3, 2 and 2 bytes the offsets are 8, 11 and 13, the table starts at 15
  // and the whole list takes 59 bytes.
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (const std::string& o : objects) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += o;
  }
  // Must be taken before the table is appended, since the trailer has to give the position where
  // the table begins.
  const uint64_t tableAt = out.size();
  for (uint32_t off : offsets)
    for (int s = 3; s >= 0; --s)
      out += static_cast<char>(off >> (8 * s));
  // Six zero bytes, then the width of an offset (4, matching the loop above) and the width of an
  // object reference. Callers must encode the references in their objects with that same width.
  std::string trailer(6, '\0');
  trailer += static_cast<char>(4);
  trailer += static_cast<char>(refSize);
  auto be64 = [&](uint64_t v) {
    for (int s = 7; s >= 0; --s)
      trailer += static_cast<char>(v >> (8 * s));
  };
  // Three big-endian 64-bit fields in the order the format requires: the number of objects, the
  // index of the top object and the position of the offset table.
  be64(objects.size());
  be64(0);
  be64(tableAt);
  return out + trailer;
}

// Chains one-element arrays, each referring to the next object, and ends in an empty one. A depth
// of 3 gives A1 00 01, A1 00 02, A0. References take two bytes because the depths used go beyond
// the 255 that one byte can index.
std::string DeepBplist(int depth) {
  std::vector<std::string> objects;
  for (int k = 0; k < depth - 1; ++k) {
    const int next = k + 1;
    objects.push_back(std::string("\xA1") + static_cast<char>(next >> 8) + static_cast<char>(next & 0xFF));
  }
  objects.push_back("\xA0");
  return Bplist(objects, 2);
}

// Arrays that each hold the next one twice: 2^levels objects when read.
std::string SharedBplist(int levels) {
  // A small input with a huge expansion. Forty levels need only 41 encoded objects, but each level
  // doubles what is below it, so the final integer is reached 2^40 times. One-byte references are
  // enough for the level counts used.
  std::vector<std::string> objects;
  for (int k = 0; k < levels; ++k) {
    const char next = static_cast<char>(k + 1);
    objects.push_back(std::string("\xA2") + next + next);
  }
  objects.push_back(std::string("\x10\x07", 2));
  return Bplist(objects);
}

// XML counterpart of DeepBplist. The tags are balanced, so depth is the only reason a reader could
// have to refuse the result.
std::string Nested(int depth) {
  std::string s = "<plist version=\"1.0\">";
  for (int k = 0; k < depth; ++k)
    s += "<array>";
  for (int k = 0; k < depth; ++k)
    s += "</array>";
  return s + "</plist>";
}

// One input that must be refused. The bytes are a std::string because several cases contain NUL,
// and the code is what the resulting error must carry.
struct BadInput {
  const char* name;
  std::string bytes;
  CFIndex code;
};

std::vector<BadInput> BadInputs() {
  // A valid list, an array of the string "x" and the integer 7, from which several cases are
  // derived by one change each. The test below reads the same list unchanged to show that the
  // change alone causes the refusal.
  const std::string good = Bplist({std::string("\xA2\x01\x02", 3), "\x51x", std::string("\x10\x07", 2)});
  std::string wrongTag = good;
  // The header takes 8 bytes and object 0 takes 3, so index 11 is the marker byte of object 1.
  wrongTag[8 + 3] = '\x71';  // object 1 carries an unused marker
  std::string badOffset = good;
  // Counting back over the 32-byte trailer and the table of three four-byte offsets gives the
  // table start, 15. Adding 3 reaches the low byte of the first offset, which becomes 127 in a
  // list of 59 bytes.
  badOffset[good.size() - 32 - 12 + 3] = '\x7f';  // first offset points nowhere
  // Literals containing NUL are built with an explicit length, as they would otherwise end early.
  // The "key holding a NUL" literal is split after its marker because the following "a" would be
  // taken as another hexadecimal digit. The odd-length UTF-16 case is a byte order mark, one full
  // unit and half of another.
  return {
      {"empty", "", kCFPropertyListReadCorruptError},
      {"header only", "bplist00", kCFPropertyListReadCorruptError},
      {"unknown binary version", "bplist17" + good.substr(8), kCFPropertyListReadUnknownVersionError},
      {"truncated binary", good.substr(0, good.size() - 9), kCFPropertyListReadCorruptError},
      {"binary cut in the objects", good.substr(0, 12), kCFPropertyListReadCorruptError},
      {"wrong binary tag", wrongTag, kCFPropertyListReadCorruptError},
      {"offset outside the data", badOffset, kCFPropertyListReadCorruptError},
      {"array holding itself", Bplist({std::string("\xA1\x00", 2)}), kCFPropertyListReadCorruptError},
      {"reference past the objects", Bplist({std::string("\xA1\x05", 2)}), kCFPropertyListReadCorruptError},
      {"binary nested too deep", DeepBplist(2000), kCFPropertyListReadCorruptError},
      {"shared children expanding to 2^40 objects", SharedBplist(40), kCFPropertyListReadCorruptError},
      {"key holding a NUL",
       Bplist({std::string("\xD1\x01\x02", 3),
               std::string("\x53"
                           "a\0b",
                           4),
               std::string("\x10\x01", 2)}),
       kCFPropertyListReadCorruptError},
      {"UTF-16 key with a lone surrogate",
       Bplist({std::string("\xD1\x01\x02", 3), std::string("\x61\xD8\x00", 3), std::string("\x10\x01", 2)}),
       kCFPropertyListReadCorruptError},
      {"unterminated XML", "<plist version=\"1.0\"><dict><key>a</key><string>b", kCFPropertyListReadCorruptError},
      {"unknown XML element", "<plist version=\"1.0\"><thing/></plist>", kCFPropertyListReadCorruptError},
      {"key without value", "<plist version=\"1.0\"><dict><key>a</key></dict></plist>",
       kCFPropertyListReadCorruptError},
      {"mismatched XML tags", "<plist version=\"1.0\"><array></dict></plist>", kCFPropertyListReadCorruptError},
      {"XML nested too deep", Nested(100000), kCFPropertyListReadCorruptError},
      {"strings: missing semicolon", "\"a\" = \"b\"\n\"c\" = \"d\";", kCFPropertyListReadCorruptError},
      {"strings: unterminated string", "\"a\" = \"b;", kCFPropertyListReadCorruptError},
      {"strings: unterminated comment", "/* never closed\n\"a\" = \"b\";", kCFPropertyListReadCorruptError},
      {"strings: invalid UTF-8", "\"a\" = \"\xC3\x28\";", kCFPropertyListReadCorruptError},
      {"strings: odd UTF-16 length", std::string("\xFF\xFE\x22\x00\x61", 5), kCFPropertyListReadCorruptError},
      {"strings: stray character", "\"a\" = \"b\"; }", kCFPropertyListReadCorruptError},
  };
}

// Accepted inputs come first, so that a reader refusing everything would not pass. Together they
// bracket the limits: 100 levels read in both formats, while 2000 binary or 100000 XML levels do
// not.
TEST(CFPropertyList, MalformedInputGivesAnErrorNeverACrash) {
  // The well-formed base of the binary cases reads.
  ReadResult base = Read(Bplist({std::string("\xA2\x01\x02", 3), "\x51x", std::string("\x10\x07", 2)}));
  ASSERT_NE(base.plist.get(), nullptr);
  EXPECT_EQ(Describe(base.plist), "(\n    x,\n    7\n)");
  ASSERT_NE(Read(DeepBplist(100)).plist.get(), nullptr);
  ASSERT_NE(Read(Nested(100)).plist.get(), nullptr);
  ReadResult shared = Read(SharedBplist(10));  // 2^10 objects: within the bound
  ASSERT_NE(shared.plist.get(), nullptr);
  EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(shared.plist.get())), 2);

  // Each refusal has to be complete: no object, an error with the listed code in the Cocoa domain,
  // and a description that is not empty. The assertion on the error stops the test before a null
  // error is queried.
  for (const BadInput& bad : BadInputs()) {
    ReadResult r = Read(bad.bytes);
    EXPECT_EQ(r.plist.get(), nullptr) << bad.name;
    ASSERT_NE(r.error.get(), nullptr) << bad.name;
    EXPECT_EQ(CFErrorGetCode(r.error), bad.code) << bad.name;
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(r.error), kCFErrorDomainCocoa)) << bad.name;
    Owned<CFStringRef> text(CFErrorCopyDescription(r.error));
    EXPECT_FALSE(Text(text).empty()) << bad.name;
  }
  // A binary date before 1933 (beyond 32-bit seconds) reads into a value
  // that writes again.
  const double early = -3e9;
  uint64_t bits = 0;
  // Copying the bytes gives the double's bit pattern without the undefined behavior of reading it
  // through a pointer to another type.
  std::memcpy(&bits, &early, sizeof bits);
  // 0x33 marks a date in a binary list. Eight bytes of a big-endian double follow, which the loop
  // appends from the highest byte down.
  std::string date("\x33", 1);
  for (int b = 7; b >= 0; --b)
    date += static_cast<char>(bits >> (8 * b));
  ReadResult old = Read(Bplist({date}));
  ASSERT_NE(old.plist.get(), nullptr);
  EXPECT_FALSE(Write(old.plist, kCFPropertyListBinaryFormat_v1_0).empty());
  // Without an error pointer the answer is still null.
  EXPECT_EQ(CFPropertyListCreateWithData(nullptr, Bytes("<plist"), 0, nullptr, nullptr), nullptr);
  // Missing data counts as a failed read as well: with null for the format and error pointers, the
  // answer is simply null.
  EXPECT_EQ(CFPropertyListCreateWithData(nullptr, nullptr, 0, nullptr, nullptr), nullptr);
}

// Covers values the writer cannot express, a format it does not write and a missing value. Each
// must give no data and an error with the stream error code.
TEST(CFPropertyList, UnwritableValuesGiveAnError) {
  Owned<CFMutableDictionaryRef> numberKey = NewDict();
  CFDictionarySetValue(numberKey, Num(kCFNumberIntType, 1), CFSTR("v"));
  Owned<CFMutableArrayRef> holdsItself = NewArray();
  // The array retains itself here, so releasing the wrapper alone could never bring its count to
  // zero.
  CFArrayAppendValue(holdsItself, holdsItself);
  Owned<CFMutableArrayRef> holdsNull = NewArray();
  CFArrayAppendValue(holdsNull, kCFNull);
  Owned<CFMutableArrayRef> deep = NewArray();
  // Wraps the array in a new one on each pass, giving 601 nested arrays. The outer array retains
  // the inner one before the move replaces the wrapper that held it.
  for (int k = 0; k < 600; ++k) {
    Owned<CFMutableArrayRef> outer = NewArray();
    CFArrayAppendValue(outer, deep);
    deep = std::move(outer);
  }
  struct Row {
    const char* name;
    // Borrowed from the wrappers above, which stay in scope until the end of the test.
    CFPropertyListRef plist;
    CFPropertyListFormat format;
  };
  const Row rows[] = {
      {"number key", numberKey.get(), kCFPropertyListXMLFormat_v1_0},
      {"array holding itself", holdsItself.get(), kCFPropertyListBinaryFormat_v1_0},
      {"null value", holdsNull.get(), kCFPropertyListXMLFormat_v1_0},
      {"nested too deep", deep.get(), kCFPropertyListXMLFormat_v1_0},
      {"text format is read-only", CFSTR("x"), kCFPropertyListOpenStepFormat},
      {"nothing", nullptr, kCFPropertyListXMLFormat_v1_0},
  };
  for (const Row& r : rows) {
    CFErrorRef error = nullptr;
    Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, r.plist, r.format, 0, &error));
    Owned<CFErrorRef> owner(error);
    EXPECT_EQ(data.get(), nullptr) << r.name;
    ASSERT_NE(error, nullptr) << r.name;
    EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteStreamError) << r.name;
    // Validation must agree with the writer for these values. The text format row is exempt
    // because its string is a valid property list for XML; only the requested output format makes
    // writing it fail.
    EXPECT_FALSE(CFPropertyListIsValid(r.plist, kCFPropertyListXMLFormat_v1_0) &&
                 r.format != kCFPropertyListOpenStepFormat)
        << r.name;
  }
  CFArrayRemoveAllValues(holdsItself);  // break the cycle so it can be freed
  // Validity in the text format depends on content: the sample with its numbers, dates and data is
  // refused, while a table of strings is accepted. That differs from writing, where the text
  // format was refused above even for a plain string.
  EXPECT_TRUE(CFPropertyListIsValid(EveryType(0), kCFPropertyListBinaryFormat_v1_0));
  EXPECT_FALSE(CFPropertyListIsValid(EveryType(0), kCFPropertyListOpenStepFormat));
  EXPECT_TRUE(CFPropertyListIsValid(Read("\"a\" = \"b\";").plist, kCFPropertyListOpenStepFormat));
}

// The text of numbers, dates and data is checked before libplist reads it:
// it would read garbage as 0 or the epoch and wrap what does not fit.
TEST(CFPropertyList, XMLValueTextIsWellFormedAndInRange) {
  struct Row {
    const char* value;
    bool reads;
  };
  // Limits come in pairs, with the last accepted value in the first half and its neighbor in the
  // second: 2^64 - 1 and 2^64, -2^63 and one less. The dates span 2^31 seconds before 2001 up to
  // 2^31 - 1 after it. Data may contain whitespace and omit its padding, but a single base64
  // character holds only 6 bits and cannot form a byte.
  const Row rows[] = {
      {"<integer>18446744073709551615</integer>", true},
      {"<integer>-9223372036854775808</integer>", true},
      {"<integer> +5 </integer>", true},
      {"<integer>0x7F</integer>", true},
      {"<integer>0</integer>", true},
      {"<real>-1.5e3</real>", true},
      {"<real>.5</real>", true},
      {"<real>+infinity</real>", true},
      {"<date>2009-02-13T23:31:30Z</date>", true},
      {"<date>1932-12-13T20:45:52Z</date>", true},
      {"<date>2069-01-19T03:14:07Z</date>", true},
      {"<data>AAEC\n AwQ=</data>", true},
      {"<data>AAECAw</data>", true},
      {"<data/>", true},
      {"<integer>18446744073709551616</integer>", false},
      {"<integer>-9223372036854775809</integer>", false},
      {"<integer>--5</integer>", false},
      {"<integer>5x</integer>", false},
      {"<integer>010</integer>", false},
      {"<integer></integer>", false},
      {"<integer/>", false},
      {"<integer>1<!-- -->2</integer>", false},
      {"<real>1.5.2</real>", false},
      {"<real>e5</real>", false},
      {"<real>one</real>", false},
      {"<date>2009-02-13</date>", false},
      {"<date>2009-02-30T00:00:00Z</date>", false},
      {"<date>1932-12-13T20:45:51Z</date>", false},
      {"<date>2069-01-19T03:14:08Z</date>", false},
      {"<data>AA=E</data>", false},
      {"<data>A</data>", false},
      {"<data>AA*A</data>", false},
  };
  for (const Row& row : rows) {
    ReadResult r = Read(std::string("<plist version=\"1.0\">") + row.value + "</plist>");
    // Checks both sides, so a row fails if an object comes with an error or if neither is given.
    EXPECT_EQ(r.plist.get() != nullptr, row.reads) << row.value;
    EXPECT_EQ(r.error.get() == nullptr, row.reads) << row.value;
  }
  // What reads has the value written.
  ReadResult hex = Read("<plist version=\"1.0\"><integer>0x7F</integer></plist>");
  int64_t v = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(hex.plist.get()), kCFNumberSInt64Type, &v);
  EXPECT_EQ(v, 127);
  ReadResult date = Read("<plist version=\"1.0\"><date>2001-01-02T00:00:01Z</date></plist>");
  // One day and one second after the 2001 reference date: 86400 + 1.
  EXPECT_EQ(CFDateGetAbsoluteTime(static_cast<CFDateRef>(date.plist.get())), 86401.0);
}

TEST(CFPropertyList, XMLNestingIsBoundedWhateverTheTagSpelling) {
  // Spellings that could mislead a depth count: whitespace inside the tag, an empty element beside
  // an open one, and end tags that are only text in a comment or a CDATA section. Each string
  // opens one more level than it closes.
  for (const char* open : {"<array\n>", "<array\t/><array >", "<dict\r><key>k</key>", "<array><!-- </array> -->",
                           "<array><![CDATA[</array>]]>"}) {
    std::string text = "<plist version=\"1.0\">";
    for (int k = 0; k < 1000; ++k)
      text += open;
    ReadResult r = Read(text);
    EXPECT_EQ(r.plist.get(), nullptr) << open;
    // The elements are never closed, so the input would be refused anyway. Only the message shows
    // that the depth limit was the reason.
    EXPECT_NE(Describe(r.error).find("nesting too deep"), std::string::npos) << open;
  }
}

// A start tag of many attributes is refused before libplist reads it (which
// would take it, attributes unread, as an empty dictionary).
TEST(CFPropertyList, XMLTagsOfManyAttributesAreRefused) {
  std::string text = "<plist version=\"1.0\"><dict";
  // Numbers the names because XML forbids repeating an attribute within a tag; duplicates would be
  // an error of their own.
  for (int k = 0; k < 200000; ++k)
    text += " a" + std::to_string(k) + "=\"1\"";
  ReadResult r = Read(text + "/></plist>");
  EXPECT_EQ(r.plist.get(), nullptr);
  EXPECT_NE(Describe(r.error).find("XML element with more than 256 attributes (line 1)"), std::string::npos)
      << Describe(r.error);
}

// XML 1.0 cannot carry most control characters, U+FFFE or U+FFFF, even as
// references: such strings are refused in XML and kept in binary. A
// carriage return is written as a reference, so it reads back as itself.
TEST(CFPropertyList, XMLWriterRefusesWhatXMLCannotCarry) {
  // A carriage return followed by a line feed is the critical pair, because XML parsers turn it
  // into a single line feed when both are written raw.
  const UniChar kCR[] = {'a', '\r', '\n', 'b'};
  Owned<CFStringRef> cr(CFStringCreateWithCharacters(nullptr, kCR, 4));
  Owned<CFMutableDictionaryRef> d = NewDict();
  CFDictionarySetValue(d, cr, cr);
  std::string xml = Write(d, kCFPropertyListXMLFormat_v1_0);
  EXPECT_NE(xml.find("<string>a&#13;\nb</string>"), std::string::npos) << xml;
  EXPECT_TRUE(CFEqual(Read(xml).plist, d));

  // The lowest and highest nonzero control characters below the space, and the two 16-bit values
  // that XML excludes at the top of the range.
  for (UniChar bad : {UniChar{0x01}, UniChar{0x1F}, UniChar{0xFFFE}, UniChar{0xFFFF}}) {
    const UniChar units[] = {'x', bad};
    Owned<CFStringRef> s(CFStringCreateWithCharacters(nullptr, units, 2));
    for (bool asKey : {false, true}) {
      Owned<CFMutableDictionaryRef> holder = NewDict();
      CFDictionarySetValue(holder, asKey ? s.get() : CFSTR("k"), asKey ? CFSTR("v") : s.get());
      CFErrorRef error = nullptr;
      Owned<CFDataRef> data(CFPropertyListCreateData(nullptr, holder, kCFPropertyListXMLFormat_v1_0, 0, &error));
      Owned<CFErrorRef> owner(error);
      EXPECT_EQ(data.get(), nullptr) << bad;
      // Without an error the expression yields npos, so a missing error fails this check just as a
      // wrong message does.
      EXPECT_NE(error ? Describe(error).find("cannot carry") : std::string::npos, std::string::npos) << bad;
      // The same dictionary survives the binary format, which shows that the refusal comes from
      // XML and not from the string.
      EXPECT_TRUE(CFEqual(Read(Write(holder, kCFPropertyListBinaryFormat_v1_0)).plist, holder)) << bad;
    }
  }
}

// Exercises the calls that report problems as a string instead of an error object. The date of 10
// is a whole number of seconds, so XML loses nothing, and the sample can be built again for the
// comparison.
TEST(CFPropertyList, OlderXMLForms) {
  Owned<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, EveryType(10)));
  ASSERT_NE(xml.get(), nullptr);
  // Searching backward from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(BytesOf(xml).rfind("<?xml", 0), 0u);
  CFStringRef error = nullptr;
  Owned<CFPropertyListRef> back(CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, &error));
  EXPECT_EQ(error, nullptr);
  EXPECT_TRUE(CFEqual(back, EveryType(10)));
  Owned<CFPropertyListRef> bad(
      CFPropertyListCreateFromXMLData(nullptr, Bytes("<plist><dict>"), kCFPropertyListImmutable, &error));
  // The failed read hands over a description, which this wrapper releases. The earlier successful
  // read left the pointer null, so nothing is overwritten.
  Owned<CFStringRef> errorOwner(error);
  EXPECT_EQ(bad.get(), nullptr);
  EXPECT_FALSE(Text(error).empty());
}

// ---- .strings text ------------------------------------------------------------

std::string UTF16(const std::u16string& text, bool bigEndian) {
  // Starts with the byte order mark, then splits each 16-bit unit: "A" becomes 41 00 in
  // little-endian and 00 41 in big-endian order. Characters beyond 16 bits need no special
  // handling, as u16string already stores them as two units.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(CFPropertyList, StringsFilesInEveryEncoding) {
  // Covers comments, escapes, an unquoted key and value, a surrogate pair, a key without a value
  // and a repeated key. Eight entries with "Title" given twice leave seven keys.
  const char16_t* text =
      u"/* Localized texts */\n"
      u"\"Title\" = \"Disc \\\"label\\\"\";   // trailing comment\n"
      u"\"Path\" = \"a\\\\b\";\n"
      u"\"Lines\" = \"one\\ntwo\\tthree\";\n"
      u"\"Euro\" = \"\\U20AC \u00e9\";\n"
      u"\"Clef\" = \"\U0001D11E\";\n"
      u"Unquoted = value.1;\n"
      u"\"Self\";\n"
      u"\"Title\" = \"Disc \\\"label\\\"\";\n";
  std::u16string u16(text);
  std::string utf8;
  {
    // Derives the UTF-8 version from the same text through a string object, so that the encodings
    // cannot drift apart when the table is edited.
    Owned<CFStringRef> s(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(u16.data()),
                                                      static_cast<CFIndex>(u16.size())));
    utf8 = Text(s);
  }
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"UTF-8", utf8},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
      {"UTF-16LE with BOM", UTF16(u16, false)},
      {"UTF-16BE with BOM", UTF16(u16, true)},
  };
  for (const Row& r : rows) {
    ReadResult res = Read(r.bytes);
    ASSERT_NE(res.plist.get(), nullptr) << r.name << ": " << (res.error ? Describe(res.error) : "");
    EXPECT_EQ(res.format, kCFPropertyListOpenStepFormat) << r.name;
    // Has to hold before the cast below, which would otherwise treat some other type as a
    // dictionary.
    ASSERT_EQ(CFGetTypeID(res.plist), CFDictionaryGetTypeID()) << r.name;
    auto d = static_cast<CFDictionaryRef>(res.plist.get());
    EXPECT_EQ(CFDictionaryGetCount(d), 7) << r.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Title"))), "Disc \"label\"") << r.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Path"))), "a\\b") << r.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Lines"))), "one\ntwo\tthree") << r.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Euro"))), "\xE2\x82\xAC \xC3\xA9") << r.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Clef"))), "\xF0\x9D\x84\x9E") << r.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Unquoted"))), "value.1") << r.name;
    // An entry without a value stands for its own key.
    EXPECT_EQ(Text(CFDictionaryGetValue(d, CFSTR("Self"))), "Self") << r.name;
  }
  // A file of comments only is an empty table.
  ReadResult empty = Read("// nothing here\n/* at all */\n");
  ASSERT_NE(empty.plist.get(), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(empty.plist.get())), 0);
  // The error names the line.
  ReadResult bad = Read("\"a\" = \"b\";\n\"c\" = ;\n");
  ASSERT_NE(bad.error.get(), nullptr);
  Owned<CFStringRef> why(CFErrorCopyDescription(bad.error));
  EXPECT_NE(Text(why).find("line 2"), std::string::npos) << Text(why);
}

// Each escape of a strings file's quoted text: the control characters,
// octal (three digits at most) and hexadecimal units, and the characters
// that stand for themselves.
TEST(CFPropertyList, StringsFileEscapes) {
  // An octal escape ends after three digits: \1012 is \101, the letter A, followed by a plain 2.
  // It can also end early, as \7x gives the byte 7 and then x. \U41 has only two hexadecimal
  // digits, ended by the space, and still gives A. An unknown escape such as \q keeps just the
  // character.
  const std::pair<const char*, const char*> cases[] = {
      {"\\n\\t\\r\\a\\b\\f\\v", "\n\t\r\a\b\f\v"},
      {"\\101\\1012\\7x", "AA2\x07x"},
      {"\\u00e9\\U41 \\q\\'\\\\", "\xC3\xA9\x41 q'\\"},
  };
  for (const auto& [escaped, text] : cases) {
    ReadResult r = Read(std::string("\"k\" = \"") + escaped + "\";\n");
    ASSERT_NE(r.plist.get(), nullptr) << escaped << ": " << (r.error ? Describe(r.error) : "");
    EXPECT_EQ(Text(CFDictionaryGetValue(static_cast<CFDictionaryRef>(r.plist.get()), CFSTR("k"))), text) << escaped;
  }
  // \U must be followed by at least one hexadecimal digit.
  ReadResult bad = Read("\"k\" = \"\\Uzz\";\n");
  ASSERT_NE(bad.error.get(), nullptr);
}

// The bytes start with the same mark as a UTF-16 strings file, so the format has to be recognized
// from the text behind it.
TEST(CFPropertyList, UTF16XMLReads) {
  std::u16string xml =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\"><string>\u00e9t\u00e9</string></plist>";
  ReadResult r = Read(UTF16(xml, false));
  ASSERT_NE(r.plist.get(), nullptr) << (r.error ? Describe(r.error) : "");
  EXPECT_EQ(r.format, kCFPropertyListXMLFormat_v1_0);
  EXPECT_EQ(Text(r.plist), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
