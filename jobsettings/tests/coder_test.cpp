/*
 * Checks how typed values are written into a dictionary by key and read back, with the result code
 * as the contract: 0 for done, 1 for a key that is not there, 2 for an item that does not convert
 * or for a call without a key. The first tests decode hand-made items, the later ones write
 * through the coder and read through the decoder over one dictionary. Outputs start at a known
 * value, because a decode that fails has to leave its output alone. Results are turned into text
 * so that one table can cover each output type.
 */
#include "storage/ADictionaryValueCoder.h"
#include "storage/ADictionaryValueDecoder.h"
#include <testsupport/QVText.h>
#include <trvutils/AArray.h>
#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;
using trv::AArray;
using trv::ABuffer;

using trv::ADictionary;
using trv::AQVString;

namespace {

using testsupport::Text;

// CFNumberCreate hands back a reference the caller must release, so it goes straight into an
// owner. In a call such as SetData(key, Number(1).get()) that owner lives until the end of the
// statement, so the receiver must hold its own reference by then.
TRVCFOwner<CFNumberRef> Number(int n)
{
    // The type constant tells Core Foundation how many bytes to read through the pointer, so it
    // has to match the parameter: four bytes for this int.
    return TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &n));
}

// The literal picks the overload: Number(2) stores a 32-bit integer, Number(2.5) a double, and
// Number(2.0) would store a double too.
TRVCFOwner<CFNumberRef> Number(double d)
{
    return TRVCFOwner<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &d));
}

// One dictionary holding an item of every kind the decoder meets.
ADictionary MakeItems()
{
    // The key "nothing" has to stay out of this dictionary, since the rows for missing items ask
    // for it.
    ADictionary d;
    d.SetData(AQVString("bool"), true);
    d.SetData(AQVString("one"), Number(1).get());
    d.SetData(AQVString("two"), Number(2).get());
    d.SetData(AQVString("half"), Number(2.5).get());
    d.SetData(AQVString("TRUE"), AQVString("TRUE"));
    d.SetData(AQVString("false"), AQVString("false"));
    d.SetData(AQVString("True"), AQVString("True"));
    d.SetData(AQVString("YES"), AQVString("YES"));
    // This is the text "1", while the number 1 is stored under "one". They decode differently: as
    // a boolean the number gives true, the text gives code 2.
    d.SetData(AQVString("text1"), AQVString("1"));
    d.SetData(AQVString("seven"), AQVString("7"));
    d.SetData(AQVString("pi"), AQVString("3.25"));
    unsigned char const bytes[] = {1, 2, 3};
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes, 3));
    d.SetData(AQVString("data"), data.get());
    // Only the kind of this item matters, not the moment it names: it is an item that has no
    // string form for the decoder.
    TRVCFOwner<CFDateRef> date(CFDateCreate(nullptr, 0.0));
    d.SetDataAsCFType(AQVString("date"), date.get());
    // The boolean stands last, so an integer list decode meets two good elements, 1 and 7, before
    // it fails. The output must still be the initial [-1], not a partial [1,7].
    AArray mixed;
    mixed.Append(Number(1).get());
    mixed.Append(AQVString("7").GetCFString());
    mixed.Append(kCFBooleanTrue);
    d.SetData(AQVString("numberTextBool"), mixed);
    // The same list without the boolean converts as a whole, to integers, doubles or strings.
    AArray numbers;
    numbers.Append(Number(1).get());
    numbers.Append(AQVString("7").GetCFString());
    d.SetData(AQVString("numberText"), numbers);
    // Here the first element is a good string and the second is not, so a string list decode also
    // fails after it has begun.
    AArray withData;
    withData.Append(AQVString("a").GetCFString());
    withData.Append(data.get());
    d.SetData(AQVString("textData"), withData);
    d.SetData(AQVString("empty"), AArray());
    return d;
}

