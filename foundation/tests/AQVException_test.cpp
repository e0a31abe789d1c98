/*
 * Checks the library's exceptions and the function that cuts a full function signature down to its
 * qualified name. An exception builds its text from message, code, line and file, and subclasses
 * differ in the code they fix. Copies and assignments carry the fields over but own their text, so
 * changing one leaves the other alone. The signature parser edits its buffer in place and leaves
 * text it can't match unchanged.
 */
#include <trvutils/AQVException.h>
#include <trvutils/ParsePrettyFunction.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tu = trvutils;

namespace {

TEST(AQVException, SubclassesFixTheirCodes)
{
    EXPECT_EQ(tu::AQVNotFoundException().GetCode(), -43);
    EXPECT_EQ(tu::AQVBadParameterException().GetCode(), -50);
    EXPECT_EQ(tu::AQVTimeoutException().GetCode(), -9586);
    EXPECT_EQ(tu::AQVInternalException().GetCode(), -30870);
    EXPECT_EQ(tu::AQVNotReadyException().GetCode(), -30896);
    EXPECT_EQ(tu::AQVException().GetCode(), 0);
    // An exception also converts to its bare error code.
    EXPECT_EQ(static_cast<tu::TamselError>(tu::AQVNotReadyException()), -30896);
}

struct WhatCase {
    tu::TamselError code;
    char const* message;
    int line;
    char const* file;
    char const* expected;
};

TEST(AQVException, WhatWithAndWithoutFile)
{
    WhatCase const cases[] = {
        {tu::kTamselBadParameterError, nullptr, 0, nullptr, " (code -50)"},  // a library raise
        {tu::kTamselBadParameterError, "Invalid option syntax", 0, nullptr, "Invalid option syntax (code -50)"},
        {tu::kTamselNotFoundError, "x", 12, "f", "x (code -43 - line 12 of f)"},
        {tu::kTamselNotFoundError, "x", 12, "", "x (code -43)"},
        {tu::kTamselNoError, "", 7, nullptr, " (code 0)"},
    };
    for (WhatCase const& c : cases) {
        tu::AQVException e(c.code, c.message, c.line, c.file);
        EXPECT_STREQ(e.what(), c.expected);
        // GetMessage returns the full built text, not the bare message passed in.
        EXPECT_STREQ(e.GetMessage(), c.expected);
    }
}

TEST(AQVException, LibraryRaiseCarriesOnlyItsCode)
{
    try {
        throw tu::AQVNotFoundException();
    } catch (tu::AQVException const& e) {
        EXPECT_EQ(e.GetCode(), tu::kTamselNotFoundError);
        EXPECT_EQ(e.GetLine(), 0);
        EXPECT_TRUE(e.GetFileName().empty());
        EXPECT_STREQ(e.what(), " (code -43)");
    }
}

TEST(AQVException, CopyKeepsFieldsAndBuildsItsOwnText)
{
    tu::AQVNotFoundException original("x", 12, "f");
    char const* originalText = original.what();
    // Copying into the base type loses the subclass but not the code, which is stored as a field.
    tu::AQVException copy(original);
    EXPECT_EQ(copy.GetCode(), -43);
    EXPECT_EQ(copy.GetLine(), 12);
    EXPECT_EQ(copy.GetFileName(), "f");
    EXPECT_STREQ(copy.what(), "x (code -43 - line 12 of f)");
    // Compares addresses: a copy that pointed into the original's text would dangle once the
    // original is gone.
    EXPECT_NE(copy.what(), originalText);

    tu::AQVException assigned;
    assigned = original;
    // Both setters must be reflected in what(), while line and file stay as assigned.
    assigned.SetMessage("y");
    assigned.SetCode(tu::kTamselTimeoutError);
    EXPECT_STREQ(assigned.what(), "y (code -9586 - line 12 of f)");
    EXPECT_STREQ(original.what(), "x (code -43 - line 12 of f)");
}

TEST(AQVException, LongFileNameIsKeptWhole)
{
    // Long enough to show a cut if the text were built in a small fixed buffer.
    std::string const file(1500, 'f');
    tu::AQVException e(tu::kTamselInternalError, "m", 3, file.c_str());
    EXPECT_EQ(std::string(e.what()), "m (code -30870 - line 3 of " + file + ")");
}

struct PrettyCase {
    char const* input;
    char const* expected;
};

TEST(ParsePrettyFunction, CutsSignaturesToQualifiedNames)
{
    // The parameter list starts at the bracket that matches the last closing one, so "g(void
    // (*)(int))" is cut after g. The name then runs back to a space outside template brackets:
    // "B<C<int> >" stays whole, and "operator new" keeps its space. Unbalanced brackets of either
    // kind leave the text as it was.
    PrettyCase const cases[] = {
        {"no brackets here", "no brackets here"},
        {"", ""},
        {"int main(int, char**)", "main"},
        {"void A::operator new(unsigned long)", "A::operator new"},
        {"T ns::B<C<int> >::f() const", "ns::B<C<int> >::f"},
        {"virtual void ns::A<int>::Run(int) const", "ns::A<int>::Run"},
        {"f(int)", "f"},
        {"void g(void (*)(int))", "g"},
        {"void h<int>(int)", "h<int>"},
        {"unbalanced)", "unbalanced)"},
        {"void T<int>::f()", "T<int>::f"},
        {"void bad>(int)", "void bad>(int)"},
    };
    for (PrettyCase const& c : cases) {
        // The parser writes into its argument, so the literal is copied to a writable buffer; the
        // + 1 brings the terminating null along.
        std::vector<char> text(c.input, c.input + std::char_traits<char>::length(c.input) + 1);
        tu::parse_pretty_function(text.data());
        EXPECT_STREQ(text.data(), c.expected) << "input: " << c.input;
    }
}

TEST(ParsePrettyFunction, NullRaisesBadParameter)
{
    EXPECT_THROW(tu::parse_pretty_function(nullptr), tu::AQVBadParameterException);
}

}  // namespace
