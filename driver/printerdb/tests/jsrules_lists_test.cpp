/*
 * Runs whole rule lists through the two static list parsers of AJSRule and compares each outcome
 * with one string. An accepted list ends up in a RuleMap keyed by value name, which Listing
 * flattens in index order; a refused one is turned by Failure into a message with its span. The
 * setting passed in supplies the value names that "*" stands for, so its record has to exist
 * before either parser is called.
 */
#include <printerdb/AJSRule.h>

#include "JSRuleSupport.h"

#include <gtest/gtest.h>

#include <map>

using jsrules_test::Failure;
using jsrules_test::Prefix;
using jsrules_test::TestParser;

namespace {

enum Form { kValueList, kConditional };

struct ListCase {
    Form form;
    char const* text;
    char const* expected;  // "value=index:tree " in index order, or "message@start-end"
};

// The rules of a map in index order.
std::string Listing(AJSRule::RuleMap const& rules)
{
    // Keyed by index, so two rules that shared an index would overwrite each other here and show
    // up as a missing entry in the listing.
    std::map<std::size_t, std::string> ordered;
    for (auto const& entry : rules)
        ordered[entry.second.GetIndex()] =
            entry.first + "=" + std::to_string(entry.second.GetIndex()) + ":" + Prefix(entry.second);
    std::string out;
    for (auto const& entry : ordered)
        out += (out.empty() ? "" : " ") + entry.second;
    return out;
}

TEST(JSRuleLists, StatementListsFillTheRuleMapInOrder)
{
    // Indexes stay dense from 1. An unknown value such as Nope is passed over without using one,
    // "*" covers the values not named so far in the setting's order, and a repeated value moves to
    // its later place: Glossy, Matte, Glossy gives Matte=1, Glossy=2. Spans count from the start
    // of the whole list, not of the rule, hence 25-28 for Nope in the second rule. A period ends a
    // rule even between quotes, which is why "a.b" leaves its quote open.
    ListCase const cases[] = {
        {kValueList, "Glossy,Matte: not Size in {Tiny}. *: Quality in {Best}.",
         "Glossy=1:not(in(s:Size,{Tiny})) Matte=2:not(in(s:Size,{Tiny})) Plain=3:in(s:Quality,{Best}) "
         "Photo=4:in(s:Quality,{Best})"},
        {kValueList, "Matte: X in {1}. Nope: Y in {2}. *: Z in {3}.",
         "Matte=1:in(s:X,{1}) Glossy=2:in(s:Z,{3}) Plain=3:in(s:Z,{3}) Photo=4:in(s:Z,{3})"},
        {kValueList, "Glossy: X in {1}. Matte: Y in {2}. Glossy: Z in {3}.",
         "Matte=1:in(s:Y,{2}) Glossy=2:in(s:Z,{3})"},
        {kValueList, "/* lead */ Glossy: X in {1}. Matte:", "Glossy=1:in(s:X,{1})"},
        {kValueList, "Glossy, Matte: X in {a}.", "Expected ':'@7-7"},
        {kValueList, "Glossy X in {a}.", "Expected ':'@6-6"},
        {kValueList, "Glossy: X in {1}", "Expected '.'@16-16"},
        {kValueList, "Glossy: X in {1}. Matte: Nope in {2}.", "Unknown setting name \"Nope\"@25-28"},
        {kValueList, "Glossy: X has attribute \"a.b\".", "No matching close quote found@24-24"},
        {kConditional, "Glossy if Quality in {Proof}. Matte otherwise.", "Glossy=1:in(s:Quality,{Proof}) Matte=2:none"},
        {kConditional, "Glossy if . Matte otherwise . * if X in {a}.",
         "Glossy=1:none Matte=2:none Plain=3:in(s:X,{a}) Photo=4:in(s:X,{a})"},
        {kConditional, "Plain if X in {a}. Plain if Y in {b}. Glossy otherwise.", "Plain=1:in(s:Y,{b}) Glossy=2:none"},
        {kConditional, "Glossy in {Fast, Normal}.", "Expected 'if' or 'otherwise' (got 'in')@7-8"},
        {kConditional, "Glossy: if X in {a}.",
         "Unexpected ':' - the <single-valid-value> and <default-value> tags do not include colons after the value "
         "name@6-6"},
        {kConditional, "Glossy", "Unexpected end of rule (expected 'if' or 'otherwise')@6-6"},
        {kConditional, "Glossy if",
         "Unexpected end of rule (expected something in the form 'valueName if rule.' or 'valuename "
         "otherwise.')@9-9"},
        {kConditional, "Glossy otherwise X in {a}.", "'otherwise' cannot be followed by a rule@17-24"},
        {kConditional, "Glossy if X in {a}", "Expected '.'@18-18"},
        {kConditional, "Glossy if X in {a} and.",
         "Not enough operands available to evaluate operator and (maybe two operators in a row?)@19-21"},
    };
    for (ListCase const& c : cases) {
        TestParser parser;
        trvutils::ISetting* media = parser.WithValues("Media", {"Glossy", "Matte", "Plain", "Photo"});
        AJSRule::RuleMap rules;
        // Both parsers must empty the map first; if this entry survived, the listing of an
        // accepted list would contain "stale=9:".
        rules["stale"] = AJSRule("X in {a}", 9, &parser);
        std::string failure = Failure([&] {
            if (c.form == kValueList)
                AJSRule::ParseValueListRules(c.text, rules, &parser, media);
            else
                AJSRule::ParseConditionalRules(c.text, rules, &parser, media);
        });
        // After a refusal only the message is compared, so nothing here fixes what the map then
        // holds.
        EXPECT_EQ(failure.empty() ? Listing(rules) : failure, c.expected) << c.text;
    }
}

TEST(JSRuleLists, ASettingWithoutRecordIsRefused)
{
    TestParser parser;
    AJSRule::RuleMap rules;
    // The text has a colon, which the conditional form refuses by itself. Getting the
    // missing-record message from both parsers shows that the setting is looked up before the text
    // is judged.
    for (auto parse : {&AJSRule::ParseValueListRules, &AJSRule::ParseConditionalRules})
        EXPECT_EQ(Failure([&] { parse("a: X in {a}.", rules, &parser, parser.Setting("Media")); }),
                  "Setting not found in AJobSettingsParser::GetSettingData");
}

}  // namespace
