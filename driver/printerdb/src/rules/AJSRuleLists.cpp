// The two statement lists of a setting's rule elements: "names: rule." for
// valid values, "value if rule." / "value otherwise." for the single valid
// value and the default.
#include <printerdb/AJSRule.h>

#include <printerdb/AJobSettingsParser.h>
#include <printerdb/ParseException.h>

#include <trvutils/AQVException.h>

#include <utility>

void AJSRule::AddRule(std::string const& valueName, std::string const& ruleText, std::size_t& index, std::size_t offset,
                      RuleMap& rules, AJobSettingsParser* parser)
{
    AJSRule rule(ruleText, index, parser);
    auto found = rules.find(valueName);
    if (found == rules.end()) {
        found = rules.emplace(valueName, std::move(rule)).first;
    } else {
        // A redefined value moves to the end of the order; the indexes close up.
        std::size_t const replaced = found->second.GetIndex();
        found->second = std::move(rule);
        for (auto& entry : rules) {
            if (entry.second.GetIndex() > replaced)
                entry.second.SetIndex(entry.second.GetIndex() - 1);
        }
        --index;
    }
    try {
        found->second.Parse(valueName);
    } catch (ParseException& e) {
        e.Offset(offset);
        throw;
    }
}

namespace {

// Adds the rule to the value `name`, or to every value still without a rule
// for "*"; names that are not values of the setting are skipped.
void AddForName(std::string const& name, std::string const& ruleText, std::size_t offset, std::size_t& index,
                AJSRule::RuleMap& rules, AJobSettingsParser* parser, AJobSettingsParser::SettingData const& data)
{
    if (name == "*") {
        for (auto const& position : data.fValueOrder) {
            if (rules.count(position.second) != 0)
                continue;
            AJSRule::AddRule(position.second, ruleText, index, offset, rules, parser);
            ++index;
        }
        return;
    }
    if (data.fPossibleValues.count(name) == 0)
        return;
    AJSRule::AddRule(name, ruleText, index, offset, rules, parser);
    ++index;
}

// Empties `rules`; the parser's data of the setting. Raises
// AQVBadParameterException without a parser.
AJobSettingsParser::SettingData const& StartRules(AJSRule::RuleMap& rules, AJobSettingsParser* parser,
                                                  trvutils::ISetting* setting)
{
    rules.clear();
    if (parser == nullptr)
        throw trvutils::AQVBadParameterException("No parser passed to the rule lists of AJSRule");
    return parser->GetSettingData(setting);
}

// Where the next statement starts at or after `position` and where its first
// token ends; false when only blanks and comments are left.
bool NextStatement(std::string const& text, std::size_t position, std::size_t& start, std::size_t& tokenEnd)
{
    if (position >= text.size())
        return false;
    long const found = AJSRule::SkipWhitespaceAndComments(text, position);
    if (found < 0)
        return false;
    start = static_cast<std::size_t>(found);
    tokenEnd = static_cast<std::size_t>(AJSRule::FindTokenEnd(text, start));
    return true;
}

// The '.' that ends the rule text starting at `offset`.
std::size_t RuleEnd(std::string const& text, std::size_t offset)
{
    std::size_t const dot = text.find('.', offset);
    if (dot == std::string::npos)
        throw ParseException("Expected '.'", text.size());
    return dot;
}

}  // namespace

void AJSRule::ParseValueListRules(std::string const& text, RuleMap& rules, AJobSettingsParser* parser,
                                  trvutils::ISetting* setting)
{
    AJobSettingsParser::SettingData const& data = StartRules(rules, parser, setting);
    std::size_t index = 1, position = 0;  // the next rule's number, where the next statement may start
    for (std::size_t wordStart = 0, wordEnd = 0; NextStatement(text, position, wordStart, wordEnd);) {
        std::size_t const colon = text.find(':', wordStart);
        if (colon == std::string::npos || colon >= wordEnd)
            throw ParseException("Expected ':'", wordEnd);

        long ruleStart = SkipWhitespaceAndComments(text, colon + 1);
        if (ruleStart < 0)
            return;
        std::size_t const ruleOffset = static_cast<std::size_t>(ruleStart);
        std::size_t const dot = RuleEnd(text, ruleOffset);
        std::string const ruleText = text.substr(ruleOffset, dot - ruleOffset);

        std::string const names = text.substr(wordStart, colon - wordStart);
        std::size_t from = 0;
        for (;;) {
            std::size_t comma = names.find(',', from);
            std::string name = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            AddForName(name, ruleText, ruleOffset, index, rules, parser, data);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        position = dot + 1;
    }
}

void AJSRule::ParseConditionalRules(std::string const& text, RuleMap& rules, AJobSettingsParser* parser,
                                    trvutils::ISetting* setting)
{
    AJobSettingsParser::SettingData const& data = StartRules(rules, parser, setting);
    std::size_t index = 1, position = 0;  // the next rule's number, where the next statement may start
    for (std::size_t nameStart = 0, nameEnd = 0; NextStatement(text, position, nameStart, nameEnd);) {
        std::string const name = text.substr(nameStart, nameEnd - nameStart);
        if (name.back() == ':')
            throw ParseException("Unexpected ':' - the <single-valid-value> and <default-value> tags do not "
                                 "include colons after the value name",
                                 nameEnd - 1);

        long keywordStart = SkipWhitespaceAndComments(text, nameEnd);
        if (keywordStart < 0)
            throw ParseException("Unexpected end of rule (expected 'if' or 'otherwise')", text.size());
        std::size_t const k = static_cast<std::size_t>(keywordStart);
        std::string keyword = text.substr(k, static_cast<std::size_t>(FindTokenEnd(text, k)) - k);
        if (!keyword.empty() && keyword.back() == '.')
            keyword.pop_back();
        if (keyword != "if" && keyword != "otherwise")
            throw ParseException("Expected 'if' or 'otherwise' (got '" + keyword + "')", k,
                                 keyword.empty() ? k : k + keyword.size() - 1);

        long ruleStart = SkipWhitespaceAndComments(text, k + keyword.size());
        if (ruleStart < 0)
            throw ParseException("Unexpected end of rule (expected something in the form 'valueName if rule.' "
                                 "or 'valuename otherwise.')",
                                 text.size());
        std::size_t const ruleOffset = static_cast<std::size_t>(ruleStart);
        std::size_t const dot = RuleEnd(text, ruleOffset);
        std::string const ruleText = text.substr(ruleOffset, dot - ruleOffset);
        position = dot + 1;
        if (keyword == "otherwise" && !ruleText.empty())
            throw ParseException("'otherwise' cannot be followed by a rule", ruleOffset, dot - 1);

        AddForName(name, ruleText, ruleOffset, index, rules, parser, data);
    }
}