// The general template has no body, so a type without a specialization below fails to link instead
// of printing something meaningless.
template <class T>
std::string Render(T const& v);
template <>
std::string Render(bool const& v)
{
    return v ? "true" : "false";
}
template <>
std::string Render(int const& v)
{
    return std::to_string(v);
}
template <>
std::string Render(double const& v)
{
    char b[32];
    // %g drops trailing zeros and keeps six significant digits, so 2.5 gives "2.5", 7.0 gives "7"
    // and the initial -1.0 gives "-1". The table's expected texts are written that way.
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
template <>
std::string Render(AQVString const& v)
{
    return Text(v);
}
template <>
std::string Render(ABuffer const& v)
{
    // Only the size is shown, so an untouched empty buffer reads "bytes:0". The bytes themselves
    // are compared in the round-trip test.
    return "bytes:" + std::to_string(v.size());
}
template <class T>
std::string RenderList(std::vector<T> const& v)
{
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The comma goes before each element but the first: 1 and 7 give "[1,7]", and an empty
        // list gives "[]".
        out += (i ? "," : "") + Render(v[i]);
    }
    return out + "]";
}
template <>
std::string Render(std::vector<AQVString> const& v)
{
    return RenderList(v);
}
template <>
std::string Render(std::vector<int> const& v)
{
    return RenderList(v);
}
template <>
std::string Render(std::vector<double> const& v)
{
    return RenderList(v);
}

// Runs one keyed decode into an output that starts at `initial` and
// renders the result code and the output.
template <class T>
std::pair<int, std::string> DecodeWith(int (trv::ISettingValueDecoder::*decode)(AQVString const&, T&) const,
                                       trv::ISettingValueDecoder const& decoder, char const* key, T initial)
{
    // Working on a variable that starts at a known value is what lets the rendered text show
    // whether a failed decode wrote to it.
    T out = initial;
    // Each decode method has a form with a key and one without. The parameter type of this
    // function selects the keyed one when a caller passes the method's address.
    int const code = (decoder.*decode)(AQVString(key), out);
    return {code, Render(out)};
}

using D = trv::ISettingValueDecoder;

}  // namespace

