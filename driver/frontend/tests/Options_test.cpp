/*
 * Follows print options from their text form to a Core Foundation dictionary and back. Option
 * names may carry type marks, which the decoder turns into nested dictionaries, arrays, numbers
 * and booleans, and the encoder writes the same marks. The tests render decoded values as short
 * text and compare that with tables. The last tests cover the plain option set: lookup, removal,
 * set operations and a round trip through text. Core Foundation objects and entities are counted
 * by hand here, so each one created is also released.
 */
#include <frontend/ACupsOptions.h>
#include <frontend/AOption.h>
#include <frontend/AOptionCoding.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using trvutils::AQVException;
using trvutils::AQVString;

namespace {

// A compact text form of a decoded value: strings quoted, numbers as
// written, arrays [..], dictionaries {key: value, ...} in insertion order.
std::string Show(CFTypeRef value)
{
    if (value == nullptr)
        return "(none)";
    CFTypeID id = CFGetTypeID(value);
    if (id == CFStringGetTypeID())
        return std::string("\"") + AQVString(static_cast<CFStringRef>(value)).GetUTF8String() + "\"";
    if (id == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(value);
        // Floating values get a "d" at the end, so 0.5 shows as 0.5d and the integer 600 as 600. A
        // table row therefore checks the number's type as well as its value.
        if (CFNumberIsFloatType(number)) {
            double d = 0;
            CFNumberGetValue(number, kCFNumberDoubleType, &d);
            char text[32];
            std::snprintf(text, sizeof text, "%g", d);
            return std::string(text) + "d";
        }
        int i = 0;
        CFNumberGetValue(number, kCFNumberIntType, &i);
        return std::to_string(i);
    }
    if (id == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    if (id == CFNullGetTypeID())
        return "null";
    if (id == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        std::string text = "[";
        // Elements go through Show again, so nested containers work and the padding in arrays
        // appears as null.
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            text += (i > 0 ? ", " : "") + Show(CFArrayGetValueAtIndex(array, i));
        return text + "]";
    }
    if (id == CFDictionaryGetTypeID()) {
        auto dictionary = static_cast<CFDictionaryRef>(value);
        CFIndex count = CFDictionaryGetCount(dictionary);
        // CFDictionaryGetKeysAndValues fills two parallel arrays, so both need room for all the
        // entries; keys[i] belongs to values[i].
        std::vector<void const*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        std::string text = "{";
        for (CFIndex i = 0; i < count; ++i) {
            text += (i > 0 ? ", " : "");
            text += AQVString(static_cast<CFStringRef>(keys[static_cast<std::size_t>(i)])).GetUTF8String();
            text += ": " + Show(values[static_cast<std::size_t>(i)]);
        }
        return text + "}";
    }
    return "?";
}

// What one option text turned into: the dictionary as text, and a "name: message" entry for each
// option left out.
struct Decoded {
    std::string dictionary;
    std::vector<std::string> dropped;
};

Decoded Decode(char const* optionText)
{
    INamedEntity* entity = AOptionJobDictionary::Create(AQVString(optionText));
    // A null entity means that no job dictionary was made. It becomes a fixed text, so that a
    // table row can expect it like other results.
    if (entity == nullptr)
        return {"(no job dictionary)", {}};
    Decoded result{Show(entity->GetDictionaryValue()), {}};
    for (auto const& [name, message] : static_cast<AOptionJobDictionary*>(entity)->GetDroppedOptions())
        result.dropped.push_back(name + ": " + message.substr(0, message.find(" (code")));
    // Released last, because the dictionary and the dropped list are read from the entity.
    entity->Release();
    return result;
}

TEST(OptionEntities, TypedNamesDecodeIntoTheJobDictionary)
{
    // A name is read part by part: "..d." opens a dictionary, "..a." an array with the index next,
    // and "..n.", "..b." and "..s." mark a number, boolean or string. Without a mark the value is
    // a string. So "Media..d.Size..s.=A4" puts the string A4 under Size inside Media, and
    // "Pens..a.2..n.=7" fills indexes 0 and 1 with null before storing 7. A bad option is dropped
    // with a message, and the others are still decoded.
    struct Case {
        char const* options;
        char const* dictionary;
        std::vector<std::string> dropped;
    } const cases[] = {
        // The CUPS library returns the options sorted by name, ignoring case.
        {"Copies=2", "{Copies: \"2\"}", {}},
        {"Resolution..n.=600 Scale..n.=0.5 Offset..n.=-3 Empty..n.=",
         "{Empty: 0, Offset: -3, Resolution: 600, Scale: 0.5d}",
         {}},
        {"A..b.=True B..b.=yes", "{A: true, B: false}", {}},
        {"Media..d.Size..s.=A4 Media..d.Type..s.=Plain", "{Media: {Size: \"A4\", Type: \"Plain\"}}", {}},
        {"Pens..a.2..n.=7", "{Pens: [null, null, 7]}", {}},
        // "x" reads as index 0 and finds the padding null.
        {"Pens..a.2..n.=7 Pens..a.x..n.=1 Pens..a.3..n.=1",
         "{Pens: [null, null, 7, 1]}",
         {"Pens..a.x..n.: Invalid object type"}},
        {"A..x.B=v A..n=v C=ok",
         "{C: \"ok\"}",
         {"A..n: Invalid option syntax", "A..x.B: Invalid option syntax: unknown entity type"}},
        {"A..=v", "{A: \"v\"}", {}},
        {"A..d.B=x A..d.B..s.=y", "{A: {B: \"x\"}}", {}},
        {"a..d.x=1 A..d.y=2", "{a: {x: \"1\", y: \"2\"}}", {}},
        {"S=text S..d.K=v", "{S: \"text\"}", {"S..d.K: Invalid option syntax"}},
        {"Neg..a.-1..n.=1 Big..a.1025..n.=1 Ok..a.1024..b.=true",
         "{}",
         {"Big..a.1025..n.: Invalid array index", "Neg..a.-1..n.: Invalid array index"}},
        {"X..z=1", "{}", {"X..z: Invalid option syntax"}},
        {"", "(no job dictionary)", {}},
    };
    for (Case const& c : cases) {
        Decoded decoded = Decode(c.options);
        // Index 1024 is the highest accepted and makes an array of 1025 entries, too long to spell
        // out in the table. For this row only the dropped list and the start of the array are
        // checked, and the "{}" in the table is not compared.
        if (std::string(c.options).find("Ok..a.1024") != std::string::npos) {
            EXPECT_EQ(decoded.dropped, c.dropped);
            EXPECT_NE(decoded.dictionary.find("Ok: [null"), std::string::npos);
            continue;
        }
        EXPECT_EQ(decoded.dictionary, c.dictionary) << c.options;
        EXPECT_EQ(decoded.dropped, c.dropped) << c.options;
    }
}

TEST(OptionEntities, NestingIsBounded)
{
    // kMaxDepth nested dictionaries with a string inside are accepted, and one level more is
    // refused. The refused option leaves nothing behind, not even its outer dictionaries, so the
    // result is "{}".
    std::string name;
    for (int i = 0; i < AOptionDecoder::kMaxDepth; ++i)
        name += "D..d.";
    Decoded deepest = Decode((name + "K=v").c_str());
    EXPECT_TRUE(deepest.dropped.empty());
    Decoded deeper = Decode((name + "D..d.K=v").c_str());
    EXPECT_EQ(deeper.dictionary, "{}");
    EXPECT_EQ(deeper.dropped, std::vector<std::string>{name + "D..d.K: Invalid option syntax: nested too deeply"});
}

TEST(OptionEntities, LeavesAndPlainContainersRefuseWhatTheyCannotDo)
{
    // A call that must raise, with the message expected from it without its code.
    struct Case {
        char const* what;
        std::function<void()> call;
        char const* message;
    };
    // The lambdas capture both pointers by reference, so the entities are released only after the
    // loop has run them all.
    INamedEntity* leaf = AOption::Create(CFSTR("L"), entString);
    INamedEntity* plain = AOption::Create(CFSTR("P"), entArray);
    std::vector<Case> const cases = {
        {"number of a string", [&] { leaf->GetNumberValue(); }, "Inapropriate entity type"},
        {"dictionary of an array", [&] { plain->GetDictionaryValue(); }, "Inapropriate entity type"},
        {"child of a leaf", [&] { leaf->GetChild(CFSTR("x")); }, "Unsupported method for the class AOption"},
        {"child of a plain container", [&] { plain->AddChild(leaf); }, "Unsupported method for the class AOption"},
        {"type 5", [] { AOption::Create(CFSTR("x"), 5); }, "Invalid object type"},
        {"null key", [] { AToStringOptionEncoder().EncodeKey(nullptr); }, "NULL pointer for key passed"},
        {"null value", [] { AToStringOptionEncoder().EncodeNumber(nullptr); }, "NULL pointer for value passed"},
        {"type 9", [] { AToStringOptionEncoder().EncodeType(9); }, "Invalid option syntax: unknown entity type"},
    };
    for (Case const& c : cases) {
        try {
            c.call();
            // Reached only when the call returns normally, which is a failure for each row.
            ADD_FAILURE() << c.what;
        } catch (AQVException const& error) {
            std::string text = error.what();
            EXPECT_EQ(text.substr(0, text.find(" (code")), c.message) << c.what;
        }
    }
    leaf->Release();
    plain->Release();
}

TEST(OptionEntities, EncoderWritesTheTypedSyntax)
{
    CFMutableStringRef initial = CFStringCreateMutableCopy(nullptr, 0, CFSTR("media=A4"));
    AToStringOptionEncoder encoder(initial);
    // The encoder goes on using its starting text after this release, so it must hold its own
    // reference or copy.
    CFRelease(initial);
    int twelve = 12;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &twelve);
    // Each option is given as key, type, value, in that order. The encoder puts the space between
    // options itself, also after the starting text.
    encoder.EncodeKey(CFSTR("Copies"));
    encoder.EncodeType(entNumber);
    encoder.EncodeNumber(number);
    CFRelease(number);
    encoder.EncodeKey(CFSTR("Duplex"));
    encoder.EncodeType(entBoolean);
    // A false boolean has no "=value"; it is written with "no" in front of the key, as
    // noDuplex..b., and a true one as the bare key. The CUPS option parser reads both short forms
    // back as false and true.
    encoder.EncodeBoolean(kCFBooleanFalse);
    encoder.EncodeKey(CFSTR("Color"));
    encoder.EncodeType(entBoolean);
    encoder.EncodeBoolean(kCFBooleanTrue);
    encoder.EncodeKey(CFSTR("Name"));
    // A string gets no type mark, since the decoder takes an unmarked value as a string: the
    // result is Name=x.
    encoder.EncodeType(entString);
    encoder.EncodeString(CFSTR("x"));
    EXPECT_STREQ(AQVString(encoder.GetResult()).GetUTF8String(),
                 "media=A4 Copies..n.=12 noDuplex..b. Color..b. Name=x");
    // Decoding the encoder's text closes the circle. The entries come out sorted by name ignoring
    // case, not in the order they were encoded.
    EXPECT_EQ(Decode(AQVString(encoder.GetResult()).GetUTF8String()).dictionary,
              "{Color: true, Copies: 12, Duplex: false, media: \"A4\", Name: \"x\"}");
}

ACupsOptions Set(char const* text)
{
    return ACupsOptions(AQVString(text));
}

TEST(CupsOptions, SetOperations)
{
    EXPECT_STREQ(Set("copies=2 media=A4").GetStringRepresentation().GetUTF8String(), "copies=\"2\" media=\"A4\" ");
    // Each option takes 11 characters here: copies="2" and media="A4" are 10 each, plus the space
    // after it. The length thus counts the last space too.
    EXPECT_EQ(Set("copies=2 media=A4").GetStringLength(), 22);
    EXPECT_STREQ(Set("").GetStringRepresentation().GetUTF8String(), "");
    EXPECT_EQ(Set("").GetJobDictionary(), nullptr);

    ACupsOptions mixed = Set("InkMode=a inkmode2=b");
    EXPECT_TRUE(mixed.Remove("INKMODE"));  // present in another case ...
    EXPECT_EQ(mixed.GetCount(), 2);        // ... but only an exact name is removed
    EXPECT_TRUE(mixed.Remove("InkMode"));
    EXPECT_EQ(mixed.GetCount(), 1);
    // With a plain C string a missing name gives false; the AQVString overload below raises
    // instead.
    EXPECT_FALSE(mixed.Remove("absent"));

    struct Failure {
        std::function<void()> call;
        char const* message;
    } const failures[] = {
        {[] { Set("a=1").Remove(AQVString("b")); }, "No suitable key found"},
        {[] { Set("a=1").Get(AQVString("b")); }, "Value not found"},
        {[] { Set("a=1").SetFormat(AQVString("b"), nullptr); }, "inFormat is NULL"},
    };
    for (Failure const& f : failures) {
        try {
            f.call();
            ADD_FAILURE() << f.message;
        } catch (AQVException const& error) {
            // Only the start of the message is compared, so the code that follows it does not
            // matter.
            EXPECT_EQ(std::string(error.what()).rfind(f.message, 0), 0u);
        }
    }

    std::unique_ptr<ACupsOptions> all(Set("InkMode=1 inkMode2=2 Other=3").MakeSubset(AQVString("")));
    EXPECT_EQ(all->GetCount(), 3);
    // The prefix is compared with case, so "Ink" picks InkMode but not inkMode2. The subset is a
    // new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<ACupsOptions> ink(Set("InkMode=1 inkMode2=2 Other=3").MakeSubset(AQVString("Ink")));
    EXPECT_EQ(ink->GetCount(), 1);
    EXPECT_STREQ(ink->Get("InkMode"), "1");

    // Order does not matter, but values are compared with case, and an extra option on either side
    // makes the sets differ.
    struct Equality {
        char const* a;
        char const* b;
        bool equal;
    } const equalities[] = {
        {"a=1 b=2", "b=2 a=1", true}, {"a=x", "a=X", false}, {"a=1 b=2", "a=1 c=2", false},
        {"a=1", "a=1 b=2", false},    {"", "", true},
    };
    for (Equality const& e : equalities)
        EXPECT_EQ(Set(e.a) == Set(e.b), e.equal) << e.a << " / " << e.b;

    ACupsOptions united = Set("a=1 b=2");
    // On a shared name the argument's value wins, so b becomes 3.
    united.Union(Set("b=3 c=4"));
    EXPECT_TRUE(united == Set("a=1 b=3 c=4"));
    // Subtract goes by name and ignores values: a=9 removes a=1, c=9 removes c=4, and only b=3
    // stays.
    united.Subtract(Set("a=9 c=9"));
    EXPECT_TRUE(united == Set("b=3"));
    united.SetFormat(AQVString("size"), "%dx%d", 12, 34);
    EXPECT_STREQ(united.Get("size"), "12x34");
    // Set stores its text as it is; only SetFormat reads percent signs as format directions.
    united.Set("pct", "100%");
    EXPECT_STREQ(united.Get("pct"), "100%");

    CFMutableDictionaryRef dictionary = Set("Media..d.Size..s.=A4 n..n.=1").GetJobDictionary();
    // An assertion that stops the test, since CFRelease must not be given null. The dictionary
    // belongs to the caller and outlives the temporary option set it came from.
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(Show(dictionary), "{Media: {Size: \"A4\"}, n: 1}");
    CFRelease(dictionary);
}

TEST(CupsOptions, TextRoundTripKeepsHostileValues)
{
    ACupsOptions options;
    // Double quotes, an apostrophe, a backslash and spaces all mean something to the option
    // parser, so each must be escaped or quoted when written.
    options.Set("document-name", "My \"Doc\" it's \\ here");
    options.Set("title", "a b");
    ACupsOptions again(options.GetStringRepresentation());
    EXPECT_TRUE(again == options);
    // Writing the parsed set again must give the same text, so repeated passes do not pile up
    // escapes.
    EXPECT_EQ(again.GetStringRepresentation(), options.GetStringRepresentation());
}

}  // namespace
