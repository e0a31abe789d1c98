/*
 * Checks AAttribVal, a value that carries its own type: the getters' type checks, conversion to
 * and from Core Foundation objects, and comparison. Small helpers build Core Foundation strings
 * and arrays and a pick value, and the tests run tables of such values through the same checks.
 * Errors are compared by the message that RaisedMessage captures, with an empty text expected
 * where a getter matches the type. The conversion tests go both ways, so a change to one direction
 * has to be matched in the other.
 */
#include <printerdb/AAttribVal.h>

#include "TreeSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

using trvutils::AQVString;

namespace {

// The Create call returns a reference the caller must release, and the owner object takes over
// that duty.
TRVCFOwner<CFTypeRef> String(char const* text)
{
    return TRVCFOwner<CFTypeRef>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

// The type callbacks make the array retain its items, so it stays valid apart from the owners they
// came from. The cast only satisfies the C signature; the pointers are copied, not changed.
TRVCFOwner<CFTypeRef> Array(std::vector<CFTypeRef> const& items)
{
    return TRVCFOwner<CFTypeRef>(CFArrayCreate(nullptr, const_cast<void const**>(items.data()),
                                               static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks));
}

// Doesn't require the picked text to be among the values, which the ordering test uses with "a"
// picked from a list holding only "z".
AAttribValPick Pick(char const* picked, std::vector<char const*> const& values)
{
    AAttribValPick pick;
    pick.pick = AAttribVal(picked);
    for (char const* v : values)
        pick.values.push_back(AAttribVal(v));
    return pick;
}

TEST(AttribVal, GettersCheckTheType)
{
    // Each row gives the message expected from the float and the string getter, empty where the
    // getter fits the type. A value of type none fails both.
    struct {
        AAttribVal value;
        char const* floatMessage;
        char const* stringMessage;
    } const cases[] = {
        {AAttribVal(true), "Invalid type in AAttribVal::GetFloat", "Invalid type in AAttribVal::GetString"},
        {AAttribVal(2.5), "", "Invalid type in AAttribVal::GetString"},
        {AAttribVal("s"), "Invalid type in AAttribVal::GetFloat", ""},
        {AAttribVal(), "Invalid type in AAttribVal::GetFloat", "Invalid type in AAttribVal::GetString"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(RaisedMessage([&] { c.value.GetFloat(); }), c.floatMessage);
        EXPECT_EQ(RaisedMessage([&] { c.value.GetString(); }), c.stringMessage);
    }
    // GetData raises with an empty message here, so the message can't tell a failure from success
    // and the code has to be checked too.
    int code = 0;
    EXPECT_EQ(RaisedMessage([] { AAttribVal(1).GetData(); }, &code), "");
    EXPECT_EQ(code, trvutils::kTamselNotReadyError);
    EXPECT_EQ(RaisedMessage([] { AAttribVal(1).GetBoolean(); }), "Invalid type in AAttribVal::GetBoolean");
    // Getters don't convert between number types: 1.0 isn't accepted as an integer although
    // nothing would be lost.
    EXPECT_EQ(RaisedMessage([] { AAttribVal(1.0).GetInteger(); }), "Invalid type in AAttribVal::GetInteger");
}

TEST(AttribVal, ReadsCoreFoundationObjects)
{
    double d = 2.5;
    SInt16 s16 = 3;
    TRVCFOwner<CFTypeRef> dnum(CFNumberCreate(nullptr, kCFNumberDoubleType, &d));
    TRVCFOwner<CFTypeRef> inum(CFNumberCreate(nullptr, kCFNumberSInt16Type, &s16));
    TRVCFOwner<CFTypeRef> data(CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>("\x1b@"), 2));
    TRVCFOwner<CFTypeRef> marker = String("ValuePick");
    TRVCFOwner<CFTypeRef> a = String("a");
    TRVCFOwner<CFTypeRef> b = String("b");
    TRVCFOwner<CFTypeRef> list = Array({a.get(), b.get()});
    // A pick travels as an array of three: the marker string, the picked value and the array of
    // choices. Arrays without the marker, the empty one included, are read as plain arrays.
    TRVCFOwner<CFTypeRef> pick = Array({marker.get(), a.get(), list.get()});
    TRVCFOwner<CFTypeRef> empty = Array({});
    struct {
        CFTypeRef object;
        int type;
    } const cases[] = {
        {dnum.get(), AAttribVal::kTypeFloat}, {inum.get(), AAttribVal::kTypeInteger},
        {a.get(), AAttribVal::kTypeString},   {kCFBooleanTrue, AAttribVal::kTypeBoolean},
        {data.get(), AAttribVal::kTypeData},  {pick.get(), AAttribVal::kTypePick},
        {list.get(), AAttribVal::kTypeArray}, {empty.get(), AAttribVal::kTypeArray},
    };
    for (auto const& c : cases) {
        AAttribVal value(c.object);
        EXPECT_EQ(value.GetType(), c.type);
        // Every form reads back as an equal value.
        TRVCFOwner<CFTypeRef> form = ToCFType(value);
        // Stops the test on null, since the next line builds a value from this pointer.
        ASSERT_NE(form.get(), nullptr);
        EXPECT_TRUE(AAttribVal(form.get()) == value) << c.type;
    }
    // Confirms the content and not just the type: "a" is the picked value, and "a" and "b" are the
    // choices.
    EXPECT_EQ(AAttribVal(pick.get()), AAttribVal(Pick("a", {"a", "b"})));
    EXPECT_EQ(AAttribVal(inum.get()).GetInteger(), 3);

    TRVCFOwner<CFTypeRef> dictionary(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Puts the unsupported dictionary inside an array, to show that items are checked as well and
    // the error isn't swallowed on the way out.
    TRVCFOwner<CFTypeRef> nested = Array({a.get(), dictionary.get()});
    char const* unknown = "Unknown CFTypeRef passed to AAttribVal::AAttribVal(CFTypeRef)";
    EXPECT_EQ(RaisedMessage([&] { AAttribVal v(dictionary.get()); }), unknown);
    EXPECT_EQ(RaisedMessage([&] { AAttribVal v(nested.get()); }), unknown);
    AAttribValPick out;
    // The list is a proper array but lacks the marker, so it is refused as a pick.
    EXPECT_EQ(RaisedMessage([&] { FromCFType(list.get(), out); }),
              "Non-ValuePick value passed to FromCFType(ValuePick)");
    std::vector<AAttribVal> values;
    EXPECT_EQ(RaisedMessage([&] { FromCFType(a.get(), values); }), "not-CFArrayRef object passed!");
    // Null is refused with the same message as an object of the wrong type.
    EXPECT_EQ(RaisedMessage([&] { FromCFType(nullptr, values); }), "not-CFArrayRef object passed!");
}

TEST(AttribVal, FormsOfIntegersAndNoneValues)
{
    // The number is 2 to the power of 32, plus 2. Reading it back as 64 bits shows that the upper
    // half was lost in the conversion and not in this read.
    TRVCFOwner<CFTypeRef> big = ToCFType(AAttribVal(static_cast<long long>(0x100000002LL)));
    SInt64 read = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(big.get()), kCFNumberSInt64Type, &read);
    EXPECT_EQ(read, 2);  // only the low 32 bits travel
    // A value of type none has no Core Foundation form, so callers of ToCFType must expect null.
    EXPECT_EQ(ToCFType(AAttribVal()).get(), nullptr);
    TRVCFOwner<CFTypeRef> list = ToCFType(AAttribVal(std::vector<AAttribVal>{AAttribVal(1), AAttribVal()}));
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(list.get())), 1);  // values of type none are left out
}