TEST(DictionaryDecoder, ResultCodesAndConversions)
{
    ADictionary const items = MakeItems();
    // The decoder is given a pointer, so the dictionary is declared first and outlives it.
    trv::ADictionaryValueDecoder const decoder(&items);

    struct Case {
        char const* what;
        std::function<std::pair<int, std::string>()> run;
        int code;
        char const* output;  // the untouched initial value unless the code is 0
    };
    // The inner function runs only in the loop at the end, when this key parameter is gone, so the
    // key is captured by value. The decoder is a local of the test and can be captured by
    // reference.
    auto boolean = [&](char const* key) {
        return [&, key] { return DecodeWith<bool>(&D::DecodeBool, decoder, key, false); };
    };
    // No item decodes to -1, so "-1" in a row means the output was not touched.
    auto integer = [&](char const* key) {
        return [&, key] { return DecodeWith<int>(&D::DecodeInteger, decoder, key, -1); };
    };
    auto real = [&](char const* key) {
        return [&, key] { return DecodeWith<double>(&D::DecodeDouble, decoder, key, -1.0); };
    };
    auto text = [&](char const* key) {
        return [&, key] { return DecodeWith<AQVString>(&D::DecodeString, decoder, key, AQVString("old")); };
    };
    auto url = [&](char const* key) {
        return [&, key] { return DecodeWith<AQVString>(&D::DecodeURLText, decoder, key, AQVString("old")); };
    };
    auto data = [&](char const* key) {
        return [&, key] { return DecodeWith<ABuffer>(&D::DecodeData, decoder, key, ABuffer()); };
    };
    auto texts = [&](char const* key) {
        return [&, key] {
            return DecodeWith<std::vector<AQVString>>(&D::DecodeStringList, decoder, key, {AQVString("old")});
        };
    };
    auto ints = [&](char const* key) {
        return [&, key] { return DecodeWith<std::vector<int>>(&D::DecodeIntegerList, decoder, key, {-1}); };
    };
    auto reals = [&](char const* key) {
        return [&, key] { return DecodeWith<std::vector<double>>(&D::DecodeDoubleList, decoder, key, {-1.0}); };
    };

    // Conversions do not work in both directions: the number 1 reads as a boolean, but a boolean
    // does not read as an integer. A double read as an integer loses its fraction, 2.5 giving 2.
    // An empty list is a success that replaces the initial [-1] with [], unlike a missing one,
    // which gives code 1.
    Case const cases[] = {
        {"bool from boolean", boolean("bool"), 0, "true"},
        {"bool from number 1", boolean("one"), 0, "true"},
        {"bool from number 2", boolean("two"), 2, "false"},
        {"bool from \"TRUE\"", boolean("TRUE"), 0, "true"},
        {"bool from \"false\"", boolean("false"), 0, "false"},
        {"bool from \"True\"", boolean("True"), 2, "false"},
        {"bool from \"YES\"", boolean("YES"), 2, "false"},
        {"bool from \"1\"", boolean("text1"), 2, "false"},
        {"bool from data", boolean("data"), 2, "false"},
        {"bool missing", boolean("nothing"), 1, "false"},
        {"integer from number", integer("two"), 0, "2"},
        {"integer from double", integer("half"), 0, "2"},
        {"integer from text", integer("seven"), 0, "7"},
        {"integer from boolean", integer("bool"), 2, "-1"},
        {"integer missing", integer("nothing"), 1, "-1"},
        {"double from number", real("half"), 0, "2.5"},
        {"double from text", real("pi"), 0, "3.25"},
        {"double from data", real("data"), 2, "-1"},
        {"string from text", text("seven"), 0, "7"},
        {"string from number", text("two"), 0, "2"},
        {"string from double", text("half"), 0, "2.5"},
        {"string from date", text("date"), 2, "old"},
        {"string missing", text("nothing"), 1, "old"},
        {"url text like string", url("seven"), 0, "7"},
        {"url text from date", url("date"), 2, "old"},
        {"data from data", data("data"), 0, "bytes:3"},
        {"data from text", data("seven"), 2, "bytes:0"},
        {"integer list with a boolean", ints("numberTextBool"), 2, "[-1]"},
        {"integer list of number and text", ints("numberText"), 0, "[1,7]"},
        {"double list of number and text", reals("numberText"), 0, "[1,7]"},
        {"string list of number and text", texts("numberText"), 0, "[1,7]"},
        {"string list with data", texts("textData"), 2, "[old]"},
        {"empty list", ints("empty"), 0, "[]"},
        {"list from text", ints("seven"), 2, "[-1]"},
        {"list missing", texts("nothing"), 1, "[old]"},
    };
    for (Case const& c : cases) {
        auto const [code, output] = c.run();
        // Both checks are non-fatal, so a bad row reports its code and its output together and the
        // remaining rows still run.
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(output, c.output) << c.what;
    }
}

