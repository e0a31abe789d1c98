// Read-from-container heuristics on a container's value: tumble mode, paper
// type, not-applicable skip, size-info lock and colour matching.
#include <jobsettings/AJSReadFromContainerHeuristics.h>

#include "SettingModel.h"

#include <jobsettings/ISettingConstructor.h>

#include <gtest/gtest.h>

#include <string>

using namespace test_support;
using trv::AQVString;

namespace {

Ptr<trv::IJSRFCHeuristic> Make(char const* name, char const* setting, trv::IJobSettings* job)
{
    return Ptr<trv::IJSRFCHeuristic>(
        trv::AJSBaseHeuristic<trv::IJSRFCHeuristic>::Create(AQVString(name), AQVString(setting), job), false);
}

// Runs the heuristic on a holder of the value named `offered` ("" for none).
std::string Offer(Model& m, char const* heuristic, char const* setting, std::string const& offered)
{
    Ptr<trv::ISettingValue> holder;
    if (!offered.empty()) {
        // A value object of its own, as a container would make it.
        holder.Reset(m.V(offered)->Clone(), false);
    }
    Make(heuristic, setting, m.Job())->ReadFromContainer(holder);
    return Name(holder.Get());
}

Ptr<trv::ISettingValue> IntValue(char const* name, int n)
{
    trv::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(name));
    attributes.SetData(AQVString("IntValue"), n);
    return Ptr<trv::ISettingValue>(
        trv::SettingValueFactory::CreateWithAttributes(AQVString("AIntegerValue"), attributes), false);
}

TEST(ReadFromContainerHeuristics, ApplicabilityRules)
{
    struct Case {
        char const* heuristic;
        bool notApplicable;
        bool withSimplex;
        char const* offered;
        char const* answer;
    };
    Case const cases[] = {
        {"AJSReadFromContainerTumbleModeHeuristic", false, true, "tumble", "tumble"},
        {"AJSReadFromContainerTumbleModeHeuristic", true, true, "tumble", "simplex"},
        {"AJSReadFromContainerTumbleModeHeuristic", true, false, "tumble", "tumble"},
        {"AJSReadFromContainerNASkipHeuristic", false, true, "tumble", "tumble"},
        {"AJSReadFromContainerNASkipHeuristic", true, true, "tumble", "current"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.heuristic) + (c.notApplicable ? " n/a" : "") + (c.withSimplex ? " simplex" : ""));
        Model m;
        if (c.withSimplex) {
            m.Add("Duplex", {"current", "simplex", "tumble"}, "current");
        } else {
            m.Add("Duplex", {"current", "tumble"}, "current");
        }
        if (c.notApplicable) {
            m.SetState("Duplex", trv::kNotApplicableDisabled);
        }
        EXPECT_EQ(Offer(m, c.heuristic, "Duplex", c.offered), c.answer);
    }
}

TEST(ReadFromContainerHeuristics, PaperTypeTakesTheSettingsOwnValue)
{
    Model m;
    m.Add("QVPaperType", {"plain-paper", "photo"}, "plain-paper");
    Ptr<trv::ISettingValue> holder(m.V("photo")->Clone(), false);
    ASSERT_NE(holder.Get(), m.V("photo"));
    Make("AJSReadFromContainerPaperTypeHeuristic", "QVPaperType", m.Job())->ReadFromContainer(holder);
    EXPECT_EQ(holder.Get(), m.S("QVPaperType")->FindValueByCodeName(AQVString("photo").GetCFString()));
    EXPECT_EQ(Offer(m, "AJSReadFromContainerPaperTypeHeuristic", "QVPaperType", "unknown"), "unknown");
    EXPECT_EQ(Offer(m, "AJSReadFromContainerPaperTypeHeuristic", "QVPaperType", ""), "");
}

TEST(ReadFromContainerHeuristics, SizeInfoLockAndColorMatching)
{
    struct Case {
        char const* lock;  // "" for no lock setting
        std::string sizeInfo;
        std::string colorMatching;
    };
    Case const cases[] = {
        {"true", "current", "offered"},
        {"false", "offered", "four"},
        {"", "offered", "offered"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lock);
        Model m;
        if (*c.lock != '\0') {
            m.Add("QVSizeInfoReadingLocked", {"true", "false"}, c.lock);
        }
        m.Add("Size", {"current", "offered"}, "current");
        m.S("Size")->SetIntegerAttribute(AQVString("SettingContainerWeightKey"), 25);
        EXPECT_EQ(Offer(m, "AJSReadFromContainerSizeInfoHeuristic", "Size", "offered"), c.sizeInfo);
        EXPECT_EQ(m.S("Size")->GetWeight() == 25, c.sizeInfo == "current");

        trv::ISetting* matching = m.Add("ColorMatching", {}, "");
        Ptr<trv::ISettingValue> two = IntValue("two", 2);
        Ptr<trv::ISettingValue> four = IntValue("four", 4);
        trv::ValuePick<trv::ISettingValue*> pick;
        pick.values = {two.Get(), four.Get()};
        pick.pick = two.Get();
        Ptr<trv::ISettingConstructor>(matching->GetConstructor(), false)->SetDefaultValidValues(pick);
        EXPECT_EQ(Offer(m, "AJSReadFromContainerColorMatchingHeuristic", "ColorMatching", "offered"), c.colorMatching);
    }
}

TEST(ReadFromContainerHeuristics, RegisteredUnderTheirClassNames)
{
    Model m;
    for (char const* name : {"AJSReadFromContainerPaperSizeHeuristic", "AJSReadFromContainerCustomBorderlessHeuristic",
                             "AJSReadFromContainerTumbleModeHeuristic", "AJSReadFromContainerPaperTypeHeuristic",
                             "AJSReadFromContainerNASkipHeuristic", "AJSReadFromContainerSizeInfoHeuristic",
                             "AJSReadFromContainerColorMatchingHeuristic"}) {
        EXPECT_TRUE(Make(name, "Setting", m.Job())) << name;
    }
}

}  // namespace
