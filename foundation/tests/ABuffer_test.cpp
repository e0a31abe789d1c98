/*
 * Checks a byte buffer whose copies share counted storage, and the conversion between C++ values
 * and Core Foundation objects. The buffer tests watch data(), capacity() and use_count() to tell
 * when storage is kept, replaced or split, while the size belongs to each object. The conversion
 * tests mainly send a value out through ToCFType and back through FromCFType. An object of an
 * unsuitable type is expected to raise AQVBadParameterException.
 */
#include <trvutils/ABuffer.h>
#include <trvutils/CFConversion.h>

#include <trvutils/AQVException.h>
#include <trvutils/CriticalRegion.h>

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

namespace tu = trvutils;
using tu::ABuffer;
using tu::ABufferRef;

namespace {

// The length is passed along, so zero bytes inside the buffer do not end the text.
std::string Bytes(ABuffer const& b)
{
    return std::string(reinterpret_cast<char const*>(b.data()), b.size());
}

TEST(ABuffer, ResizeFollowsCapacity)
{
    struct Case {
        char const* name;
        unsigned long start;  // capacity and size at first, filled with 'a'..
        unsigned long newSize;
        bool preserve;
        unsigned long capacity;  // afterwards
        bool sameStorage;
        std::string prefix;  // bytes kept in front
    } const cases[] = {
        {"shrink keeps the storage", 8, 4, false, 8, true, "abcd"},
        {"grow with preserve", 5, 8, true, 8, false, "abcde"},
        {"grow without preserve", 5, 8, false, 8, false, ""},
        {"zero frees", 8, 0, true, 0, false, ""},
        {"grow from nothing", 0, 10, true, 10, false, ""},
        {"same size", 6, 6, false, 6, true, "abcdef"},
    };
    for (Case const& c : cases) {
        ABuffer b(c.start);
        for (unsigned long i = 0; i < c.start; ++i)
            b[i] = static_cast<unsigned char>('a' + i);
        unsigned char const* before = b.data();
        b.resize(c.newSize, c.preserve);
        EXPECT_EQ(b.size(), c.newSize) << c.name;
        EXPECT_EQ(b.capacity(), c.capacity) << c.name;
        // Nothing is checked in the other case, because an allocator may hand out the same address
        // again after a release.
        if (c.sameStorage) {
            EXPECT_EQ(b.data(), before) << c.name;
        }
        // An empty prefix compares nothing: without preserve, or past the old size, the bytes have
        // no expected value.
        EXPECT_EQ(Bytes(b).substr(0, c.prefix.size()), c.prefix) << c.name;
        EXPECT_EQ(b.data() == nullptr, c.capacity == 0) << c.name;
    }
}

TEST(ABuffer, AppendKeepsTheBytesAndGrowsGeometrically)
{
    ABuffer b("hello", 5);
    b.append(ABufferRef("abc", 3));
    EXPECT_EQ(b.size(), 8u);
    EXPECT_GE(b.capacity(), 8u);
    EXPECT_EQ(Bytes(b), "helloabc");
    // The source lies in the storage that growth may replace, so the old bytes must still be there
    // while they are copied. The size goes from 8 to 16.
    b.append(b);  // from its own storage
    EXPECT_EQ(Bytes(b), "helloabchelloabc");
    // Offset 5 is the first "abc", so a reference into the middle of the buffer's own storage must
    // work too; 16 + 3 gives 19 bytes.
    b.append(ABufferRef(b.data() + 5, 3));
    EXPECT_EQ(Bytes(b), "helloabchelloabcabc");
    b.append(ABufferRef(nullptr, 0));
    b.append(ABufferRef("ignored", 0));
    EXPECT_EQ(b.size(), 19u);
    // A reference of length zero drops its pointer, so the letter behind it is out of reach.
    EXPECT_EQ(ABufferRef("x", 0).data(), nullptr);

    ABuffer empty;
    empty.append(ABufferRef("xy", 2));
    EXPECT_EQ(Bytes(empty), "xy");

    // A megabyte in 200-byte pieces moves the storage a few dozen times, not
    // once per piece, and every byte arrives in order.
    ABuffer grown;
    unsigned char piece[200];
    int moves = 0;
    for (unsigned long n = 0; n < 5000; ++n) {
        std::memset(piece, static_cast<int>(n & 0xFF), sizeof piece);
        unsigned char const* before = grown.data();
        grown.append(ABufferRef(piece, sizeof piece));
        // The comparison adds 1 whenever the address changed, which includes the first append,
        // from no storage to some.
        moves += grown.data() != before;
    }
    // Growth from 200 to 1,000,000 bytes is a factor of 5000. Doubling needs about 13 moves and a
    // factor of 1.5 about 21, so 40 leaves room for other growth factors but not for growth by a
    // fixed step.
    EXPECT_LE(moves, 40);
    ASSERT_EQ(grown.size(), 5000u * 200u);
    for (unsigned long n = 0; n < 5000; ++n)
        ASSERT_EQ(grown[n * 200 + 199], static_cast<unsigned char>(n & 0xFF)) << n;

    // The spare room of shared storage is left alone: each copy appends
    // into storage of its own.
    ABuffer shared(grown);
    // Without spare room an append would have to move anyway, and the test would show nothing
    // about sharing.
    ASSERT_GT(grown.capacity(), grown.size());
    shared.append(ABufferRef("z", 1));
    grown.append(ABufferRef("w", 1));
    // Index 1,000,000 is the first byte after the common part. Had both written into the same
    // spare room, the later 'w' would show up here as well.
    EXPECT_EQ(shared[5000 * 200], 'z');
    EXPECT_EQ(grown[5000 * 200], 'w');
    EXPECT_EQ(shared[0], grown[0]);
}

TEST(ABuffer, CopiesShareStorageUntilMadeUnique)
{
    ABuffer a("data", 4);
    EXPECT_EQ(a.use_count(), 1);
    {
        ABuffer b(a);
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(b.data(), a.data());
        // Shrinking b to 2 neither touches the shared bytes nor detaches b, so a still reports 4.
        b.resize(2, false);  // the size is per object
        EXPECT_EQ(a.size(), 4u);

        // From here b has storage of its own, holding the same bytes, so the write to b[0] must
        // not reach a.
        b.MakeUnique();
        EXPECT_NE(b.data(), a.data());
        EXPECT_EQ(a.use_count(), 1);
        b[0] = 'D';
        EXPECT_EQ(Bytes(a), "data");
        EXPECT_EQ(Bytes(b), "Da");

        ABuffer c(a);
        // The copy raised the count to 2; leaving the old storage brings it back to 1. Only the
        // first four of the ten bytes have a known value.
        c.resize(10, true);  // growth takes new storage; a keeps the old
        EXPECT_EQ(a.use_count(), 1);
        EXPECT_EQ(Bytes(c).substr(0, 4), "data");
    }
    unsigned char const* before = a.data();
    a.MakeUnique();  // the only holder: nothing happens
    EXPECT_EQ(a.data(), before);
    // An empty buffer has no storage, hence no holder to count.
    EXPECT_EQ(ABuffer().use_count(), 0);
}

TEST(ABuffer, CopiesOnRegisteredThreadsKeepTheCountExact)
{
    // Both threads register before the copying starts, and each unregisters when it is done.
    __qv_register_thread();
    ABuffer const shared("bytes", 5);
    std::atomic<bool> registered{false};
    auto copyMany = [&] {
        // Each pass takes and drops two references, so the two threads make 400,000 increments and
        // as many decrements on one counter. A single lost update would leave the final count
        // different from 1.
        for (int i = 0; i < 100000; ++i) {
            ABuffer copy(shared);
            ABuffer another(copy);
        }
    };
    std::thread second([&] {
        __qv_register_thread();
        registered = true;
        copyMany();
        __qv_unregister_thread();
    });
    // Waiting here keeps this thread from copying before the other has registered.
    while (!registered)
        std::this_thread::yield();
    copyMany();
    second.join();
    __qv_unregister_thread();
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(ABuffer, IndexAtTheSizeRaises)
{
    ABuffer b(8);
    // The capacity stays 8, so index 4 still lies inside the storage. The bound that counts is the
    // size.
    b.resize(4, false);
    try {
        b[4] = 0;
        FAIL() << "no exception";
    } catch (tu::AQVBadParameterException const& e) {
        EXPECT_STREQ(e.what(), "Bad index passed to ABuffer::operator[] (code -50)");
    }
    // The const operator[] is a separate overload and has to check the index as well.
    EXPECT_THROW(static_cast<ABuffer const&>(b)[100], tu::AQVBadParameterException);
    EXPECT_NO_THROW(b[3] = 1);
}

TEST(ABuffer, ImpossibleSizesRaise)
{
    EXPECT_THROW(ABuffer(std::numeric_limits<unsigned long>::max() - 8), tu::AQVInternalException);
    ABuffer b("ab", 2);
    // 2 plus the largest unsigned long wraps around to 1, which would look as if it fitted the
    // present storage. The sum has to be checked before it is used, and the failed append must
    // leave the old bytes in place.
    EXPECT_THROW(b.append(ABufferRef("x", std::numeric_limits<unsigned long>::max())), tu::AQVInternalException);
    EXPECT_EQ(Bytes(b), "ab");
}

// Every number type goes out as its Core Foundation type and comes back.
template <class T>
void ExpectNumberRoundTrip(T value, CFNumberType expectedType)
{
    TRVCFOwner<CFTypeRef> cf = tu::ToCFType(value);
    // An assertion, because CFNumberGetType must not be given null.
    ASSERT_NE(cf.get(), nullptr);
    EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(cf.get())), expectedType);
    T back{};
    EXPECT_TRUE(tu::FromCFType(cf.get(), &back));
    EXPECT_EQ(back, value);
}

