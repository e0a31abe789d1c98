// Test helpers of the rule language: a parser over named stand-in settings,
// the rules fixture database and a prefix form of parse trees.
#ifndef PRINTERDB_TESTS_JSRULESUPPORT_H
#define PRINTERDB_TESTS_JSRULESUPPORT_H

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/AJSRule.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/ParseException.h>

#include "TreeSupport.h"

#include <trvutils/ASharedObject.h>
#include <testsupport/TestDatabase.h>

#include <map>
#include <string>
#include <vector>

namespace jsrules_test {

using ManagerPtr = ASharedObjectPtr<IAttributeMgr>;

// The rules fixture with the variables printer information would set.
inline ManagerPtr LoadRulesDatabase()
{
    UseSystemVersion("10.6.8");
    ManagerPtr manager = testsupport::LoadDatabase(trvutils::AQVString(TestData("rules").c_str()));
    manager->SetVariable(trvutils::AQVString("region"), trvutils::AQVString("EU"));
    manager->SetVariable(trvutils::AQVString("$res$"), trvutils::AQVString("/Library/Res"));
    return manager;
}

// The rule language keys settings by identity only, so the settings here
// are distinct addresses that are never dereferenced.
class TestParser : public AJobSettingsParser {
public:
    explicit TestParser(IAttributeMgr* manager = nullptr)
        : AJobSettingsParser(nullptr, manager, trvutils::AQVString("EU"), trvutils::AQVString("model-r"))
    {
        for (char const* name : {"X", "Y", "Z", "Quality", "Media", "Size", "Tray"})
            handles_[name];
    }

    trvutils::ISetting* FindSetting(trvutils::AQVString const& name) override
    {
        auto found = handles_.find(Text(name));
        return found == handles_.end() ? nullptr : Setting(found->first);
    }

    trvutils::ISetting* Setting(std::string const& name)
    {
        return reinterpret_cast<trvutils::ISetting*>(&handles_.at(name));
    }

    // Gives the setting a record whose values are `values` in that order.
    trvutils::ISetting* WithValues(std::string const& name, std::vector<std::string> const& values)
    {
        SettingData& data = SettingDataFor(Setting(name));
        for (std::size_t i = 0; i < values.size(); ++i) {
            data.fPossibleValues[values[i]].fOrdinal = i;
            data.fValueOrder[static_cast<std::int64_t>(i)] = values[i];
        }
        return Setting(name);
    }

private:
    struct Handle {
        char unused = 0;
    };
    std::map<std::string, Handle> handles_;
};

inline std::string Leaf(JSParseToken const& token, std::string const& text)
{
    std::string word = token.GetText(text);
    switch (token.fOperandKind) {
    case JSParseToken::kSetting:
        return "s:" + word;
    case JSParseToken::kThisSetting:
        return "this";
    case JSParseToken::kPrinter:
        return "P";
    case JSParseToken::kRegion:
        return "R";
    case JSParseToken::kPath:
        return "p:" + word;
    case JSParseToken::kValue:
        return "v:" + word;
    default:
        return word;
    }
}

// not(in(s:X,{a})): operators by name, leaves tagged with their operand kind.
inline std::string Prefix(JSParseTree const& node, std::string const& text)
{
    static char const* const kNames[] = {"end", "not", "and", "or", "has", "in", "with", "axes", "open", "close"};
    if (node.fChildren.empty())
        return Leaf(node.fItem, text);
    std::string out = node.fItem.fKind < 10 ? kNames[node.fItem.fKind] : "?";
    out += "(";
    for (std::size_t i = 0; i < node.fChildren.size(); ++i)
        out += (i ? "," : "") + Prefix(node.fChildren[i], text);
    return out + ")";
}

inline std::string Prefix(AJSRule const& rule)
{
    return rule.GetTree() ? Prefix(*rule.GetTree(), rule.GetText()) : "none";
}

// "message@start-end" of a ParseException, the message of another library
// error, or "" when `call` raises nothing.
template <class Call>
std::string Failure(Call&& call)
{
    try {
        call();
    } catch (ParseException const& e) {
        return std::string(e.what()) + "@" + std::to_string(e.GetStart()) + "-" + std::to_string(e.GetEnd());
    } catch (trvutils::AQVException const& e) {
        std::string text = e.what();
        return text.substr(0, text.rfind(" (code "));
    }
    return "";
}

}  // namespace jsrules_test

#endif
