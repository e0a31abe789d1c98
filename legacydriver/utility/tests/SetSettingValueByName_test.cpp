// A setting takes the valid value a name names.
#include <legacyutility/AJobSettings.h>
#include <legacyutility/SetSettingValueByName.h>

#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/SettingValueFactory.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace classic;
using trvutils::SettingValueFactory;

namespace {

using Maker = trvutils::ISettingValue* (*)(trvutils::ADictionary const&);

// Job settings with one setting whose valid values are made by `makers`,
// named by `names` (with user names that tell them apart).
class OneSetting {
public:
    // Builds the whole chain in order: a new setting gets its code name, joins the job's graph,
    // then receives its valid values and a current one. At least one value is required, since the
    // first is taken as the default.
    OneSetting(char const* code, std::vector<std::pair<Maker, char const*>> const& values)
        : job_(trvutils::IJobSettings::Create())
    {
        trvutils::ISetting* setting = trvutils::ISetting::Create();
        ASharedObjectPtr<trvutils::ISettingConstructor> constructor(setting->GetConstructor(), false);
        constructor->SetCodeName(AQVString(code));
        ASharedObjectPtr<trvutils::IGraphConstructor> graph(job_.GetEngineSettings()->GetGraphConstructor(), false);
        graph->AddSetting(setting);
        trvutils::ValuePick<trvutils::ISettingValue*> pick;
        int place = 0;
        for (auto const& [make, name] : values) {
            // place counts from 0, so the code names run "value-0", "value-1" and so on in list
            // order. They tell two values with the same user name apart.
            trvutils::ADictionary attributes;
            // Code names are unique within a setting; names need not be.
            attributes.SetData(AQVString("CodeName"), AQVString(("value-" + std::to_string(place++)).c_str()));
            attributes.SetData(AQVString("UserName"), AQVString(name));
            // pick holds plain pointers only; the member list keeps its shared pointers beyond
            // this loop.
            values_.emplace_back(make(attributes), false);
            pick.values.push_back(values_.back().Get());
        }
        pick.pick = pick.values.front();
        constructor->SetDefaultValidValues(pick);
        // The first value becomes current, so each test starts from "value-0".
        setting->SetValue(pick.pick, false, false);
        setting_ = job_.SettingFromCodeName(AQVString(code));
    }

    ASetting* Setting() { return setting_; }
    // Answers the code name, not the user name, because a repeated user name would not show which
    // value was taken.
    std::string Current() { return setting_->GetEngineSetting()->GetValue()->GetCodeName().GetUTF8String(); }

private:
    // Members are destroyed in reverse order, so the values' pointers let go before the job
    // settings do.
    AJobSettings job_;
    std::vector<ASharedObjectPtr<trvutils::ISettingValue>> values_;
    ASetting* setting_ = nullptr;
};

TEST(SetSettingValueByName, TheFirstExactNameWins)
{
    OneSetting sources("TRVPaperSource",
                       {{SettingValueFactory::CreatePaperSourceWithAttributes, "Tray1"},
                        {SettingValueFactory::CreatePaperSourceWithAttributes, "Tray2"},
                        {SettingValueFactory::CreatePaperSourceWithAttributes, "Tray2"}});
    std::map<std::uint32_t, ASettingValue> const valid = sources.Setting()->GetAllValidValues();
    ASSERT_EQ(valid.size(), 3u);
    // The map's keys start at 1 while the code names start at 0: key 1 is the smallest.
    EXPECT_EQ(valid.begin()->first, 1u);

    struct Row {
        char const* name;
        char const* after;
    } const rows[] = {
        {"tray2", "value-0"},  // case-sensitive: nothing changes
        {"Tray9", "value-0"},  // no such name: nothing changes, nothing raised
        {"Tray2", "value-1"},  // the first of the two
        {"Tray1", "value-0"},
    };
    // The rows share one setting, so their order matters: the first two must leave the starting
    // value alone, the third moves it to "value-1", and the fourth brings it back.
    for (Row const& row : rows) {
        SetSettingValueByName<APaperSourceUnique>(sources.Setting(), AQVString(row.name));
        EXPECT_EQ(sources.Current(), row.after) << row.name;
    }
}

TEST(SetSettingValueByName, AValueOfAnotherTypeStopsBeforeAnyName)
{
    // The odd one out, a paper size, stands last on purpose for this check: "glossy" at place 1
    // comes before it, yet the call below must still raise.
    OneSetting types("QVPaperType",
                     {{SettingValueFactory::CreatePaperTypeWithAttributes, "plain"},
                      {SettingValueFactory::CreatePaperTypeWithAttributes, "glossy"},
                      {SettingValueFactory::CreatePaperSizeWithAttributes, "A4"}});
    EXPECT_THROW(SetSettingValueByName<APaperTypeUnique>(types.Setting(), AQVString("glossy")), ABadCastException);
    // Still the starting value: had "glossy" been set before the exception, this would read
    // "value-1".
    EXPECT_EQ(types.Current(), "value-0");
    // Paper sources are no paper types either.
    EXPECT_THROW(SetSettingValueByName<APaperSourceUnique>(types.Setting(), AQVString("plain")), ABadCastException);
}

}  // namespace