TEST(CFConversion, NumbersRoundTrip)
{
    ExpectNumberRoundTrip(2.5, kCFNumberFloat64Type);  // the stored type of a double
    ExpectNumberRoundTrip(1.25f, kCFNumberFloat32Type);
    ExpectNumberRoundTrip(-9000000000LL, kCFNumberSInt64Type);
    // Core Foundation has no unsigned number types, so the value travels as the signed one with
    // the same bits and is turned back on return. This one is stored as -446744073709551616; in
    // the same way 3000000000 becomes -1294967296, 60000 becomes -5536 and 200 becomes -56.
    ExpectNumberRoundTrip(18000000000000000000ULL, kCFNumberSInt64Type);
    ExpectNumberRoundTrip(-5L, kCFNumberSInt64Type);
    ExpectNumberRoundTrip(7UL, kCFNumberSInt64Type);
    ExpectNumberRoundTrip(-70000, kCFNumberSInt32Type);
    ExpectNumberRoundTrip(3000000000u, kCFNumberSInt32Type);
    ExpectNumberRoundTrip(static_cast<short>(-300), kCFNumberSInt16Type);
    ExpectNumberRoundTrip(static_cast<unsigned short>(60000), kCFNumberSInt16Type);
    ExpectNumberRoundTrip(static_cast<signed char>(-100), kCFNumberSInt8Type);
    ExpectNumberRoundTrip(static_cast<unsigned char>(200), kCFNumberSInt8Type);

    int truncated = 0;
    // The result false reports a lossy conversion, yet the truncated value is still written. The
    // temporary owner lives until the end of the full expression, so get() remains valid during
    // the call.
    EXPECT_FALSE(tu::FromCFType(tu::ToCFType(2.5).get(), &truncated));
    EXPECT_EQ(truncated, 2);
    EXPECT_THROW(tu::FromCFType(CFSTR("2"), &truncated), tu::AQVBadParameterException);
    EXPECT_THROW(tu::FromCFType(nullptr, &truncated), tu::AQVBadParameterException);
}

