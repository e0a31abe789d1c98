// Fuzz target for the job-settings rule language: the input is read as a
// "valid-values" element and as a "single-valid-value" element; every rule
// that parses is then evaluated and its referenced settings collected, over
// the rules fixture database.
#include <printerdb/AJSRule.h>
#include <printerdb/AJobSettingsParser.h>
#include <printerdb/DriverDatabase.h>
#include <printerdb/IAttributeMgr.h>
#include <printerdb/ParseException.h>
#include <testsupport/TreePaths.h>

#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

// Stands in for a parser with real settings: it knows four fixed names, and gives possible values
// only to Media, the setting whose rules are parsed.
class FuzzParser : public AJobSettingsParser {
public:
    explicit FuzzParser(IAttributeMgr* manager)
        : AJobSettingsParser(nullptr, manager, trvutils::AQVString("EU"), trvutils::AQVString("model-r"))
    {
        // Indexing creates the entry. This must come before the first call of Setting, whose at()
        // throws for a name not in the map.
        for (char const* name : {"X", "Quality", "Media", "Size"})
            handles_[name];
        SettingData& media = SettingDataFor(Setting("Media"));
        char const* const values[] = {"Glossy", "Plain", "Matte"};
        for (std::int64_t i = 0; i < 3; ++i) {
            // Both directions are filled alike: Glossy is 0, Plain 1 and Matte 2, by value and by
            // position.
            media.fPossibleValues[values[i]].fOrdinal = static_cast<std::uint64_t>(i);
            media.fValueOrder[i] = values[i];
        }
    }

    // A name outside the four gives null, so rules on unknown settings are exercised too.
    trvutils::ISetting* FindSetting(trvutils::AQVString const& name) override
    {
        // The fallback matters because building a std::string from a null pointer is undefined.
        char const* text = name.GetUTF8String();
        auto found = handles_.find(text ? text : "");
        return found == handles_.end() ? nullptr : Setting(found->first);
    }

    // Settings are keys only; these addresses are never dereferenced.
    trvutils::ISetting* Setting(std::string const& name)
    {
        // The address of the mapped char is the identity of the setting. Nodes of a std::map do
        // not move, so it stays the same for the life of the parser.
        return reinterpret_cast<trvutils::ISetting*>(&handles_.at(name));
    }

private:
    std::map<std::string, char> handles_;
};

// Loaded at the first call and shared by all later inputs, as loading it for each one would slow
// the fuzzing.
IAttributeMgr* Database()
{
    static IAttributeMgr* manager = [] {
        trvutils::SetSystemVersion(trvutils::AQVString("10.6.8"));
        std::string const root = testsupport::SourcePath(JSRULES_FIXTURES);
        IAttributeMgr* m = LoadDatabase(trvutils::AQVString(root.c_str()));
        // The same region that FuzzParser passes to its base class; keep the two equal.
        m->SetVariable(trvutils::AQVString("region"), trvutils::AQVString("EU"));
        return m;
    }();
    return manager;
}

void EvaluateAll(FuzzParser& parser, AJSRule::RuleMap const& rules)
{
    AJSRule::EvaluationContext context{{parser.Setting("X"), "a"},
                                       {parser.Setting("Quality"), "Best"},
                                       {parser.Setting("Media"), "Glossy"},
                                       {parser.Setting("Size"), "A4"}};
    for (auto const& entry : rules) {
        std::set<trvutils::AQVString> names;
        // Outside the try block, so an exception from collecting names ends the run as a finding,
        // whereas the two types caught below are accepted results of an evaluation.
        entry.second.CollectReferencedSettings(names);
        try {
            entry.second.Evaluate(context, trvutils::AQVString("Media"), entry.first);
        } catch (ParseException const&) {
        } catch (trvutils::AQVException const&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // Built with an explicit size, since the input may contain zero bytes and has no terminator.
    std::string const text(reinterpret_cast<char const*>(data), size);
    FuzzParser parser(Database());
    // The cache outlives a single input. Clearing it keeps one input from influencing the next, so
    // a failure can be repeated from its input alone.
    AJSRule::ClearAttributeCache();
    for (auto parse : {&AJSRule::ParseValueListRules, &AJSRule::ParseConditionalRules}) {
        AJSRule::RuleMap rules;
        try {
            parse(text, rules, &parser, parser.Setting("Media"));
        } catch (ParseException const&) {
            // Goes on to the second reading; text refused as one kind of element may parse as the
            // other.
            continue;
        } catch (trvutils::AQVException const&) {
            continue;
        }
        EvaluateAll(parser, rules);
    }
    return 0;
}
