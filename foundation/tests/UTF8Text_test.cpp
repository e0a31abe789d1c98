/*
 * Checks that UTF8Text gives the exact UTF-8 bytes of a string, whichever way the string was made:
 * empty, from UTF-8 or Latin-1 bytes, or from UTF-16 units. Text that has no UTF-8 form must raise
 * an exception instead of giving altered bytes.
 */
#include <trvutils/UTF8Text.h>

#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tu = trvutils;
using tu::AQVString;

namespace {

TEST(UTF8Text, TheBytesOfEveryFormOfString)
{
    // The pair combines to 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, which takes four bytes in
    // UTF-8.
    unsigned short const clef[] = {0xD834, 0xDD1E};  // U+1D11E, a surrogate pair
    struct Case {
        AQVString text;
        std::string utf8;
    };
    std::vector<Case> const cases = {
        {AQVString(), ""},
        {AQVString("Disc label"), "Disc label"},
        {AQVString("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9"},
        {AQVString(clef, 2, tu::kQVStringCategoryImmutable), "\xF0\x9D\x84\x9E"},
        {AQVString("caf\xE9", kCFStringEncodingISOLatin1), "caf\xC3\xA9"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(tu::UTF8Text(c.text), c.utf8) << c.utf8;

    // A text converted to another encoding before still gives its UTF-8.
    AQVString const latin("\xC3\xA9");
    ASSERT_STREQ(latin.GetCString(kCFStringEncodingISOLatin1), "\xE9");
    EXPECT_EQ(tu::UTF8Text(latin), "\xC3\xA9");
}

TEST(UTF8Text, AUnitUTF8CannotEncodeRaises)
{
    // 0xD800 is the first half of a surrogate pair with no second half after it. The valid letter
    // before it does not save the text: the whole call raises.
    unsigned short const lone[] = {'a', 0xD800};
    EXPECT_THROW(tu::UTF8Text(AQVString(lone, 2, tu::kQVStringCategoryImmutable)), tu::AQVBadParameterException);
}

}  // namespace