TEST(CFConversion, PlainValuesAndWrappers)
{
    bool flag = false;
    EXPECT_TRUE(tu::FromCFType(tu::ToCFType(true).get(), &flag));
    // For booleans the result follows the value read, so false here does not mean a failure.
    EXPECT_FALSE(tu::FromCFType(tu::ToCFType(false).get(), &flag));
    EXPECT_EQ(tu::ToCFType(true).get(), kCFBooleanTrue);
    // A number is not taken for a boolean, not even 1.
    EXPECT_THROW(tu::FromCFType(tu::ToCFType(1).get(), &flag), tu::AQVBadParameterException);

    tu::AQVString text;
    tu::FromCFType(tu::ToCFType("caf\xC3\xA9").get(), &text);
    EXPECT_STREQ(text.GetUTF8String(), "caf\xC3\xA9");
    tu::AQVString const original("held");
    TRVCFOwner<CFTypeRef> same = tu::ToCFType(original);
    // No copy is made: the object handed out is the one the string already holds.
    EXPECT_EQ(same.get(), original.GetCFString());
    // Null empties a text, whereas for numbers and arrays it raises.
    tu::FromCFType(nullptr, &text);
    EXPECT_TRUE(text.IsEmpty());

    void const* lent = nullptr;
    tu::FromCFType(CFSTR("x"), &lent);
    // Comparing addresses works because equal CFSTR literals share one constant object.
    EXPECT_EQ(lent, CFSTR("x"));
    EXPECT_EQ(tu::ToCFType(static_cast<void const*>(nullptr)).get(), nullptr);
    EXPECT_EQ(tu::ToCFType(static_cast<void const*>(CFSTR("x"))).get(), CFSTR("x"));

    // The explicit length matters, as the first byte is zero and would end a C string at once.
    ABuffer bytes("\x00\x01\x02", 3);
    TRVCFOwner<CFTypeRef> data = tu::ToCFType(bytes);
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(data.get())), 3);
    // Starts with another size, so the conversion has to replace size and content together.
    ABuffer back(1);
    tu::FromCFType(data.get(), &back);
    EXPECT_EQ(Bytes(back), std::string("\x00\x01\x02", 3));
    EXPECT_THROW(tu::FromCFType(CFSTR("x"), &back), tu::AQVBadParameterException);

    tu::AArray array;
    array.Append(CFSTR("a"));
    // The const overload hands out the plain array and the next line's overload the mutable one.
    EXPECT_EQ(tu::ToCFType(static_cast<tu::AArray const&>(array)).get(), array.Get());
    EXPECT_EQ(tu::ToCFType(array).get(), array.GetMutable());
    tu::AArray arrayBack;
    tu::FromCFType(array.Get(), &arrayBack);
    EXPECT_EQ(arrayBack.GetCount(), 1u);
    EXPECT_THROW(tu::FromCFType(nullptr, &arrayBack), tu::AQVBadParameterException);

    tu::ADictionary dictionary;
    dictionary.SetData("k", 1);
    EXPECT_EQ(tu::ToCFType(dictionary).get(), dictionary.Get());
    tu::ADictionary dictionaryBack;
    tu::FromCFType(dictionary.Get(), &dictionaryBack);
    EXPECT_TRUE(dictionaryBack == dictionary);
    EXPECT_NE(dictionaryBack.Get(), dictionary.Get());  // a mutable copy
}

