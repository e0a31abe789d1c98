// Option values of a command line and version texts.
#include <repository/CommandArguments.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace classic;

namespace {

// Table tests for three text helpers: ReadArgument takes one optionally quoted word from a stream,
// StringToNumVersion packs a version text into 32 bits, and IsDecimalDigit classifies one
// character. The tests share no state. The table rows are checked one after another, and a failing
// row prints its input text so that it can be found.
TEST(ReadArgument, QuotedWordsAndMissingValues)
{
    struct Case {
        char const* line;
        char const* value;  // null: raises
        char const* rest;   // what the next word reads
    } const cases[] = {
        {"  \"/Library/My Keys.txt\" -o x", "/Library/My Keys.txt", "-o"},
        {"plain next", "plain", "next"},
        {"\"\" next", "", "next"},
        {"\"unclosed value here", "unclosed value here", ""},
        {"\tword", "word", ""},
        {"", nullptr, ""},
        {"   ", nullptr, ""},
        {"\"", nullptr, ""},
    };
    for (Case const& c : cases) {
        std::istringstream in(c.line);
        std::string value = "before";
        // Null stands for input without a word: nothing, blanks alone or a lone quote. A closed
        // empty pair of quotes is a value and must not raise.
        if (c.value == nullptr) {
            EXPECT_THROW(ReadArgument(in, value), std::exception) << c.line;
            continue;
        }
        ReadArgument(in, value);
        EXPECT_EQ(value, c.value) << c.line;
        // Starts empty, because a read at the end of the stream leaves it as it is, which is what
        // rows with an empty rest expect.
        std::string next;
        in >> next;
        EXPECT_EQ(next, c.rest) << c.line;
    }
}

TEST(ReadArgument, RaisesAPlainStandardException)
{
    std::istringstream in("");
    std::string value;
    try {
        ReadArgument(in, value);
        FAIL();
    } catch (std::exception const& error) {
        // This is libstdc++'s text for the base class itself, so a derived exception with its own
        // message fails here.
        EXPECT_STREQ(error.what(), "std::exception");
    }
}

TEST(StringToNumVersion, PackedForms)
{
    // "10.2.1b5" packs as 10, 21, 60, 05: the version numbers are decimal digits in hex nibbles,
    // then a stage byte (d 20, a 40, b 60, none 80), then a binary byte. So b255 ends in FF, and
    // b256 gives 0.
    struct Case {
        char const* text;
        std::uint32_t packed;
    } const cases[] = {
        {"1.0", 0x01008000},
        {"8.0", 0x08008000},
        {"10.2.1b5", 0x10216005},
        {"2.1d3", 0x02102003},
        {"1.2a1", 0x01204001},
        {"1b255", 0x010060FF},
        {"12", 0x12008000},
        {"1.", 0x01008000},
        {"1.2.", 0x01208000},
        {".5", 0x00508000},
        {"b5", 0x00006005},
        {".", 0x00008000},
        {"d", 0x00002000},
        {"1.2.3", 0x01238000},
        {"1.2.3b255", 0x012360FF},
        {"1.2.3b2550", 0},
        {"12.3.4b100", 0x12346064},
        {"12.3.4b1000", 0},
        {"1.23", 0},
        {"123", 0},
        {"1..2", 0},
        {"1.2.3.4", 0},
        {"1b256", 0},
        {"1b0001", 0},
        {"1x", 0},
        {"", 0},
        {"1B5", 0},
        {"1.0A", 0},
        {"1.0D1", 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(StringToNumVersion(AQVString(c.text)), c.packed) << c.text;
    EXPECT_EQ(StringToNumVersion(AQVString()), 0u);
}

TEST(IsDecimalDigit, OnlyAsciiDigits)
{
    EXPECT_TRUE(IsDecimalDigit('0'));
    EXPECT_TRUE(IsDecimalDigit('9'));
    EXPECT_FALSE(IsDecimalDigit('/'));
    EXPECT_FALSE(IsDecimalDigit(':'));
    EXPECT_FALSE(IsDecimalDigit(0x0660));  // an Arabic-Indic zero
}

}  // namespace
