/*
 * Checks how rule texts are parsed and evaluated against a fixture database of printer attributes.
 * A rule is built with the test parser, parsed for a value of its owning setting, and then
 * evaluated with a context that maps settings to their current values. Attribute lookups go
 * through a cache that belongs to the rule class and not to one rule, so the fixture clears it
 * around every test. Further tests cover the cache itself, set parsing, the collecting of
 * referenced settings and the sorting of path variables.
 */
#include <printerdb/AJSRule.h>

#include "JSRuleSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using jsrules_test::Failure;
using jsrules_test::ManagerPtr;
using jsrules_test::TestParser;
using trvutils::AQVString;

namespace {

class JSRuleEvaluate : public ::testing::Test {
protected:
    // The cache outlives single rules, so without clearing it one test could be answered from
    // lookups made by another.
    void SetUp() override { AJSRule::ClearAttributeCache(); }
    void TearDown() override { AJSRule::ClearAttributeCache(); }

    // Must stay above parser_: members are initialised in declaration order, and the parser is
    // built from this manager.
    ManagerPtr manager_ = jsrules_test::LoadRulesDatabase();
    TestParser parser_{manager_.Get()};
};

struct EvaluationCase {
    char const* rule;
    char const* value;  // of the owning setting Media
    // Setting names with their values; the loop below turns each name into the parser's setting,
    // which is the key the context needs.
    std::vector<std::pair<char const*, char const*>> context;
    // Many errors end in the first and last character position of the offending part, both
    // included: in "Printer in {A}" the word Printer is 0-6.
    char const* expected;  // "true", "false" or the error
};

TEST_F(JSRuleEvaluate, RulesOverTheFixtureModel)
{
    // Some rows depend on each other's contrast. An empty set still holds one empty member, so it
    // matches an empty Quality but not Best. The axes-value without '=' fails for Best yet is
    // merely false for Normal, so that check happens during evaluation, not parsing. Its positions
    // are the largest 64-bit unsigned number, not places in the text.
    EvaluationCase const cases[] = {
        {"", "Glossy", {}, "true"},
        {"Quality in {Normal, Best }", "Glossy", {{"Quality", "Best"}}, "true"},
        {"Quality in {normal, best}", "Glossy", {{"Quality", "Best"}}, "false"},
        {"Quality in {}", "Glossy", {{"Quality", "Best"}}, "false"},
        {"Quality in {}", "Glossy", {{"Quality", ""}}, "true"},
        {"* in {Glossy, Matte}", "Glossy", {}, "true"},
        {"Tray in {*}", "Glossy", {{"Tray", "Glossy"}}, "true"},
        {"Region in {US, EU}", "Glossy", {}, "true"},
        {"not Quality in {Best}", "Glossy", {{"Quality", "Best"}}, "false"},
        // the right operand is not looked at once the left one decides
        {"Quality in {Best} and Tray has attribute \"x\"", "Glossy", {{"Quality", "Normal"}}, "false"},
        {"Quality in {Best} or not Quality", "Glossy", {{"Quality", "Best"}}, "true"},
        {"Quality in {Best} or not Quality",
         "Glossy",
         {{"Quality", "Normal"}},
         "Operand of the 'not' operator must be a boolean value@21-23"},
        {"Quality in {Best} and Quality",
         "Glossy",
         {{"Quality", "Best"}},
         "Operands of the 'and' and 'or' operators must be boolean values@18-20"},
        {"Printer in {A}", "Glossy", {}, "The first operand of the 'in' operator must be a setting or 'Region'@0-6"},
        {"(Quality) in (Quality)",
         "Glossy",
         {{"Quality", "Best"}},
         "The second operand of the 'in' operator must be a set in curly braces@14-20"},
        // a boolean result spans its operands, evaluated or not
        {"(X in {a} and Y in {b}) in {c}",
         "Glossy",
         {{"X", "b"}},
         "The first operand of the 'in' operator must be a setting or 'Region'@1-21"},
        {"(not X in {a}) in {c}",
         "Glossy",
         {{"X", "b"}},
         "The first operand of the 'in' operator must be a setting or 'Region'@1-12"},
        {"Region has attribute \"x\"",
         "Glossy",
         {},
         "The 'has attribute' operator can be applied only to settings or the special value 'Printer'@0-5"},
        // database tests
        {"Printer has attribute \"features duplex\"", "Glossy", {}, "true"},
        {"Printer has attribute \"features fax\"", "Glossy", {}, "false"},
        {"Printer has attribute \"features duplex\" with value \"yes\"", "Glossy", {}, "true"},
        {"Printer has attribute \"features duplex\" with value \"no\"", "Glossy", {}, "false"},
        {"Printer has attribute \"features tray\" with value \"\"", "Glossy", {}, "true"},
        {"Printer has attribute \"features tray\" with value \"x\"", "Glossy", {}, "false"},
        {"Printer has attribute \"features\tduplex\"", "Glossy", {}, "true"},
        {"Printer has attribute \"features \xc3\"", "Glossy", {}, "false"},
        {"* has attribute \"margins A4\" with value \"wide\"", "Glossy", {}, "true"},
        {"* has attribute \"margins $Size$\"", "Glossy", {{"Size", "A4"}}, "true"},
        {"* has attribute \"margins $Size$\"", "Glossy", {{"Size", "Letter"}}, "false"},
        {"* has attribute \"margins $Size$\"", "Plain", {{"Size", "Letter"}}, "true"},
        {"* has attribute \"margins $NoSuchName$\"", "Glossy", {}, "Cannot find setting: NoSuchName"},
        {"Printer has attribute \"regions $region$\"", "Glossy", {}, "true"},
        {"Quality has attribute \"inks\" with axes-value \"Media=Plain\"", "Glossy", {{"Quality", "Best"}}, "true"},
        {"Quality has attribute \"inks\" with axes-value \"Media=*\"", "Glossy", {{"Quality", "Best"}}, "true"},
        {"Quality has attribute \"inks\" with axes-value \"Media=Matte\"", "Glossy", {{"Quality", "Best"}}, "false"},
        {"Quality has attribute \"inks\" with axes-value \"Speed=Plain\"", "Glossy", {{"Quality", "Best"}}, "false"},
        {"Quality has attribute \"inks\" with axes-value \"MediaPlain\"",
         "Glossy",
         {{"Quality", "Best"}},
         "With axes-value attribute for 'has attribute' operator must contain '='@18446744073709551615-"
         "18446744073709551615"},
        {"Quality has attribute \"inks\" with axes-value \"MediaPlain\"", "Glossy", {{"Quality", "Normal"}}, "false"},
        {"Quality has attribute \"inks\"",
         "Glossy",
         {{"Quality", "Unknown"}},
         "Child name \"Unknown\" not found in AAttribute::GetNamedChild under attribute "
         "\"tamsel printers model-r job-settings Quality possible-values\"."},
        {"Printer has attribute \"limits $matrix-cell(Quality,Media)$ ink\"",
         "Glossy",
         {{"Quality", "Best"}, {"Media", "Glossy"}},
         "true"},
        {"Printer has attribute \"limits $matrix-cell(Quality,Media)$ ink\"",
         "Glossy",
         {{"Quality", "Normal"}, {"Media", "Plain"}},
         "false"},
        {"Printer has attribute \"limits $matrix-cell(Quality,Media)$ paper\"",
         "Glossy",
         {{"Quality", "Normal"}, {"Media", "Plain"}},
         "true"},
        // a setting the context does not hold is not read
        {"Quality in {Best}", "Glossy", {}, "No value of the setting \"Quality\" in the evaluation context"},
    };
    // The cache is not cleared between rows, so a row may be answered from a lookup made by an
    // earlier one. Context and rule are new each time.
    for (EvaluationCase const& c : cases) {
        AJSRule::EvaluationContext context;
        for (auto const& entry : c.context)
            context[parser_.Setting(entry.first)] = entry.second;
        AJSRule rule(c.rule, 1, &parser_);
        std::string result;
        // Parsing and evaluation run inside the same guarded call because a row's error may come
        // from either. If one throws, result stays empty and the failure text is compared instead.
        std::string failure = Failure([&] {
            rule.Parse(c.value);
            result = rule.Evaluate(context, AQVString("Media"), c.value) ? "true" : "false";
        });
        EXPECT_EQ(failure.empty() ? result : failure, c.expected) << c.rule << " for " << c.value;
    }
}

TEST_F(JSRuleEvaluate, LookupsAreCachedUntilTheCacheIsCleared)
{
    AJSRule rule("Printer has attribute \"regions $region$\"", 1, &parser_);
    rule.Parse("Glossy");
    // The context is empty because the rule names no setting, only the region variable of the
    // database.
    auto evaluate = [&] { return rule.Evaluate({}, AQVString("Media"), "Glossy"); };
    EXPECT_TRUE(evaluate());
    // The database now resolves the same words elsewhere; the cached lookup stays.
    manager_->SetVariable(AQVString("region"), AQVString("US"));
    // Still true although the region has changed, so the lookup is remembered by the words as
    // written, with $region$ not yet replaced.
    EXPECT_TRUE(evaluate());
    AJSRule::ClearAttributeCache();
    // With the cache emptied the words are resolved again, now with US, and that attribute is not
    // found.
    EXPECT_FALSE(evaluate());
}

TEST_F(JSRuleEvaluate, SetMembersAreTrimmedAndStarIsTheValue)
{
    struct Case {
        char const* set;
        std::vector<std::string> members;
    } const cases[] = {
        {"{a, b ,\tc}", {"a", "b", "c"}},
        {"{}", {""}},
        {"{ , *}", {"", "Best"}},
        {"{**}", {"**"}},
    };
    for (Case const& c : cases) {
        std::vector<std::string> members;
        // A star is replaced by the given value only when it is the whole member after trimming:
        // "{ , *}" gives an empty member and Best, while "**" stays as it is.
        AJSRule::ParseSet(c.set, "Best", members);
        EXPECT_EQ(members, c.members) << c.set;
    }
}

TEST_F(JSRuleEvaluate, ReferencedSettingsComeFromOperandsAndPathWords)
{
    // Mixes every source of names: an operand, a plain path variable, and a matrix-cell list that
    // yields two. Region, $region$, Printer and the star are not settings and must not be
    // reported.
    AJSRule rule("Quality in {a} and * has attribute \"m $Size$ $region$ $matrix-cell(Tray,Media)$\" or "
                 "Region in {x} or Printer has attribute \"n $X$\"",
                 1, &parser_);
    rule.Parse("v");
    // Starts with a name the rule does not contain, to show that collecting adds to the set and
    // does not clear it.
    std::set<AQVString> names{AQVString("Z")};
    rule.CollectReferencedSettings(names);
    std::vector<std::string> found;
    for (AQVString const& name : names)
        found.push_back(name.GetUTF8String());
    // The names come out sorted because they are held in a set, not in the order of the rule.
    EXPECT_EQ(found, (std::vector<std::string>{"Media", "Quality", "Size", "Tray", "X", "Z"}));

    std::set<AQVString> none;
    // An empty rule can be asked without parsing it first and adds nothing.
    AJSRule("", 1, &parser_).CollectReferencedSettings(none);
    EXPECT_TRUE(none.empty());

    // A list opened by a character of two bytes keeps only its whole names.
    AJSRule split("Printer has attribute \"m $matrix-cell\xc3\xa9Size,Tray)$\"", 1, &parser_);
    split.Parse("v");
    split.CollectReferencedSettings(none);
    // Stops the test on a wrong count, since the next line dereferences begin() and needs an
    // element there.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.begin()->GetUTF8String(), std::string("Tray"));
}

TEST_F(JSRuleEvaluate, PathVariablesAreClassifiedInOrder)
{
    // The matrix-cell form is recognised by its text, region because the database manager knows
    // it, and a remaining name such as Size is taken as a setting.
    EXPECT_EQ(AJSRule::ClassifyPathVariable("matrix-cell(A,B)", &parser_), AJSRule::kMatrixCellVariable);
    EXPECT_EQ(AJSRule::ClassifyPathVariable("region", &parser_), AJSRule::kManagerVariable);
    EXPECT_EQ(AJSRule::ClassifyPathVariable("Size", &parser_), AJSRule::kSettingVariable);
}

}  // namespace
