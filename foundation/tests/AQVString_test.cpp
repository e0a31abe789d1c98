/*
 * Checks a string class built on CFString: how strings are made, changed, searched, converted and
 * split. Most tests run a table of cases and compare the outcome as UTF-8 bytes, so a wrong
 * encoding shows up as well as a wrong letter. Positions and lengths count UTF-16 units, while the
 * size limits for splitting count bytes. Copies must act as separate values, and the C, Pascal and
 * UTF-16 forms a string hands out must follow its later changes. Each test builds its own strings,
 * so none depends on another having run.
 */
#include <trvutils/AQVString.h>

#include <trvutils/AQVException.h>

#include <testsupport/QVText.h>

#include <CoreFoundation/CFData.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tu = trvutils;
using tu::AQVString;

namespace {

using testsupport::Text;

// Turns the pieces into plain strings so that gtest can compare whole vectors and print both
// sides. Order and empty pieces are kept, so {"a", "", "b"} does not pass for {"a", "b"}.
std::vector<std::string> Texts(std::vector<AQVString> const& pieces)
{
    std::vector<std::string> texts;
    for (AQVString const& piece : pieces)
        texts.push_back(Text(piece));
    return texts;
}

// Gives a string of the mutable category, for tests that need changes made in place; the plain
// one-argument constructor does not ask for that category.
AQVString MutableString(char const* text)
{
    return AQVString(text, AQVString::GetDefaultEncoding(), tu::kQVStringCategoryMutable);
}

TEST(AQVString, EmptyFormsAreTheConstantEmptyString)
{
    AQVString cleared = MutableString("abc");
    cleared.Clear();
    AQVString assigned("abc");
    // The cast selects the char overload, since Assign also accepts a pointer to UTF-16 units
    // followed by a count.
    assigned.Assign(static_cast<char const*>(nullptr), AQVString::GetDefaultEncoding());
    AQVString const forms[] = {AQVString(), AQVString(static_cast<char const*>(nullptr)),
                               AQVString(static_cast<CFStringRef>(nullptr)), cleared, assigned};
    for (AQVString const& s : forms) {
        EXPECT_EQ(CFStringCompare(s.GetCFString(), CFSTR(""), 0), kCFCompareEqualTo);
        // EXPECT_STREQ tells a null pointer from "", so this also proves that an empty string
        // still returns a readable, terminated buffer.
        EXPECT_STREQ(s.GetCString(), "");
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(AQVString, ConstructionFromEachSource)
{
    // The unit 0xE9 is U+00E9, which takes two bytes in UTF-8 (C3 A9). Three units therefore
    // become the four bytes "hi\xC3\xA9". The array must outlive the cases, because one of them
    // uses the no-copy category.
    unsigned short const units[] = {'h', 'i', 0xE9};
    // A Pascal string: the first byte is the length, 3, and there is no terminator.
    unsigned char const pascal[] = {3, 'a', 'b', 'c'};
    UInt8 const utf8[] = {'o', 'k', 0xC3, 0xA9};
    // 0xFF cannot occur in UTF-8. From CFData such bytes give an empty string, whereas the same
    // kind of bytes passed as char text fall back to Latin-1.
    UInt8 const notUtf8[] = {'o', 0xFF, 'k'};
    TRVCFOwner<CFDataRef> goodData(CFDataCreate(nullptr, utf8, sizeof utf8));
    TRVCFOwner<CFDataRef> badData(CFDataCreate(nullptr, notUtf8, sizeof notUtf8));
    // 0xE9 does not fit a signed char, so without the cast the braces would reject it as
    // narrowing. The final 0 is needed because this constructor is given no length.
    char const latin1[] = {'c', 'a', 'f', static_cast<char>(0xE9), 0};

    struct Case {
        char const* name;
        AQVString string;
        char const* expected;
    } const cases[] = {
        {"units immutable", AQVString(units, 3, tu::kQVStringCategoryImmutable), "hi\xC3\xA9"},
        {"units no copy", AQVString(units, 2, tu::kQVStringCategoryImmutableNoCopy), "hi"},
        {"units mutable", AQVString(units, 3, tu::kQVStringCategoryMutable), "hi\xC3\xA9"},
        {"one unit", AQVString(static_cast<unsigned short>('Q')), "Q"},
        {"latin-1 text", AQVString(latin1, kCFStringEncodingISOLatin1), "caf\xC3\xA9"},
        {"mutable, -1 is UTF-8", AQVString("x\xC3\xA9", 0xFFFFFFFFu, tu::kQVStringCategoryMutable), "x\xC3\xA9"},
        {"pascal", AQVString(pascal, kCFStringEncodingASCII, tu::kQVStringCategoryImmutable), "abc"},
        {"pascal mutable", AQVString(pascal, kCFStringEncodingASCII, tu::kQVStringCategoryMutable), "abc"},
        {"data", AQVString(goodData.get()), "ok\xC3\xA9"},
        {"data not UTF-8", AQVString(badData.get()), ""},
        {"substring", AQVString(AQVString("abcdef"), 2, 100), "cdef"},
        {"CF constant", AQVString(CFSTR("const")), "const"},
        // Text that is no UTF-8 reads as Latin-1, in every category.
        {"not UTF-8", AQVString("caf\xE9=\xFF"), "caf\xC3\xA9=\xC3\xBF"},
        {"not UTF-8, no copy", AQVString("\xC3(", kCFStringEncodingUTF8, tu::kQVStringCategoryImmutableNoCopy),
         "\xC3\x83("},
        {"not UTF-8, mutable", AQVString("\xE9t\xE9", 0xFFFFFFFFu, tu::kQVStringCategoryMutable), "\xC3\xA9t\xC3\xA9"},
    };
    // In the fallback cases each byte becomes one character: E9 turns into C3 A9 and FF into C3
    // BF. In "\xC3(" the C3 opens a two-byte sequence that "(" cannot continue, so it is read as
    // U+00C3, written C3 83. The substring case asks for 100 units from position 2 and gets the 4
    // that exist.
    for (Case const& c : cases)
        EXPECT_EQ(Text(c.string), c.expected) << c.name;

    // Position 4 lies beyond the end of a 3-unit string and raises even though no characters are
    // asked for.
    EXPECT_THROW(AQVString(AQVString("abc"), 4, 0), tu::AQVBadParameterException);
    // The Latin-1 fallback belongs to UTF-8 input. When the caller names ASCII, a byte above 0x7F
    // raises, in the mutable category too.
    EXPECT_THROW(AQVString("caf\xE9", kCFStringEncodingASCII), tu::AQVBadParameterException);
    EXPECT_THROW(AQVString("\xFF", kCFStringEncodingASCII, tu::kQVStringCategoryMutable), tu::AQVBadParameterException);
}

TEST(AQVString, CopyNeverChangesWhenTheOriginalDoes)
{
    AQVString original = MutableString("base");
    // Kept to compare addresses later: an equal pointer shows that changing the copy neither
    // rebuilt nor dropped the original's cached text.
    char const* originalText = original.GetCString();
    AQVString copy(original);
    copy.Append("-copy");
    EXPECT_EQ(Text(copy), "base-copy");
    EXPECT_EQ(original.GetCString(), originalText);  // its cache is untouched
    EXPECT_STREQ(originalText, "base");

    // The original now holds its string alone and changes it in place.
    CFStringRef before = original.GetCFString();
    original.Append("+");
    // The same CFStringRef before and after means the append did not create a new CFString.
    EXPECT_EQ(original.GetCFString(), before);
    EXPECT_EQ(Text(original), "base+");
    EXPECT_EQ(Text(copy), "base-copy");

    // A caller's mutable string held without copying is copied before a change.
    CFMutableStringRef callers = CFStringCreateMutable(nullptr, 0);
    CFStringAppendCString(callers, "cf", kCFStringEncodingUTF8);
    AQVString wrapped(callers);
    wrapped.Append("!");
    EXPECT_EQ(Text(wrapped), "cf!");
    EXPECT_EQ(Text(AQVString(static_cast<CFStringRef>(callers))), "cf");
    CFRelease(callers);

    // Every kind of change leaves an earlier copy alone.
    std::vector<std::function<void(AQVString&)>> const changes = {
        [](AQVString& s) { s.Insert(AQVString("<"), 0); },
        [](AQVString& s) { s.Replace(AQVString("X"), 1, 2); },
        [](AQVString& s) { s.Erase(0, 1); },
        [](AQVString& s) { s.Uppercase(); },
        [](AQVString& s) { s.SetCharacter(0, 'Z'); },
        [](AQVString& s) { s.FindAndReplace(AQVString("a"), AQVString("4"), 0, true, false); },
        [](AQVString& s) { s.Assign(AQVString("other")); },
        [](AQVString& s) { s.Clear(); },
        [](AQVString& s) { s[0] = 'z'; },
        [](AQVString& s) { CFStringAppendCString(s.GetCFMutableString(), "!", kCFStringEncodingUTF8); },
    };
    // Every change gets a fresh pair. The first check catches a change that leaks into the earlier
    // copy; the second makes sure that the change took place, since one that did nothing would
    // otherwise pass. Replacing 2 units at position 1 with "X", for example, turns "base" into
    // "bXe". The last two changes write through a reference or handle the string gave out, so the
    // split from the copy must happen before it is given out.
    for (auto const& change : changes) {
        AQVString first = MutableString("base");
        AQVString second(first);
        change(second);
        EXPECT_EQ(Text(first), "base");
        EXPECT_NE(Text(second), "base");
    }
}

// Passes a string as the argument of its own change. The argument's old text must be used, even
// though the string that holds it is being modified.
TEST(AQVString, SelfReferencingChanges)
{
    AQVString s = MutableString("ab");
    s.Append(s);
    EXPECT_EQ(Text(s), "abab");
    // Inserting "abab" into itself at 2 gives "ab" + "abab" + "ab", eight letters.
    s.Insert(s, 2);
    EXPECT_EQ(Text(s),
              "ababab"
              "ab");
    s.Assign(s);
    EXPECT_EQ(Text(s), "abababab");
    // The only match is the whole string and its replacement is the same text, so the call must
    // end and leave the text as it was.
    s.FindAndReplace(s, s, 0, true, false);
    EXPECT_EQ(Text(s), "abababab");
}

TEST(AQVString, CachesFollowChangesAndEncodings)
{
    AQVString s("caf\xC3\xA9");
    char const* utf8 = s.GetCString(kCFStringEncodingUTF8);
    // The same pointer the second time shows that the converted text is cached and not built
    // again.
    EXPECT_EQ(s.GetCString(kCFStringEncodingUTF8), utf8);
    EXPECT_STREQ(utf8, "caf\xC3\xA9");
    // The letter is 8E in Mac Roman but E9 in Latin-1, so a cache that ignored the requested
    // encoding would return the wrong byte here.
    EXPECT_STREQ(s.GetCString(kCFStringEncodingMacRoman), "caf\x8E");
    EXPECT_STREQ(s.GetCString(kCFStringEncodingISOLatin1), "caf\xE9");
    // As in the constructor, the encoding value 0xFFFFFFFF is taken as UTF-8.
    EXPECT_STREQ(s.GetCString(0xFFFFFFFFu), "caf\xC3\xA9");
    unsigned char const* p = s.GetPString(kCFStringEncodingISOLatin1);
    // p[0] holds the length and the text starts at p + 1, so the std::string is built from an
    // explicit count.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(p + 1), p[0]), "caf\xE9");
    unsigned short const* units = s.GetUCString();
    EXPECT_EQ(units[3], 0xE9);

    // The change must make all the cached forms stale. Each is fetched again below, because
    // pointers obtained before a change must not be relied on.
    s.Append("!");
    EXPECT_STREQ(s.GetCString(kCFStringEncodingISOLatin1), "caf\xE9!");
    p = s.GetPString(kCFStringEncodingMacRoman);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(p + 1), p[0]), "caf\x8E!");
    EXPECT_EQ(s.GetUCString()[4], '!');
    EXPECT_STREQ(s.GetUTF8String(), "caf\xC3\xA9!");

    // Emptying the string has to refresh the caches as well: the C form becomes "" and the Pascal
    // length byte 0.
    s.Assign(static_cast<char const*>(nullptr), kCFStringEncodingUTF8);
    EXPECT_STREQ(s.GetUTF8String(), "");
    EXPECT_EQ(s.GetPString(kCFStringEncodingUTF8)[0], 0);
}

TEST(AQVString, ConversionsThatCannotBeMadeRaise)
{
    AQVString const kanji("\xE6\x97\xA5x");  // U+65E5 has no Latin-1 form
    EXPECT_THROW(kanji.GetCString(kCFStringEncodingISOLatin1), tu::AQVBadParameterException);
    EXPECT_THROW(kanji.GetPString(kCFStringEncodingASCII), tu::AQVBadParameterException);
    EXPECT_STREQ(kanji.GetCString(), "\xE6\x97\xA5x");  // still fine in UTF-8

    // A conversion that stops after multi-byte characters writes more bytes
    // than the string has units; it is still incomplete and must raise.
    unsigned short const loneSurrogate[] = {0xE9, 0xE9, 0xD800};
    AQVString const cut(loneSurrogate, 3, tu::kQVStringCategoryImmutable);
    // The two 0xE9 units yield 4 bytes before the lone 0xD800 stops the conversion. As 4 exceeds
    // the 3 units, a check of bytes against length would wrongly accept the result.
    EXPECT_THROW(cut.GetCString(kCFStringEncodingUTF8), tu::AQVBadParameterException);
    EXPECT_THROW(cut.GetPString(kCFStringEncodingUTF8), tu::AQVBadParameterException);

    // The length byte of a Pascal string can hold at most 255, so 256 letters raise and 255 still
    // fit.
    AQVString const tooLong(std::string(256, 'a').c_str());
    EXPECT_THROW(tooLong.GetPString(), tu::AQVBadParameterException);
    EXPECT_EQ(AQVString(std::string(255, 'a').c_str()).GetPString()[0], 255);

    // In UTF-8 the kanji takes 3 bytes and "x" takes 1. In UTF-16 the two units take 2 bytes each,
    // so no byte order mark is counted.
    EXPECT_EQ(kanji.BytesForEncoding(kCFStringEncodingUTF8), 4u);
    EXPECT_EQ(kanji.BytesForEncoding(kCFStringEncodingUTF16), 4u);
    // A loss byte of 0 forbids substitution, so the result is null; with '?' the kanji is replaced
    // and "x" survives.
    EXPECT_EQ(kanji.CreateExternalRepresentation(kCFStringEncodingISOLatin1, 0), nullptr);
    TRVCFOwner<CFDataRef> lossy(kanji.CreateExternalRepresentation(kCFStringEncodingISOLatin1, '?'));
    ASSERT_NE(lossy.get(), nullptr);
    // CFData bytes carry no terminator, hence the explicit length of 2.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(CFDataGetBytePtr(lossy.get())), 2), "?x");
}

TEST(AQVString, BadPositionsRaiseAndChangeNothing)
{
    AQVString s = MutableString("hello");
    // The calls capture s by reference and run on the same string, so any partial change shows in
    // the check after each call. For ranges the length itself, 5, is still a valid position and 6
    // is the first bad one; for single characters 5 is already bad.
    std::vector<std::pair<char const*, std::function<void()>>> const bad = {
        {"GetSubString(len+1)", [&] { s.GetSubString(6, 0); }},
        {"Insert(len+1)", [&] { s.Insert(AQVString("x"), 6); }},
        {"Replace(len+1)", [&] { s.Replace(AQVString("x"), 6, 1); }},
        {"Erase(len+1)", [&] { s.Erase(6, 1); }},
        {"At(len)", [&] { static_cast<AQVString const&>(s).At(5); }},
        {"At(len) ref", [&] { s.At(5); }},
        {"GetCharacter(len)", [&] { s.GetCharacter(5); }},
        {"SetCharacter(len)", [&] { s.SetCharacter(5, 'x'); }},
    };
    for (auto const& [name, call] : bad) {
        try {
            call();
            // Records the failure when the call returns normally, and the loop can go on to the
            // remaining calls.
            ADD_FAILURE() << name << " did not raise";
        } catch (tu::AQVBadParameterException const& e) {
            EXPECT_STREQ(e.what(), " (code -50)") << name;
        }
        EXPECT_EQ(Text(s), "hello") << name;
    }

    EXPECT_EQ(Text(s.GetSubString(5, 5)), "");
    EXPECT_EQ(Text(s.GetSubString(1, 3)), "ell");
    // Only the position is checked strictly; a count that runs past the end is cut to what is
    // there, so 3 with 99 gives "lo". The edits below work on temporary copies, which keeps s at
    // "hello".
    EXPECT_EQ(Text(s.GetSubString(3, 99)), "lo");
    EXPECT_EQ(Text(AQVString(s).Erase(2, 100)), "he");
    EXPECT_EQ(Text(AQVString(s).Erase(5, 3)), "hello");
    EXPECT_EQ(Text(AQVString(s).Insert(AQVString("!"), 5)), "hello!");
    EXPECT_EQ(Text(AQVString(s).Replace(AQVString("p!"), 3, 99)), "help!");
    EXPECT_EQ(s.At(4), 'o');
    // The non-const At returns something assignable that writes through to the string.
    s.At(0) = 'j';
    EXPECT_EQ(Text(s), "jello");
}

TEST(AQVString, Find)
{
    AQVString const s("abcABCabc");
    struct Case {
        char const* pattern;
        unsigned long long start;
        bool caseSensitive;
        bool backwards;
        long long expected;
    } const cases[] = {
        {"bc", 0, true, false, 1},   {"bc", 2, true, false, 7},    {"BC", 0, true, false, 4},
        {"BC", 0, false, false, 1},  {"bc", 0, true, true, 7},     {"bc", 8, true, false, -1},
        {"abc", 9, true, false, -1}, {"abc", 50, true, false, -1}, {"", 0, true, false, -1},
        {"zz", 0, false, false, -1}, {"c", 3, false, true, 8},
    };
    // The text has "abc" at 0, "ABC" at 3 and "abc" at 6. The start stays the lower bound when
    // searching backwards: "c" from 3, ignoring case, finds 8 and not 5. A start past the end or
    // an empty pattern answers -1, whereas the editing methods raise on a bad position.
    for (Case const& c : cases) {
        EXPECT_EQ(s.Find(AQVString(c.pattern), c.start, c.caseSensitive, c.backwards), c.expected) << c.pattern;
        EXPECT_EQ(s.Find(c.pattern, c.start, c.caseSensitive, c.backwards), c.expected) << c.pattern;
    }
    // The range covers units 1 to 5, "bcABC". No lowercase "abc" lies wholly inside it, while
    // "ABC" does, and its position 3 is counted from the start of the string, not of the range.
    EXPECT_EQ(s.Find(AQVString("abc"), CFRangeMake(1, 5), true, false), -1);
    EXPECT_EQ(s.Find(AQVString("ABC"), CFRangeMake(1, 5), true, false), 3);
    EXPECT_EQ(s.Find(static_cast<unsigned short>('C'), 0, true, false), 5);
    EXPECT_EQ(s.Find(CFSTR("cA"), 0, true, false), 2);
    EXPECT_EQ(s.Find(static_cast<CFStringRef>(nullptr), 0, true, false), -1);
    EXPECT_EQ(s.Find(static_cast<char const*>(nullptr), 0, true, false), -1);
    EXPECT_EQ(s.Find("\xFF", 0, true, false), -1);  // unreadable pattern
    unsigned char const pascal[] = {2, 'C', 'a'};
    EXPECT_EQ(s.Find(pascal, 0, true, false, kCFStringEncodingASCII), 5);
    EXPECT_EQ(AQVString().Find("a", 0, true, false), -1);
}

TEST(AQVString, EditingOperations)
{
    AQVString s("  Mixed Case Text \t\n");
    // Trimming affects only the two ends. The call works on a copy and returns the string, so s
    // keeps its spaces and further calls can be chained.
    EXPECT_EQ(Text(AQVString(s).TrimWhitespace()), "Mixed Case Text");
    EXPECT_EQ(Text(AQVString(s).TrimWhitespace().Lowercase()), "mixed case text");
    EXPECT_EQ(Text(AQVString(s).TrimWhitespace().Uppercase()), "MIXED CASE TEXT");

    struct Case {
        char const* text;
        char const* find;
        char const* with;
        unsigned long long start;
        bool caseSensitive;
        char const* expected;
    } const cases[] = {
        {"a-b-c", "-", "+", 0, true, "a+b+c"},      {"a-b-c", "-", "", 2, true, "a-bc"},
        {"Ab ab AB", "ab", "x", 0, false, "x x x"}, {"Ab ab AB", "ab", "x", 0, true, "Ab x AB"},
        {"aaa", "a", "aa", 0, true, "aaaaaa"},      {"abc", "z", "y", 0, true, "abc"},
        {"abc", "a", "y", 7, true, "abc"},
    };
    // Replaced text is not searched again, so "aaa" with "a" to "aa" stops at six letters. A start
    // of 2 skips the first dash in "a-b-c" and gives "a-bc". A start beyond the end changes
    // nothing.
    for (Case const& c : cases) {
        AQVString t(c.text);
        t.FindAndReplace(AQVString(c.find), AQVString(c.with), c.start, c.caseSensitive, false);
        EXPECT_EQ(Text(t), c.expected) << c.text << " / " << c.find;
    }

    AQVString joined = AQVString("a") + AQVString("b") + "c";
    joined += "d";
    EXPECT_EQ(Text(joined), "abcd");
    unsigned short const units[] = {'e', 'f'};
    joined.Append(units, 2).Append(static_cast<unsigned short>('g')).Append(CFSTR("h"));
    EXPECT_EQ(Text(joined), "abcdefgh");
    // Appending a null CFStringRef adds nothing and does not raise.
    joined.Assign(CFSTR("new")).Append(static_cast<CFStringRef>(nullptr));
    EXPECT_EQ(Text(joined), "new");
    joined.Assign(units, 2);
    EXPECT_EQ(Text(joined), "ef");

    // One string is built mutable and the other is not, so the swap has to work across categories.
    AQVString a("x"), b = MutableString("y");
    a.Swap(b);
    EXPECT_EQ(Text(a), "y");
    EXPECT_EQ(Text(b), "x");
}

TEST(AQVString, CompareAndOrder)
{
    AQVString const s("Apple");
    EXPECT_EQ(s.Compare(AQVString("Apple")), kCFCompareEqualTo);
    // "A" (0x41) sorts before "a" (0x61) when case counts. In the "Ap" check the shorter text is a
    // prefix, so the longer one is greater.
    EXPECT_EQ(s.Compare("apple"), kCFCompareLessThan);
    EXPECT_EQ(s.Compare("apple", kCFCompareCaseInsensitive), kCFCompareEqualTo);
    EXPECT_EQ(s.Compare("Ap"), kCFCompareGreaterThan);
    // Unreadable bytes are handled differently here: Compare raises std::bad_alloc, Find answers
    // -1 and the constructor falls back to Latin-1.
    EXPECT_THROW(s.Compare("\xFF"), std::bad_alloc);
    EXPECT_TRUE(AQVString("a") < AQVString("b"));
    EXPECT_FALSE(AQVString("b") < AQVString("a"));
    EXPECT_TRUE(AQVString("a") == AQVString("a"));
}

TEST(AQVString, ParseDelimitedString)
{
    struct Case {
        char const* text;
        std::vector<std::string> expected;
    } const cases[] = {
        {"a,,b", {"keep", "a", "", "b"}},
        {",a,", {"keep", "", "a", ""}},
        {"abc", {"keep", "abc"}},
        {"", {"keep"}},
    };
    for (Case const& c : cases) {
        // The entry "keep" shows that pieces are added after what the vector already holds.
        // Neighbouring, leading and trailing delimiters produce empty pieces, but an empty text
        // adds none.
        std::vector<AQVString> pieces{AQVString("keep")};
        AQVString(c.text).ParseDelimitedString(CFSTR(","), pieces);
        EXPECT_EQ(Texts(pieces), c.expected) << c.text;
        std::vector<AQVString> byUnit{AQVString("keep")};
        AQVString(c.text).ParseDelimitedString(static_cast<unsigned short>(','), byUnit);
        EXPECT_EQ(Texts(byUnit), c.expected) << c.text;
    }
    std::vector<AQVString> pieces{AQVString("keep")};
    // Unlike an empty text, a null delimiter empties the vector, so "keep" is lost too.
    AQVString("a,b").ParseDelimitedString(static_cast<CFStringRef>(nullptr), pieces);
    EXPECT_TRUE(pieces.empty());
}

TEST(AQVString, EscapeCharacters)
{
    struct Case {
        char const* text;
        std::vector<char const*> list;
        char const* expected;
    } const cases[] = {
        {"50% off", {"%", " "}, "50%25%20off"},
        {"50% off", {" ", "%"}, "50%25%20off"},  // "%" goes first wherever it is
        {"50% off", {" ", "%", "%"}, "50%25%20off"},
        {"a/b c\xC3\xA9", {"/", "\xC3\xA9"}, "a%2Fb c%C3%A9"},
        {"plain", {}, "plain"},
    };
    // Each listed text is replaced by "%XX" for each of its UTF-8 bytes. Were "%" handled after "
    // ", the "%20" just written would become "%2520"; handling a repeated "%" twice would turn
    // "%25" into "%2525".
    for (Case const& c : cases) {
        std::vector<AQVString> list;
        for (char const* entry : c.list)
            list.emplace_back(entry);
        AQVString s(c.text);
        s.EscapeCharacters(list);
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
}

TEST(AQVString, SplitByBufferSize)
{
    struct Case {
        char const* text;
        unsigned long long maxBytes;
        std::vector<std::string> expected;
    } const cases[] = {
        {"ab%20cd", 4, {"ab", "%20c", "d"}},
        {"abcdef", 3, {"abc", "def"}},
        {"%20%21", 3, {"%20", "%21"}},
        {"a\xC3\xA9"
         "b",
         2,
         {"a", "\xC3\xA9", "b"}},   // a character is never cut
        {"ab%2", 3, {"ab%", "2"}},  // "%" near the end: plain text
        {"%", 3, {"%"}},
        {"", 5, {}},
    };
    // With a limit of 4, "ab%20cd" cannot be cut after "ab%2" without splitting the escape, so the
    // first piece ends at "ab", the next is "%20c" and "d" remains.
    for (Case const& c : cases)
        EXPECT_EQ(Texts(AQVString(c.text).SplitByBufferSize(c.maxBytes, kCFStringEncodingUTF8)), c.expected) << c.text;

    // A long text at the driver's size: every piece fits, nothing is lost, no escape is cut.
    std::string text;
    // Both alternatives are 6 bytes long, 720 in all, so a limit of 186 needs at least four
    // pieces.
    for (int i = 0; i < 120; ++i)
        text += (i % 7 == 0) ? "%C3%A9" : "w\xC3\xA9rd ";
    std::vector<AQVString> pieces = AQVString(text.c_str()).SplitByBufferSize(186, kCFStringEncodingUTF8);
    std::string joined;
    for (AQVString const& piece : pieces) {
        EXPECT_LE(piece.BytesForEncoding(kCFStringEncodingUTF8), 186u);
        std::string const t = Text(piece);
        // The end of a piece can cut only its last escape, so looking at the last "%" is enough:
        // two more characters must follow it.
        auto percent = t.rfind('%');
        if (percent != std::string::npos) {
            EXPECT_LE(percent + 3, t.size());
        }
        joined += t;
    }
    EXPECT_EQ(joined, text);

    // The character needs 2 bytes, so no piece of 1 byte can hold it; the call raises instead of
    // cutting it.
    EXPECT_THROW(AQVString("\xC3\xA9").SplitByBufferSize(1, kCFStringEncodingUTF8), tu::AQVBadParameterException);
}

TEST(AQVString, FormatWithArguments)
{
    EXPECT_EQ(Text(AQVString("n=%d").FormatWithArguments(nullptr, 3)), "n=3");
    // The string itself is the format. Arguments must match their specifiers: a CF object for %@,
    // a C string for %s and a double for %.2f, which prints 2.5 as 2.50.
    EXPECT_EQ(Text(AQVString("%@/%s %.2f").FormatWithArguments(nullptr, CFSTR("cf"), "c", 2.5)), "cf/c 2.50");
    EXPECT_EQ(Text(AQVString("").FormatWithArguments(nullptr)), "");
}

}  // namespace
