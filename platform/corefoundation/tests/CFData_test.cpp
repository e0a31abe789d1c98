/*
 * Exercises data objects: who owns the bytes, how mutable data is edited, how immutable data
 * answers the same calls, and how equality, hash and description treat the contents. Objects are
 * held in Owned wrappers, and their contents are mostly compared through BytesOf as strings with a
 * length, so zero bytes inside them count. Each test builds its own data and shares nothing with
 * the others.
 */
#include <CoreFoundation/CFData.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CFContainerTestSupport.h"

using cftest::Bytes;
using cftest::BytesOf;
using cftest::Describe;
using cftest::Owned;

namespace {

const UInt8* U(const char* s) { return reinterpret_cast<const UInt8*>(s); }

TEST(CFData, NoCopyBorrowsOrAdoptsTheBytes) {
  char stackBytes[] = "borrowed";
  {
    // The length 8 leaves out the terminating zero. The data points into stackBytes, so the array
    // has to outlive d, hence the inner scope.
    Owned<CFDataRef> d(CFDataCreateWithBytesNoCopy(nullptr, U(stackBytes), 8, kCFAllocatorNull));
    EXPECT_EQ(CFDataGetBytePtr(d), U(stackBytes));  // no copy
    stackBytes[0] = 'B';
    EXPECT_EQ(BytesOf(d), "Borrowed");
    // The mutable copy has its own storage, so the append below does not reach stackBytes.
    Owned<CFMutableDataRef> m(CFDataCreateMutableCopy(nullptr, 0, d));
    CFDataAppendBytes(m, U("!"), 1);
    EXPECT_EQ(BytesOf(m), "Borrowed!");
  }
  EXPECT_STREQ(stackBytes, "Borrowed");  // kCFAllocatorNull never frees nor changes

  // Any other deallocator frees the bytes with free(); the leak checker sees it.
  auto* heap = static_cast<UInt8*>(std::malloc(4));
  std::memcpy(heap, "heap", 4);
  // From here the data object owns heap; a free() in the test would release it twice.
  Owned<CFDataRef> adopted(CFDataCreateWithBytesNoCopy(nullptr, heap, 4, kCFAllocatorMalloc));
  EXPECT_EQ(BytesOf(adopted), "heap");
  auto* heap2 = static_cast<UInt8*>(std::malloc(2));
  std::memcpy(heap2, "hi", 2);
  CFRelease(CFDataCreateWithBytesNoCopy(nullptr, heap2, 2, kCFAllocatorDefault));
}

TEST(CFData, MutationsOfMutableData) {
  Owned<CFMutableDataRef> d(CFDataCreateMutable(nullptr, 0));
  CFDataAppendBytes(d, U("hello world"), 11);
  // Five bytes become seven, so the tail " world" moves up by two and the length goes from 11 to
  // 13.
  CFDataReplaceBytes(d, CFRangeMake(0, 5), U("goodbye"), 7);
  EXPECT_EQ(BytesOf(d), "goodbye world");
  CFDataDeleteBytes(d, CFRangeMake(7, 6));
  EXPECT_EQ(BytesOf(d), "goodbye");
  // The source lies inside the buffer that is growing, so the append has to cope with its own
  // storage moving.
  CFDataAppendBytes(d, CFDataGetBytePtr(d), 4);  // from its own bytes
  EXPECT_EQ(BytesOf(d), "goodbyegood");
  // Cuts to "goo" and grows again: the old bytes "db" must not come back.
  CFDataSetLength(d, 3);
  CFDataIncreaseLength(d, 2);
  EXPECT_EQ(BytesOf(d), std::string("goo\0\0", 5));  // growth is zero-filled
  CFDataGetMutableBytePtr(d)[0] = 'G';
  UInt8 out[3] = {};
  CFDataGetBytes(d, CFRangeMake(0, 3), out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "Goo");
  // Out-of-range requests change nothing.
  CFDataReplaceBytes(d, CFRangeMake(4, 9), U("x"), 1);
  CFDataDeleteBytes(d, CFRangeMake(-1, 1));
  // 3 + 5 is 8, past the length of 5. Since out holds just three bytes, nothing may be copied.
  CFDataGetBytes(d, CFRangeMake(3, 5), out);
  EXPECT_EQ(CFDataGetLength(d), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "Goo");
}

TEST(CFData, ImmutableDataIgnoresChangesAndCopiesShare) {
  Owned<CFDataRef> d = Bytes("fixed");
  // The cast changes the pointer type only; the object stays immutable, and the calls have to
  // notice that at run time.
  auto m = reinterpret_cast<CFMutableDataRef>(const_cast<__CFData*>(d.get()));
  CFDataAppendBytes(m, U("x"), 1);
  CFDataSetLength(m, 0);
  EXPECT_EQ(CFDataGetMutableBytePtr(m), nullptr);
  EXPECT_EQ(BytesOf(d), "fixed");
  Owned<CFDataRef> copy(CFDataCreateCopy(nullptr, d));
  // Copying immutable data answers the same object with one more reference, hence the count of 2.
  EXPECT_EQ(copy.get(), d.get());
  EXPECT_EQ(CFGetRetainCount(d), 2);
}

TEST(CFData, EqualityHashAndDescription) {
  // The explicit lengths keep the zero byte, which a plain literal would end at.
  Owned<CFDataRef> a = Bytes(std::string("\x01\xab\0", 3)), b = Bytes(std::string("\x01\xab\0", 3));
  Owned<CFDataRef> c = Bytes(std::string("\x01\xab", 2));
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
  EXPECT_FALSE(CFEqual(a, c));
  EXPECT_TRUE(CFEqual(Bytes(""), Owned<CFDataRef>(CFDataCreate(nullptr, nullptr, 0))));
  std::string text = Describe(a);
  EXPECT_NE(text.find("[3 bytes]"), std::string::npos) << text;
  EXPECT_NE(text.find("{01ab00}"), std::string::npos) << text;
  EXPECT_EQ(CFDataCreate(nullptr, nullptr, 4), nullptr);
  EXPECT_EQ(CFDataCreate(nullptr, U("x"), -1), nullptr);
}

}  // namespace
