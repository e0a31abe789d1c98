/*
 * Checks how one rule text becomes tokens and then a tree. A rule is built from its text, an index
 * and the parser that resolves setting names; Parse takes the value name the rule belongs to and
 * must run before the tree is printed or evaluated. Failures carry the offsets of the first and
 * last character concerned. The two static scanning helpers are tested on plain text, without a
 * rule.
 */
#include <printerdb/AJSRule.h>

#include "JSRuleSupport.h"

#include <gtest/gtest.h>

using jsrules_test::Failure;
using jsrules_test::Prefix;
using jsrules_test::TestParser;

namespace {

// Both offsets of a span are inclusive and count from 0. An error at the end of the text points
// one past the last character, as 1-1 does for the single letter "X".
struct RuleCase {
    char const* text;
    char const* expected;  // prefix tree, or "message@start-end"
};

TEST(JSRuleParse, TreesAndErrorsOfSingleRules)
{
    // Not binds tighter than and, and and tighter than or, while a chain of or groups to the
    // right. An operator takes operands already read, so "X {a} in" and "X in {a} not" are
    // accepted as well. Multi-word operators need exactly one space between their words: in "X has
    // attribute" the word is looked for at offset 6, where the second space stands.
    RuleCase const cases[] = {
        // precedence and grouping
        {"not not X in {a}", "not(not(in(s:X,{a})))"},
        {"X in {a} and Y in {b} or Z in {c}", "or(and(in(s:X,{a}),in(s:Y,{b})),in(s:Z,{c}))"},
        {"true or false or true", "or(true,or(false,true))"},
        {"not X in {a} and Y in {b}", "and(not(in(s:X,{a})),in(s:Y,{b}))"},
        {"(X in {a} or Y in {b}) and Z in {c}", "and(or(in(s:X,{a}),in(s:Y,{b})),in(s:Z,{c}))"},
        {"X {a} in", "in(s:X,{a})"},
        {"X in {a} not", "not(in(s:X,{a}))"},
        // operand classes
        {"Region in {EU} or * in {a}", "or(in(R,{EU}),in(this,{a}))"},
        {"(Printer has attribute \"f\")", "has(P,p:\"f\")"},
        {"(X in {a}) and (Printer)", "and(in(s:X,{a}),P)"},
        {"X has attribute \"p\" with value \"v\"", "with(s:X,p:\"p\",v:\"v\")"},
        {"X has attribute \"p\" with axes-value \"a\"", "axes(s:X,p:\"p\",v:\"a\")"},
        {"X has attribute \"media * list\"", "has(s:X,p:\"media Best list\")"},
        {"/* c */ X in {a} /* d */", "in(s:X,{a})"},
        {"X in {a}/", "Illegal identifier type@8-8"},
        // errors with their spans
        {"(X in {a}))", "Unexpected close paren (no matching open paren)@10-10"},
        {"X in {a} Y in {b}", "Illegal identifier type@9-9"},
        {"X in {a} and", "Not enough operands available to evaluate operator and (maybe two operators in a row?)@9-11"},
        {"not", "Not enough operands available to evaluate operator not (maybe two operators in a row?)@0-2"},
        {"true", "Unexpected end-of-line@4-4"},
        {"X", "Unexpected end-of-line@1-1"},
        {"  ", "Unexpected end-of-line@2-2"},
        {"X has  attribute \"p\"", "Expected 'attribute'@6-6"},
        {"X has", "Expected 'attribute'@6-6"},
        {"X with foo \"v\"", "Expected 'value'@7-7"},
        {"X has attribute \"p\" and with value \"v\"",
         "The operator 'with value' must be preceded by 'has attribute'@24-33"},
        {"X has attribute \"p\" with axes-value",
         "Not enough operands available to evaluate operator with axes-value (maybe two operators in a row?)@20-34"},
        {"A))", "Unknown setting name \"A)\"@0-1"},
        {"Nope in {a}", "Unknown setting name \"Nope\"@0-3"},
        {"\"X\" in {a}", "Unknown setting name \"\"X\"\"@0-2"},
        {"X\xff in {a}", "Unknown setting name \"X\xff\"@0-1"},  // bytes that are no text name nothing
        {"X in {a", "No matching close brace found@5-5"},
        {"X has attribute \"p", "No matching close quote found@16-16"},
        {"X in {a} /* open", "Comment is not terminated@9-9"},
        // an open parenthesis left open is refused rather than reduced
        {"(X in {a}", "Unmatched open paren (no matching close paren)@0-0"},
        {"((X in {a})", "Unmatched open paren (no matching close paren)@0-0"},
    };
    TestParser parser;
    for (RuleCase const& c : cases) {
        AJSRule rule(c.text, 1, &parser);
        // "Best" is the value name that replaces the star inside quoted text, giving "media Best
        // list"; a bare * stays a reference to the value itself and prints as this.
        std::string failure = Failure([&] { rule.Parse("Best"); });
        EXPECT_EQ(failure.empty() ? Prefix(rule) : failure, c.expected) << c.text;
    }
}

TEST(JSRuleParse, TreesDeeperThanTheLimitAreRefused)
{
    TestParser parser;
    auto nots = [](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += "not ";
        return text + "X in {a}";
    };
    AJSRule deepest(nots(511), 1, &parser);  // 511 nots over one in: 512 levels
    // The limit is inclusive: 512 levels must still parse, so this row and the refused one below
    // hold it from both sides.
    EXPECT_EQ(Failure([&] { deepest.Parse("v"); }), "");
    // X holds "a", so the innermost test is true, and an odd number of nots, 511, turns it into
    // false. This also shows that the deepest accepted tree can be evaluated.
    EXPECT_FALSE(deepest.Evaluate({{parser.Setting("X"), "a"}}, trvutils::AQVString("Media"), "v"));
    // Left unchecked, a long chain overflows the stack when it is evaluated.
    AJSRule tooDeep(nots(20000), 1, &parser);
    // The tree grows from the inside out, so the error names the first not that goes too deep.
    // Each "not " takes 4 characters, and 77952 / 4 = 19488 nots stand before it; it and the 511
    // after it make 512 over one in, which is level 513.
    EXPECT_EQ(Failure([&] { tooDeep.Parse("v"); }), "Rule is nested too deeply@77952-77954");
}

TEST(JSRuleParse, EmptyTextHasNoTreeAndTokensKeepTheirSpans)
{
    TestParser parser;
    AJSRule empty("", 1, &parser);
    empty.Parse("v");
    // Empty text is accepted and leaves a null tree, so callers must test GetTree before using it.
    // Text of blanks alone is an error instead, as the "  " row above shows.
    EXPECT_EQ(empty.GetTree(), nullptr);

    AJSRule rule("X  in {a, b}", 1, &parser);
    AJSRule::TokenList tokens;
    rule.Tokenize("v", tokens);
    // The braces with all their members form one token, so the comma and the blank inside add
    // none. The check has to stop the test on failure because the lines below index into the list.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].fSetting, parser.Setting("X"));
    EXPECT_EQ(tokens[1].fKind, JSParseToken::kIn);
    EXPECT_EQ(tokens[1].fStart, 3u);
    EXPECT_EQ(tokens[2].fKind, JSParseToken::kSet);
    // The end is the offset of the closing brace itself, not one past it.
    EXPECT_EQ(tokens[2].fEnd, 11u);

    // A value name with a star is put in once for each star as written.
    AJSRule quoted("X has attribute \"**\"", 1, &parser);
    quoted.Parse("a*");
    EXPECT_EQ(Prefix(quoted), "has(s:X,p:\"a*a*\")");
}

TEST(JSRuleParse, WhitespaceCommentsAndWordEnds)
{
    // Results are offsets into the whole text, also when the scan starts later: "ab /" from 2
    // gives 3 and 4. The word end is one past the last character, unlike token spans, and -1 means
    // that nothing but blanks or comments is left. A slash without a star begins a word, and
    // parentheses do not end one, so "(x)y" runs from 14 to 18.
    struct Case {
        char const* text;
        std::size_t offset;
        long skip;
        long wordEnd;
    } const cases[] = {
        {"  \t\nabc", 0, 4, 7}, {"/* x */ ab cd", 0, 8, 10}, {"/* a *//* b */(x)y z", 0, 14, 18},
        {"ab /", 2, 3, 4},      {"   ", 0, -1, -1},          {"", 0, -1, -1},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(AJSRule::SkipWhitespaceAndComments(c.text, c.offset), c.skip) << c.text;
        EXPECT_EQ(AJSRule::FindTokenEnd(c.text, c.offset), c.wordEnd) << c.text;
    }
}

}  // namespace
