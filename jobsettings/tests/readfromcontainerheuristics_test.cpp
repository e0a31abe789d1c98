// Read-from-container heuristics on a container's value: tumble mode, paper
// type, not-applicable skip, size-info lock and colour matching.
#include "heuristics/AJSReadFromContainerHeuristics.h"

#include "SettingModel.h"

#include <jobsettings/ISettingConstructor.h>

#include <gtest/gtest.h>

#include <string>

using namespace test_support;
using trv::AQVString;

namespace {

// Creates the heuristic registered under `name` and binds it to the setting with code name
// `setting` in `job`. The other helpers and tests dereference the result unchecked, so they must
// pass a registered name; only the registration test looks at whether the Ptr is filled.
Ptr<trv::IJSRFCHeuristic> Make(char const* name, char const* setting, trv::IJobSettings* job)
{
    return Ptr<trv::IJSRFCHeuristic>(
        trv::AJSBaseHeuristic<trv::IJSRFCHeuristic>::Create(AQVString(name), AQVString(setting), job), false);
}

// Runs the heuristic on a holder of the value named `offered` ("" for none).
std::string Offer(Model& m, char const* heuristic, char const* setting, std::string const& offered)
{
    // Stays empty when `offered` is "", which is how a container without a value for the setting
    // is played.
    Ptr<trv::ISettingValue> holder;
    if (!offered.empty()) {
        // A value object of its own, as a container would make it.
        holder.Reset(m.V(offered)->Clone(), false);
    }
    // The holder is both input and output: the heuristic may keep its value, put another one in or
    // empty it, so the answer is read from the holder afterwards.
    Make(heuristic, setting, m.Job())->ReadFromContainer(holder);
    return Name(holder.Get());
}

// Builds a value straight from attributes, outside the model's own value table, because the colour
// matching case needs values that carry an integer as well as a code name.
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
    // One row: the state and value list of the "Duplex" setting, the value the container offers,
    // and the code name left in the holder.
    struct Case {
        char const* heuristic;
        bool notApplicable;
        bool withSimplex;
        char const* offered;
        char const* answer;
    };
    // The tumble heuristic replaces the offer only when the setting is not applicable and holds
    // "simplex"; without "simplex" in the list, "tumble" stays. The skip heuristic answers with
    // the setting's current value instead, whether or not another value would fit.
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
            // The current value differs from both "simplex" and the offered "tumble", so each
            // outcome has a name of its own.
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
    // The clone must be a different object, or the pointer comparison below would hold even if the
    // heuristic did nothing.
    ASSERT_NE(holder.Get(), m.V("photo"));
    Make("AJSReadFromContainerPaperTypeHeuristic", "QVPaperType", m.Job())->ReadFromContainer(holder);
    // Compares addresses, not names: the clone has to be exchanged for the very object the setting
    // lists under the same code name.
    EXPECT_EQ(holder.Get(), m.S("QVPaperType")->FindValueByCodeName(AQVString("photo").GetCFString()));
    // A name that the setting does not list leaves the holder as it was, and an empty holder stays
    // empty.
    EXPECT_EQ(Offer(m, "AJSReadFromContainerPaperTypeHeuristic", "QVPaperType", "unknown"), "unknown");
    EXPECT_EQ(Offer(m, "AJSReadFromContainerPaperTypeHeuristic", "QVPaperType", ""), "");
}

TEST(ReadFromContainerHeuristics, SizeInfoLockAndColorMatching)
{
    // Each row runs two heuristics against the same lock state. A missing lock acts like "false"
    // for the size but like "true" for colour matching, so the three rows are all needed.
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
        // The weight the heuristic should give the setting when the lock makes it keep "current".
        m.S("Size")->SetIntegerAttribute(AQVString("SettingContainerWeightKey"), 25);
        EXPECT_EQ(Offer(m, "AJSReadFromContainerSizeInfoHeuristic", "Size", "offered"), c.sizeInfo);
        // Ties both effects together: the weight becomes 25 exactly in the row where the offered
        // size is turned down.
        EXPECT_EQ(m.S("Size")->GetWeight() == 25, c.sizeInfo == "current");

        trv::ISetting* matching = m.Add("ColorMatching", {}, "");
        Ptr<trv::ISettingValue> two = IntValue("two", 2);
        Ptr<trv::ISettingValue> four = IntValue("four", 4);
        trv::ValuePick<trv::ISettingValue*> pick;
        // These are bare pointers, so `two` and `four` must stay alive while `pick` is in use.
        pick.values = {two.Get(), four.Get()};
        // The pick is "two", so an answer of "four" cannot come from simply taking the default.
        pick.pick = two.Get();
        Ptr<trv::ISettingConstructor>(matching->GetConstructor(), false)->SetDefaultValidValues(pick);
        EXPECT_EQ(Offer(m, "AJSReadFromContainerColorMatchingHeuristic", "ColorMatching", "offered"), c.colorMatching);
    }
}

// No setting is added to the model here, so creating a heuristic must not depend on its setting
// being present.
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

struct Size {
    char const* code;
    double width;
    double height;
    double margin;  // page inset on each side
    // Null leaves the "Alt-name" attribute out altogether.
    char const* alt;
    bool fullBleed;
};