TEST(CFConversion, TextIntoCallerBuffersIsBounded)
{
    TRVCFOwner<CFTypeRef> text = tu::ToCFType("hello");
    // Five letters and the terminator fill the buffer exactly.
    char buffer[6];
    tu::FromCFType(text.get(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "hello");

    // One byte too short for "hello" with its terminator. The filling would show if the failed
    // call left the old text behind.
    char small[5] = "xxxx";
    EXPECT_THROW(tu::FromCFType(text.get(), small, sizeof small), tu::AQVBadParameterException);
    EXPECT_STREQ(small, "");  // nothing written past the bound, the text is left empty
    // With length 0 there is no room even for a terminator, so the call can only raise.
    EXPECT_THROW(tu::FromCFType(text.get(), small, 0), tu::AQVBadParameterException);
    EXPECT_THROW(tu::FromCFType(tu::ToCFType(3).get(), buffer, sizeof buffer), tu::AQVBadParameterException);

    std::string out;
    // A std::string target has no bound to pass, so a long text must arrive whole.
    tu::FromCFType(tu::ToCFType(std::string(5000, 'z').c_str()).get(), &out);
    EXPECT_EQ(out, std::string(5000, 'z'));
}

TEST(CFConversion, RectanglesAndResolutions)
{
    // Four different values, so that any two edges exchanged on the way would be noticed.
    PMRect const rect{1, 2, 3, 4};  // top, left, bottom, right
    TRVCFOwner<CFTypeRef> cfRect = tu::ToCFType(rect);
    auto array = static_cast<CFArrayRef>(cfRect.get());
    ASSERT_EQ(CFArrayGetCount(array), 4);
    // The array order differs from the order of the struct members: {1, 2, 3, 4} goes out as 2, 4,
    // 1, 3.
    double const expected[] = {2, 4, 1, 3};  // left, right, top, bottom
    for (CFIndex i = 0; i < 4; ++i) {
        double v = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(array, i)), kCFNumberDoubleType, &v);
        EXPECT_EQ(v, expected[i]);
    }
    PMRect back{};
    tu::FromCFType(cfRect.get(), &back);
    EXPECT_EQ(back.top, 1);
    EXPECT_EQ(back.left, 2);
    EXPECT_EQ(back.bottom, 3);
    EXPECT_EQ(back.right, 4);

    PMResolution const resolution{720, 360};
    PMResolution resolutionBack{};
    tu::FromCFType(tu::ToCFType(resolution).get(), &resolutionBack);
    EXPECT_EQ(resolutionBack.hRes, 720);
    EXPECT_EQ(resolutionBack.vRes, 360);

    // Too few elements, or elements that are not numbers.
    tu::AArray three;
    for (int i = 0; i < 3; ++i)
        three.Append(tu::ToCFType(1.0).get());
    EXPECT_THROW(tu::FromCFType(three.Get(), &back), tu::AQVBadParameterException);
    tu::AArray one;
    one.Append(tu::ToCFType(1.0).get());
    EXPECT_THROW(tu::FromCFType(one.Get(), &resolutionBack), tu::AQVBadParameterException);
    // The count of two is right for a resolution, so here the element type alone must cause the
    // exception.
    tu::AArray words;
    words.Append(CFSTR("a"));
    words.Append(CFSTR("b"));
    EXPECT_THROW(tu::FromCFType(words.Get(), &resolutionBack), tu::AQVBadParameterException);
}

}  // namespace
