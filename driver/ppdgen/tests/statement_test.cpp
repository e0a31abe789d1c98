// Statement texts and the standard-error messages of each broken rule.
#include <ppdgen/PPDStatement.h>

#include "PPDTestSupport.h"

using namespace PPDGeneration;

namespace {

// The count is of copies, not bytes: Repeat of a two-byte character with 123 gives 246 bytes. A
// count of zero or less gives an empty string.
std::string Repeat(std::string const& s, int n)
{
    std::string r;
    for (int k = 0; k < n; ++k)
        r += s;
    return r;
}

// Joins n copies of "abcd" with single blanks, 5n - 1 bytes in all, and appends last directly,
// without a blank. In the folded row, Words(49) is 244 bytes, 251 with the 7 bytes before it; one
// more word would make 256 and pass the limit of 255. So the line breaks there, the line feed
// takes the place of the blank, and Words(11, "\"") carries the rest with the closing quote.
std::string Words(int n, char const* last = "")
{
    std::string r;
    for (int k = 0; k < n; ++k)
        r += (k ? " " : "") + std::string("abcd");
    return r + last;
}

// One row of the table. The rows are filled by position, so the field order matters: the six
// fields after the name stand in the order of the APPDStatement constructor arguments, and the two
// expected results come last.
struct Case {
    // Becomes the test name once its other characters are replaced by underscores, so two rows
    // must differ in more than blanks or punctuation.
    char const* what;
    std::string main, optionKeyword, optionTranslation, value;
    // A plain integer, so that a row can also pass a value such as 7, which is none of the named
    // kinds.
    std::int32_t kind;
    std::string valueTranslation;
    std::string text;      // expected text
    std::string messages;  // expected standard error
};

// One string at the limit and one just past it, so that an off-by-one error in the check fails a
// row. These constants must stay above kCases: globals of one source file are initialised in the
// order of their definition, and the rows copy them.
std::string const k40 = Repeat("K", 40), k41 = Repeat("K", 41);
// The limit of 80 counts characters: the multi-byte row passes 80 two-byte characters, 160 bytes,
// and expects them to be accepted.
std::string const t80 = Repeat("T", 80), t81 = Repeat("T", 81);
// "*Foo: \"" is 7 bytes and the closing quote 1: 247 bytes of value make 255.
std::string const v247 = Repeat("\xC3\xA9", 123) + "a", v248 = Repeat("\xC3\xA9", 124);

// A row expects either a text and no messages, or messages and an empty text: one broken rule is
// enough to suppress the statement. The line limit counts bytes, unlike the translation limit:
// v248 is only 124 characters, but 7 + 248 + 1 gives 256 bytes and is refused. A lone angle
// bracket is written as <3C> or <3E> in quoted values and in translations, while complete groups
// such as <A4> stay; an invocation value keeps even a lone bracket.
std::vector<Case> const kCases = {
    {"keyword of 40", k40, "", "", "V", kStringValue, "", "*" + k40 + ": V", ""},
    {"keyword of 41", k41, "", "", "V", kStringValue, "", "",
     "Main keyword is longer then the maximum allowed (40 characters):\"" + k41 + "\"\n"},
    {"option keyword of 40", "K", k40, "", "V", kStringValue, "", "*K " + k40 + ": V", ""},
    {"option keyword of 41", "K", k41, "", "V", kStringValue, "", "",
     "Option keyword is longer then the maximum allowed (40 characters):\"" + k41 + "\"\n"},
    {"translation of 80", "K", "o", t80, "", kInvocationValue, "", "*K o/" + t80 + ": \"\"", ""},
    {"translation of 81", "K", "o", t81, "", kInvocationValue, "", "",
     "Translation string is longer then the maximum allowed (80 characters):\"" + t81 + "\"\n"},
    {"multi-byte translation of 80", "K", "o", Repeat("\xC3\xBC", 80), "", kInvocationValue, "",
     "*K o/" + Repeat("\xC3\xBC", 80) + ": \"\"", ""},
    {"line of 255 bytes", "Foo", "", "", v247, kInvocationValue, "", "*Foo: \"" + v247 + "\"", ""},
    {"line of 256 bytes", "Foo", "", "", v248, kInvocationValue, "", "",
     "Line longer then the maximum allowed: 255 characters in statement:\n*Foo: \"" + v248 + "\"\n"},
    {"long value folded", "Foo", "", "", Words(60), kInvocationValue, "",
     "*Foo: \"" + Words(49) + "\n" + Words(11, "\"") + "\n*End", ""},
    {"value with a line feed", "Foo", "", "", "a\nb", kInvocationValue, "", "*Foo: \"a\nb\"\n*End", ""},
    {"kind 0", "K", "", "", "x < y", kInvocationValue, "", "*K: \"x < y\"", ""},
    {"kind 1", "K", "", "", "x < y", kQuotedValue, "", "*K: \"x <3C> y\"", ""},
    {"kind 2", "K", "", "", "Letter", kSymbolValue, "", "*K: ^Letter", ""},
    {"kind 3", "OpenGroup", "", "", "General", kStringValue, "", "*OpenGroup: General", ""},
    {"unknown kind", "K", "", "", "a/b\tc", 7, "", "*K: a/b\tc", ""},
    {"bare keyword line", "OpenGroup", "", "", "", kStringValue, "", "*OpenGroup", ""},
    {"empty quoted value", "K", "", "", "", kQuotedValue, "", "*K: \"\"", ""},
    {"empty symbol value", "K", "", "", "", kSymbolValue, "", "*K", ""},
    {"kind 0 keeps brackets", "PageSize", "A4", "A4", "<</PageSize[595 842]>>setpagedevice", kInvocationValue, "",
     "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"", ""},
    {"double group kept", "K", "", "", "<</PageSize[595 842]>>setpagedevice", kQuotedValue, "",
     "*K: \"<</PageSize[595 842]>>setpagedevice\"", ""},
    {"hex substring kept", "K", "", "", "a<3A>b", kQuotedValue, "", "*K: \"a<3A>b\"", ""},
    {"escaped text stays", "K", "", "", "a <3C> b", kQuotedValue, "", "*K: \"a <3C> b\"", ""},
    {"stray closing", "K", "", "", "x > y", kQuotedValue, "", "*K: \"x <3E> y\"", ""},
    {"trailing opening", "K", "", "", "a <", kQuotedValue, "", "*K: \"a <3C>\"", ""},
    {"trailing closing", "K", "o", "Size >", "", kInvocationValue, "", "*K o/Size <3E>: \"\"", ""},
    {"bracketed translation", "K", "o", "Size <A4>", "", kInvocationValue, "", "*K o/Size <A4>: \"\"", ""},
    {"translation with a stray bracket", "K", "o", "1 < 2", "", kInvocationValue, "", "*K o/1 <3C> 2: \"\"", ""},
    {"value translation", "K", "", "", "Letter", kStringValue, "US Letter", "*K: Letter/US Letter", ""},
    {"colon in a translation", "K", "o", "a:b", "", kInvocationValue, "", "",
     "Translation keyword contains invalid characters:\"a:b\"\n"},
    {"symbol with a translation", "K", "", "", "Letter", kSymbolValue, "US", "",
     "Symbol value:Letter cannot have translation string:US\n"},
    {"quote in a quoted value", "K", "", "", "a\"b", kInvocationValue, "", "",
     "Value contains invalid characters:\"a\"b\"\n"},
    // libcups would read on over the following lines from an unpaired quote.
    {"unpaired quote in a string value", "ColorDevice", "", "", "PPD-Adobe: \"4.3", kStringValue, "", "",
     "Value contains invalid characters:\"PPD-Adobe: \"4.3\"\n"},
    {"unpaired quote in a symbol", "K", "", "", "a\"b", kSymbolValue, "", "",
     "Value contains invalid characters:\"a\"b\"\n"},
    // libcups reads blanks alone as an empty value.
    {"blank string value", "ColorDevice", "", "", " ", kStringValue, "", "",
     "Value contains invalid characters:\" \"\n"},
    {"paired quotes in a string value", "Font", "Courier", "", "Standard \"(002.004S)\" Standard ROM", kStringValue, "",
     "*Font Courier: Standard \"(002.004S)\" Standard ROM", ""},
    {"blank in a symbol", "K", "", "", "a b", kSymbolValue, "", "", "Value contains invalid characters:\"a b\"\n"},
    {"missing main keyword", "", "o", "", "", kInvocationValue, "", "", "Missing  main keyword...\n"},
    // A language code taken from a quoted value that ran over its line.
    {"quote in a main keyword", "\"Example.de.Translation", "PageSize", "", "", kInvocationValue, "", "",
     "Main keyword contains invalid characters:\"\"Example.de.Translation\"\n"},
    // Checks 1, 6, 7, 10 to 14, each reported in its order.
    {"every check of the translations", "", "", t81 + ":", "", kSymbolValue, t81 + "\n", "",
     "Missing  main keyword...\n"
     "Translation string is longer then the maximum allowed (80 characters):\"" +
         t81 +
         ":\"\n"
         "Translation keyword contains invalid characters:\"" +
         t81 +
         ":\"\n"
         "Translation string is longer then the maximum allowed (80 characters):\"" +
         t81 +
         "\n\"\n"
         "Translation keyword contains invalid characters:\"" +
         t81 +
         "\n\"\n"
         "Option keyword is absent for translation string:" +
         t81 +
         ":\n"
         "Value is empty for value translation string:" +
         t81 +
         "\n\n"
         "Symbol value: cannot have translation string:" +
         t81 + "\n\n"},
    // Checks 2 to 5, 8, 9 and 15.
    {"every check of the keywords and the value", k41 + " ", k41 + "/", "", "^" + Repeat("x", 250) + "/", kStringValue,
     "", "",
     "Main keyword is longer then the maximum allowed (40 characters):\"" + k41 +
         " \"\n"
         "Main keyword contains invalid characters:\"" +
         k41 +
         " \"\n"
         "Option keyword is longer then the maximum allowed (40 characters):\"" +
         k41 +
         "/\"\n"
         "Option keyword contains invalid characters:\"" +
         k41 +
         "/\"\n"
         "String value:\"^" +
         Repeat("x", 250) +
         "/\" begins with invalid character:'^'\n"
         "Value contains invalid characters:\"^" +
         Repeat("x", 250) +
         "/\"\n"
         "Line longer then the maximum allowed: 255 characters in statement:\n*" +
         k41 + "  " + k41 + "/: ^" + Repeat("x", 250) + "/\n"},
    {"string value beginning with a quote", "K", "", "", "\"x", kStringValue, "", "",
     "String value:\"\"x\" begins with invalid character:'\"'\n"
     "Value contains invalid characters:\"\"x\"\n"},
    // libcups skips the blanks before the value, so the quote after them
    // opens a quoted value: read back, the text would lose its quotes.
    {"string value with a quote after blanks", "K", "", "", " \"e: \" ", kStringValue, "", "",
     "String value:\" \"e: \" \" begins with invalid character:'\"'\n"},
};

// Adds no state of its own; it only carries the Case parameter to the test body.
class StatementTest : public testing::TestWithParam<Case> {};

// Runs once for each row and compares the text and the messages, so a valid statement that prints
// anything fails as well.
TEST_P(StatementTest, TextAndMessages)
{
    Case const& c = GetParam();
    // Construction stays outside the capture below, so the expected messages are those of ToString
    // alone, and a row with broken arguments must still construct.
    APPDStatement statement(Q(c.main), Q(c.optionKeyword), Q(c.optionTranslation), Q(c.value), c.kind,
                            Q(c.valueTranslation));
    // Declared outside the lambda because StderrOf returns the captured messages; the statement
    // text has to come out through the reference.
    std::string text;
    std::string messages = StderrOf([&] { text = S(statement.ToString()); });
    EXPECT_EQ(text, c.text);
    // The whole output is compared, so the order of the messages and each final line feed count.
    // The rows that break several rules rely on this.
    EXPECT_EQ(messages, c.messages);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires names
// to be unique within the suite, hence the conversion: "keyword of 40" becomes "keyword_of_40".
INSTANTIATE_TEST_SUITE_P(Rows, StatementTest, testing::ValuesIn(kCases), [](auto const& info) {
    std::string name;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char ch : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// A statement can be reused: ToString works from the current fields at each call and remembers
// neither an earlier text nor an earlier failure.
TEST(Statement, SettersRebuildAndBadStatementsReportOnEveryCall)
{
    // The main keyword is still empty here, which ToString would report as missing. That is
    // allowed as long as it is set before the first ToString.
    APPDStatement line(AQVString(), Q("A4"), AQVString(), AQVString(), kInvocationValue, AQVString());
    line.SetMainKeyword(Q("fr.PageSize"));
    line.SetOptionTranslation(Q("A4 fr"));
    EXPECT_EQ(S(line.ToString()), "*fr.PageSize A4/A4 fr: \"\"");
    // Only the keyword changes; the option keyword and the translation set earlier must appear
    // again in the second text.
    line.SetMainKeyword(Q("de.PageSize"));
    EXPECT_EQ(S(line.ToString()), "*de.PageSize A4/A4 fr: \"\"");

    APPDStatement bad(AQVString(), AQVString(), AQVString(), AQVString(), kStringValue, AQVString());
    // Both calls share one capture, so the expected output holds the message twice. A failure
    // reported only the first time would leave a single line.
    EXPECT_EQ(StderrOf([&] {
                  bad.ToString();
                  bad.ToString();
              }),
              "Missing  main keyword...\nMissing  main keyword...\n");
}

// The two numbers are the lowest and highest accepted codes, and the last argument lists
// characters refused even inside that range.
TEST(Statement, CheckCharacters)
{
    // The tab has code 9, below the lower bound of 32, yet it is accepted, while the control
    // character 1 in the next check is not.
    EXPECT_TRUE(APPDStatement::CheckCharacters(Q("a b\tc"), 32, 126, ""));
    EXPECT_FALSE(APPDStatement::CheckCharacters(Q("a\x01"), 32, 126, ""));
    // The accented letter lies above 126 but within 255, both as its bytes 195 and 169 and as its
    // code point 233, so raising the upper bound is enough to admit it.
    EXPECT_FALSE(APPDStatement::CheckCharacters(Q("\xC3\xA9"), 32, 126, ""));
    EXPECT_TRUE(APPDStatement::CheckCharacters(Q("\xC3\xA9"), 32, 255, ""));
    // The colon has code 58, well inside the range, so only the list of excluded characters can
    // refuse it.
    EXPECT_FALSE(APPDStatement::CheckCharacters(Q("a:b"), 32, 255, ":"));
}

}  // namespace
