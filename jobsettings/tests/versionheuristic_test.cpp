// The value of a setting chosen by the running system version.
#include "heuristics/AJSGetValueMacOSVersionHeuristic.h"

#include "SettingModel.h"

#include <trvutils/SystemVersion.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace test_support;
using trv::AQVString;

namespace {

class VersionHeuristicTest : public ::testing::Test {
protected:
    void TearDown() override { trv::SetSystemVersion(AQVString("10.6.8")); }

    std::string Answer(char const* system, std::vector<std::string> const& values, std::string const& before)
    {
        trv::SetSystemVersion(AQVString(system));
        Model m;
        m.Add("OSVersion", values, values.empty() ? "" : values.front());
        Ptr<trv::IJSGVHeuristic> heuristic(
            trv::AJSBaseHeuristic<trv::IJSGVHeuristic>::Create(AQVString("AJSGetValueMacOSVersionHeuristic"),
                                                               AQVString("OSVersion"), m.Job()),
            false);
        std::string answers[2];
        for (std::string& answer : answers) {
            Ptr<trv::ISettingValue> holder;
            if (!before.empty()) {
                holder.Reset(m.V(before), true);
            }
            heuristic->GetValue(holder);
            answer = Name(holder.Get());
        }
        EXPECT_EQ(answers[1], answers[0]) << "the answer is kept";
        return answers[0];
    }
};

TEST_F(VersionHeuristicTest, PicksTheVersionsValue)
{
    struct Case {
        char const* system;
        std::vector<std::string> values;
        char const* before;
        char const* answer;
    };
    Case const cases[] = {
        {"10.5.8", {"i104", "i105", "i106"}, "", "i105"},
        {"10.6.2", {"i104", "i105"}, "", "i105"},      // newer: highest listed below
        {"10.3.9", {"i104", "i105"}, "i105", "i104"},  // older: lowest listed above
        {"10.4.11", {"i104", "i105"}, "", "i104"},
        {"10.6.8", {"i107", "other"}, "other", "other"},  // nothing at or below: bounded search
        {"10.3.9", {"i101", "other"}, "other", "other"},  // nothing at or above: bounded search
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(Answer(c.system, c.values, c.before), c.answer);
    }
}

TEST_F(VersionHeuristicTest, OnASettingWithoutValueListsItEnds)
{
    // Without value lists the setting's default and its only value by name
    // are its value, so finding the version's value asks the heuristic again.
    trv::SetSystemVersion(AQVString("10.6.8"));
    Model m;
    trv::ISetting* setting = m.Add("OSVersion", {}, "");
    setting->SetValue(m.V("i105"), false, false);
    trv::ADictionary data;
    data.SetData(AQVString("HeuristicName"), AQVString("AJSGetValueMacOSVersionHeuristic"));
    Ptr<trv::ISettingConstructor>(setting->GetConstructor(), false)->AddGetValueHeuristic(data);
    EXPECT_EQ(Name(setting->GetValue()), "i105");
}

}  // namespace