// Turns a Size into a value whose page rectangle is the paper rectangle inset by the margin: 612
// by 792 with margin 10 gives a page from (10, 10) to (602, 782). A margin of 0 makes both
// rectangles equal.
Ptr<trv::ISettingValue> PaperSize(Size const& size)
{
    trv::ADictionary a;
    a.SetData(AQVString("CodeName"), AQVString(size.code));
    a.SetData(AQVString("UserName"), AQVString((std::string(size.code) + " name").c_str()));
    a.SetData(AQVString("PaperRectLeft"), 0.0);
    a.SetData(AQVString("PaperRectTop"), 0.0);
    a.SetData(AQVString("PaperRectRight"), size.width);
    a.SetData(AQVString("PaperRectBottom"), size.height);
    a.SetData(AQVString("PageRectLeft"), size.margin);
    a.SetData(AQVString("PageRectTop"), size.margin);
    a.SetData(AQVString("PageRectRight"), size.width - size.margin);
    a.SetData(AQVString("PageRectBottom"), size.height - size.margin);
    a.SetData(AQVString("FullBleed"), size.fullBleed);
    if (size.alt != nullptr) {
        a.SetData(AQVString("Alt-name"), AQVString(size.alt));
    }
    return Ptr<trv::ISettingValue>(trv::SettingValueFactory::CreateWithAttributes(AQVString("APaperSize"), a), false);
}

TEST(ReadFromContainerHeuristics, PaperSizesMapOntoTheSettingsSizes)
{
    struct Case {
        char const* what;
        char const* heuristic;
        char const* lock;
        Size offered;
        char const* code;  // "" for an emptied holder
        bool fullBleed;
    };
    // The tolerance is strict: 612.5 is 0.5 away from Letter's 612 and matches, while 613.0 is
    // exactly 1.0 away and falls to "custom".
    Case const cases[] = {
        {"alternative name within 1.0",
         "AJSReadFromContainerPaperSizeHeuristic",
         "false",
         {"Letter-x", 612.5, 792.0, 10, "Letter", false},
         "Letter",
         true},
        {"by code name",
         "AJSReadFromContainerPaperSizeHeuristic",
         "false",
         {"Letter", 612, 792, 10, nullptr, false},
         "Letter",
         true},
        {"width off by exactly 1.0",
         "AJSReadFromContainerPaperSizeHeuristic",
         "false",
         {"Letter-x", 613.0, 792.0, 10, "Letter", false},
         "custom",
         false},
        {"locked size info reads nothing",
         "AJSReadFromContainerPaperSizeHeuristic",
         "true",
         {"Letter", 612, 792, 10, nullptr, false},
         "",
         false},
        {"custom without margins",
         "AJSReadFromContainerCustomBorderlessHeuristic",
         "false",
         {"odd", 300, 400, 0, nullptr, false},
         "custom-borderless",
         false},
        {"custom with margins",
         "AJSReadFromContainerCustomBorderlessHeuristic",
         "false",
         {"odd", 300, 400, 5, nullptr, false},
         "custom",
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        m.Add("QVSizeInfoReadingLocked", {"true", "false"}, c.lock);
        trv::ISetting* sizes = m.Add("Paper", {}, "");
        // Letter is full bleed without margins, whereas each offered size is not full bleed. A
        // result with full bleed set and a margin of 10 therefore shows which parts came from
        // which side.
        Ptr<trv::ISettingValue> own[] = {PaperSize({"Letter", 612, 792, 0, nullptr, true}),
                                         PaperSize({"custom", 0, 0, 0, nullptr, false}),
                                         PaperSize({"custom-borderless", 0, 0, 0, nullptr, false})};
        trv::ValuePick<trv::ISettingValue*> pick;
        for (auto const& value : own) {
            pick.values.push_back(value.Get());
        }
        pick.pick = own[0].Get();
        Ptr<trv::ISettingConstructor>(sizes->GetConstructor(), false)->SetDefaultValidValues(pick);

        Ptr<trv::ISettingValue> holder = PaperSize(c.offered);
        // Makes sure that an empty holder later on is the heuristic's doing.
        ASSERT_TRUE(holder);
        Make(c.heuristic, "Paper", m.Job())->ReadFromContainer(holder);
        EXPECT_EQ(Name(holder.Get()), c.code);
        if (!holder) {
            continue;
        }
        // Starts at the opposite of the expected value, so a read that leaves the variable
        // untouched fails the check.
        bool fullBleed = !c.fullBleed;
        holder->GetBoolAttribute(AQVString("FullBleed"), fullBleed);
        EXPECT_EQ(fullBleed, c.fullBleed);
        PMRect paper{0, 0, 0, 0};
        PMRect page{0, 0, 0, 0};
        holder->GetRectAttribute(AQVString("PaperRect"), paper);
        holder->GetRectAttribute(AQVString("PageRect"), page);
        EXPECT_EQ(paper.right, c.offered.width) << "the container's dimensions stay";
        EXPECT_EQ(paper.bottom, c.offered.height);
        EXPECT_EQ(page.left, c.offered.margin);
    }
}

}  // namespace