TEST(AttribVal, EqualityAndOrdering)
{
    trvutils::ABuffer ab("ab", 2);
    trvutils::ABuffer abc("abc", 3);
    trvutils::ABuffer b("b", 1);
    // Each pair is in strict order. Buffers and arrays compare element by element, and a prefix
    // comes first: "ab" is before "abc", yet "abc" is before "b" despite its length. Picks are
    // decided by the picked value, so "a" is less than "b" although its list holds the larger "z".
    struct {
        AAttribVal less;
        AAttribVal more;
    } const ordered[] = {
        {AAttribVal(1), AAttribVal(2)},
        {AAttribVal(-1.5), AAttribVal(0.5)},
        {AAttribVal("a"), AAttribVal("b")},
        {AAttribVal(false), AAttribVal(true)},
        {AAttribVal(ab), AAttribVal(abc)},
        {AAttribVal(abc), AAttribVal(b)},
        {AAttribVal(std::vector<AAttribVal>{AAttribVal(1)}),
         AAttribVal(std::vector<AAttribVal>{AAttribVal(1), AAttribVal(0)})},
        {AAttribVal(Pick("a", {"z"})), AAttribVal(Pick("b", {"a"}))},
    };
    for (auto const& c : ordered) {
        EXPECT_TRUE(c.less < c.more);
        EXPECT_FALSE(c.more < c.less);
        // Nothing is less than itself, which sorting and ordered containers rely on.
        EXPECT_FALSE(c.less < c.less);
        EXPECT_TRUE(c.less == c.less);
        EXPECT_FALSE(c.less == c.more);
        // Assigns over a value of type none, so the copy has to take on the type along with the
        // content.
        AAttribVal copy;
        copy = c.more;
        EXPECT_TRUE(copy == c.more);
    }
    EXPECT_FALSE(AAttribVal(1) < AAttribVal(2.0));  // different types are unordered
    EXPECT_FALSE(AAttribVal(2.0) < AAttribVal(1));
    // Neither of 1 and 1.0 is less than the other, yet they aren't equal. An ordered container
    // that uses only the less-than operator would therefore take values of different types for the
    // same key.
    EXPECT_FALSE(AAttribVal(1) == AAttribVal(1.0));
    EXPECT_FALSE(AAttribVal() < AAttribVal());
    EXPECT_TRUE(AAttribVal() == AAttribVal());
}

}  // namespace