TEST(DictionaryDecoder, BooleanFromBooleanTextIsLookedUpExactly)
{
    ADictionary d;
    // Built before the item exists: each row writes to the dictionary and reads through this same
    // decoder, so it must look at the dictionary itself at each call and not at a snapshot.
    trv::ADictionaryValueDecoder const decoder(&d);
    struct Row {
        char const* text;
        int code;
        bool value;
    };
    for (Row const row :
         {Row{"FALSE", 0, false}, Row{"TRUE", 0, true}, Row{"false", 0, false}, Row{"true", 0, true},
          Row{"True", 2, true}, Row{"tRUE", 2, true}, Row{"", 2, true}, Row{"truex", 2, true}, Row{"0", 2, true}}) {
        d.SetData(AQVString("key"), AQVString(row.text));
        // Starting at true separates the two outcomes: "false" has to turn it to false, while a
        // refused text such as "True" has to leave it true.
        bool value = true;
        EXPECT_EQ(decoder.DecodeBool(AQVString("key"), value), row.code) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
}

TEST(DictionaryDecoder, NeverRaisesForAnEmptyOrMissingDictionary)
{
    ADictionary emptied;
    emptied.Delete();
    // The casts give both entries one type, without which the list's element type could not be
    // deduced from nullptr and an address.
    for (ADictionary const* dictionary :
         {static_cast<ADictionary const*>(nullptr), static_cast<ADictionary const*>(&emptied)}) {
        trv::ADictionaryValueDecoder const decoder(dictionary);
        int n = 5;
        EXPECT_FALSE(decoder.ContainsKey(AQVString("key")));
        // Without a usable dictionary the answer is the one for a missing key, 1, and not the 2 of
        // a failed conversion.
        EXPECT_EQ(decoder.DecodeInteger(AQVString("key"), n), 1);
        EXPECT_EQ(n, 5);
    }
}

TEST(DictionaryCoderAndDecoder, KeylessFormsAreNotSupported)
{
    ADictionary d;
    trv::ADictionaryValueCoder coder(&d);
    trv::ADictionaryValueDecoder const decoder(&d);
    ABuffer buffer;
    std::vector<AQVString> texts;
    std::vector<int> ints;
    std::vector<double> reals;
    AQVString text("x");
    // The values differ from the defaults of their types, so a keyless decode that reset its
    // output would show up below.
    bool b = true;
    int i = 3;
    double r = 1.5;
    int const coded[] = {coder.EncodeBool(true),        coder.EncodeInteger(1),        coder.EncodeDouble(1.0),
                         coder.EncodeString(text),      coder.EncodeData(buffer),      coder.EncodeStringList(texts),
                         coder.EncodeIntegerList(ints), coder.EncodeDoubleList(reals), coder.EncodeURLText(text)};
    for (int code : coded) {
        EXPECT_EQ(code, 2);
    }
    // Code 2 alone would not show that nothing was stored, so the count is checked after the nine
    // refused writes.
    EXPECT_EQ(d.GetCount(), 0u);
    int const decoded[] = {
        decoder.DecodeBool(b),           decoder.DecodeInteger(i),        decoder.DecodeDouble(r),
        decoder.DecodeString(text),      decoder.DecodeData(buffer),      decoder.DecodeStringList(texts),
        decoder.DecodeIntegerList(ints), decoder.DecodeDoubleList(reals), decoder.DecodeURLText(text)};
    for (int code : decoded) {
        EXPECT_EQ(code, 2);
    }
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(r, 1.5);
    EXPECT_EQ(Text(text), "x");
}

TEST(DictionaryCoderAndDecoder, EveryKeyWrittenReadsBack)
{
    ADictionary d;
    trv::ADictionaryValueCoder coder(&d);
    unsigned char const bytes[] = {9, 8, 7, 6};
    std::vector<AQVString> const texts{AQVString("a"), AQVString("b c")};
    // The last value is the largest a signed 32-bit integer can hold, so a narrower or lossy store
    // would change it.
    std::vector<int> const ints{-3, 0, 2147483647};
    // 0.03 has no exact binary form. It compares equal afterwards only if it was kept as a full
    // double and never passed through a float or a shortened text.
    std::vector<double> const reals{0.03, -1.5};
    // Writes use the fatal check, since reading back an item that was not written would only add
    // misleading failures.
    ASSERT_EQ(coder.EncodeBool(AQVString("b"), true), 0);
    ASSERT_EQ(coder.EncodeInteger(AQVString("i"), -42), 0);
    ASSERT_EQ(coder.EncodeDouble(AQVString("d"), 0.1), 0);
    ASSERT_EQ(coder.EncodeString(AQVString("s"), AQVString("text")), 0);
    ASSERT_EQ(coder.EncodeData(AQVString("data"), ABuffer(bytes, sizeof bytes)), 0);
    ASSERT_EQ(coder.EncodeStringList(AQVString("sl"), texts), 0);
    ASSERT_EQ(coder.EncodeIntegerList(AQVString("il"), ints), 0);
    ASSERT_EQ(coder.EncodeDoubleList(AQVString("dl"), reals), 0);
    // The same text goes in under "u" and "u2" by two different methods, so that the stored
    // objects can be compared at the end.
    ASSERT_EQ(coder.EncodeURLText(AQVString("u"), AQVString("file:///tmp/a b")), 0);
    ASSERT_EQ(coder.EncodeString(AQVString("u2"), AQVString("file:///tmp/a b")), 0);
    // A second write replaces the item.
    ASSERT_EQ(coder.EncodeInteger(AQVString("i"), 42), 0);

    trv::ADictionaryValueDecoder const decoder(&d);
    bool b = false;
    int i = 0;
    double r = 0;
    AQVString s, u;
    ABuffer data;
    std::vector<AQVString> sl;
    std::vector<int> il;
    std::vector<double> dl;
    EXPECT_EQ(decoder.DecodeBool(AQVString("b"), b), 0);
    EXPECT_EQ(decoder.DecodeInteger(AQVString("i"), i), 0);
    EXPECT_EQ(decoder.DecodeDouble(AQVString("d"), r), 0);
    EXPECT_EQ(decoder.DecodeString(AQVString("s"), s), 0);
    EXPECT_EQ(decoder.DecodeData(AQVString("data"), data), 0);
    EXPECT_EQ(decoder.DecodeStringList(AQVString("sl"), sl), 0);
    EXPECT_EQ(decoder.DecodeIntegerList(AQVString("il"), il), 0);
    EXPECT_EQ(decoder.DecodeDoubleList(AQVString("dl"), dl), 0);
    EXPECT_EQ(decoder.DecodeURLText(AQVString("u"), u), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(r, 0.1);
    EXPECT_EQ(Text(s), "text");
    // Fatal, because memcmp on the next line would read past the end of a shorter buffer.
    ASSERT_EQ(data.size(), sizeof bytes);
    EXPECT_EQ(std::memcmp(data.data(), bytes, sizeof bytes), 0);
    EXPECT_EQ(Render(sl), "[a,b c]");
    EXPECT_EQ(il, ints);
    EXPECT_EQ(dl, reals);
    EXPECT_EQ(Text(u), "file:///tmp/a b");

    // A URL text is stored exactly as a string is.
    void const* a = nullptr;
    void const* c = nullptr;
    d.GetDataAsCFType(AQVString("u"), &a);
    d.GetDataAsCFType(AQVString("u2"), &c);
    EXPECT_TRUE(CFEqual(a, c));
    // CFEqual compares contents and is false for objects of different types, so checking the type
    // of one item settles it for both.
    EXPECT_EQ(CFGetTypeID(a), CFStringGetTypeID());
    // Integer lists hold 32-bit numbers, double lists double numbers.
    AArray stored;
    d.GetData(AQVString("il"), &stored);
    EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(stored.GetValue(0))), kCFNumberSInt32Type);
    d.GetData(AQVString("dl"), &stored);
    // This check accepts any floating-point width. That no precision was lost is shown by the
    // exact comparison of the list above.
    EXPECT_TRUE(CFNumberIsFloatType(static_cast<CFNumberRef>(stored.GetValue(0))));

    // A coder without a dictionary refuses to write instead of crashing.
    trv::ADictionaryValueCoder nowhere(nullptr);
    // Writing has no counterpart to a missing key, so a null dictionary raises here, whereas the
    // decoder answers code 1 for it.
    EXPECT_THROW(nowhere.EncodeInteger(AQVString("i"), 1), trv::AQVNotReadyException);
}

TEST(DictionaryDecoder, DataDoesNotWriteIntoSharedStorage)
{
    ADictionary d;
    unsigned char const bytes[] = {1, 2};
    TRVCFOwner<CFDataRef> data(CFDataCreate(nullptr, bytes, 2));
    d.SetData(AQVString("data"), data.get());
    ABuffer target(4);
    // The fill comes before the copy below, so that both buffers hold 0xAA when the decode starts.
    std::memset(target.data(), 0xAA, 4);
    ABuffer const sharer = target;
    trv::ADictionaryValueDecoder const decoder(&d);
    // The decoded data is shorter than the buffer, 2 bytes against 4, so target has to change its
    // size as well as its contents.
    ASSERT_EQ(decoder.DecodeData(AQVString("data"), target), 0);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target.data()[1], 2);
    // Had the decode written into a block both buffers use, this byte would now be 1, the first
    // byte of the data.
    EXPECT_EQ(sharer.data()[0], 0xAA);
}
