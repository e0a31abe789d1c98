// Heuristics that edit value lists: colour modes by system version,
// placeholder paper types, and paper sources for custom paper sizes.
#include "heuristics/AJSValueListHeuristics.h"

#include "SettingModel.h"

#include <jobsettings/ASettingValue.h>
#include <trvutils/AQVException.h>
#include <trvutils/SystemVersion.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace test_support;
using trv::AQVString;

namespace {

// A value answering the paper attributes it is given.
class PaperValue : public trv::ASettingValue {
public:
    // One flag serves two roles: on a paper size it answers "IsCustom", on a paper source
    // "SupportCustomSizes".
    bool custom = false;
    PMRect rect{0, 0, 0, 0};
    bool GetBoolAttribute(AQVString const& key, bool& out) const override
    {
        if (key == AQVString("IsCustom") || key == AQVString("SupportCustomSizes")) {
            out = custom;
            return true;
        }
        return false;
    }
    // On a paper source the rect is a range and not an area: left and right hold the smallest and
    // largest width, top and bottom the smallest and largest height.
    bool GetRectAttribute(AQVString const& key, PMRect& out) const override
    {
        if (key == AQVString("PaperRect") || key == AQVString("SupportedSizes")) {
            out = rect;
            return true;
        }
        return false;
    }
};

Ptr<PaperValue> Paper(char const* name, bool custom, PMRect rect)
{
    Ptr<PaperValue> value(ASharedObject<PaperValue>::Create(), false);
    value->SetCodeName(AQVString(name));
    value->custom = custom;
    value->rect = rect;
    return value;
}

// The version is set through a free function and not on the model, so it would outlast a case; the
// destructor keeps it from reaching the next one. It sets a fixed 10.6.8 and not the version found
// before, so two of these should not be nested.
class ScopedSystemVersion {
public:
    explicit ScopedSystemVersion(char const* version) { trv::SetSystemVersion(AQVString(version)); }
    ~ScopedSystemVersion() { trv::SetSystemVersion(AQVString("10.6.8")); }
};

// "Setting" need not exist in the job, because the tests hand their lists straight to the
// heuristic.
template <class I>
Ptr<I> Make(char const* name, trv::IJobSettings* job)
{
    return Ptr<I>(trv::AJSBaseHeuristic<I>::Create(AQVString(name), AQVString("Setting"), job), false);
}

TEST(ValueListHeuristics, RegisteredUnderTheirClassNames)
{
    Model m;
    EXPECT_TRUE(Make<trv::IJSGAVVHeuristic>("AJSGAVVColorModesLeopardHeuristic", m.Job()));
    EXPECT_TRUE(Make<trv::IJSGAVVHeuristic>("AJSGAVVPaperTypeHeuristic", m.Job()));
    EXPECT_TRUE(Make<trv::IJSGVVHeuristic>("AJSGVVPaperTypeHeuristic", m.Job()));
    EXPECT_TRUE(Make<trv::IJSGVVHeuristic>("AJSGetValidValuesPaperSourceHeuristic", m.Job()));
    EXPECT_TRUE(Make<trv::IJSGVVHeuristic>("AJSGetValidValuesPaperSourceNoCoverHeuristic", m.Job()));
}

TEST(ValueListHeuristics, ColorModesByOrderAndSystemVersion)
{
    struct Case {
        char const* version;
        std::vector<std::string> in;
        std::string out;
    };
    // On 10.6.8 the first "application-managed" stays and the repeat goes. On 10.5.0 the single
    // one after "colorsync" goes too, while 10.4.15 and 10.3.9 leave their lists as they are.
    Case const cases[] = {
        {"10.6.8", {"colorsync", "application-managed", "application-managed"}, "colorsync application-managed"},
        {"10.6.8", {"application-managed", "x", "application-managed", "colorsync"}, "application-managed x colorsync"},
        {"10.6.8", {"application-managed", "x"}, "application-managed x"},
        {"10.5.0", {"colorsync", "application-managed"}, "colorsync"},
        {"10.4.15", {"colorsync", "application-managed"}, "colorsync application-managed"},
        {"10.3.9", {"application-managed", "colorsync"}, "application-managed colorsync"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.in.size()));
        // Comes before the heuristic is made and run, so the version holds whichever of the two
        // steps reads it.
        ScopedSystemVersion version(c.version);
        Model m;
        auto heuristic = Make<trv::IJSGAVVHeuristic>("AJSGAVVColorModesLeopardHeuristic", m.Job());
        // The pick is the last entry, which the heuristic may drop from the list: on 10.5.0
        // "application-managed" goes, yet it stays picked.
        auto pick = m.Pick(c.in, c.in.back());
        heuristic->GetAllValidValues(pick);
        EXPECT_EQ(Names(pick.values), c.out);
        EXPECT_EQ(Name(pick.pick), c.in.back()) << "the picked value is left alone";
    }
}

TEST(ValueListHeuristics, PlaceholderPaperTypesAreDropped)
{
    Model m;
    auto all = Make<trv::IJSGAVVHeuristic>("AJSGAVVPaperTypeHeuristic", m.Job());
    auto valid = Make<trv::IJSGVVHeuristic>("AJSGVVPaperTypeHeuristic", m.Job());
    // Two dummies side by side at the front and one at the end show that removing an entry does
    // not skip its neighbour. "Dummy-c" stays, so upper and lower case count when the prefix is
    // compared.
    std::vector<std::string> const in = {"dummy-a", "dummy-b", "plain", "Dummy-c", "dummy-c"};
    auto pick = m.Pick(in, "dummy-a");
    all->GetAllValidValues(pick);
    EXPECT_EQ(Names(pick.values), "plain Dummy-c");
    EXPECT_EQ(Name(pick.pick), "dummy-a");
    // The first heuristic edited its list in place, so the second needs a fresh one.
    pick = m.Pick(in, "plain");
    valid->GetValidValues(pick);
    EXPECT_EQ(Names(pick.values), "plain Dummy-c");
}

TEST(ValueListHeuristics, PlaceholderNamesHeldAsUnitsAreReadSafely)
{
    // A name kept only as UTF-16 units has no 8-bit text to lend, so each
    // reading converts it; the heuristics must keep that conversion alive.
    auto named = [](std::u16string const& name) {
        Ptr<PaperValue> value(ASharedObject<PaperValue>::Create(), false);
        // The length counts units, not bytes: the dummy name has 7 units but takes 8 bytes in
        // UTF-8.
        value->SetCodeName(AQVString(reinterpret_cast<unsigned short const*>(name.data()), name.size(),
                                     trv::kQVStringCategoryImmutable));
        return value;
    };
    Ptr<PaperValue> const dummy = named(u"dummy-\u00e9");
    Ptr<PaperValue> const plain = named(u"plain-\u00e9");
    Model m;
    auto all = Make<trv::IJSGAVVHeuristic>("AJSGAVVPaperTypeHeuristic", m.Job());
    auto valid = Make<trv::IJSGVVHeuristic>("AJSGVVPaperTypeHeuristic", m.Job());
    trv::ValuePick<trv::ISettingValue*> pick;
    pick.values = {dummy.Get(), plain.Get()};
    all->GetAllValidValues(pick);
    EXPECT_EQ(Names(pick.values), "plain-\u00e9");
    pick.values = {plain.Get(), dummy.Get()};
    valid->GetValidValues(pick);
    EXPECT_EQ(Names(pick.values), "plain-\u00e9");
}

TEST(ValueListHeuristics, PaperSourcesForCustomSizes)
{
    // "fits" takes widths 101..300 and heights 100..300; "wide" takes
    // everything; "fixed" takes no custom sizes.
    Ptr<PaperValue> fits = Paper("fits", true, PMRect{100, 101, 300, 300});
    Ptr<PaperValue> wide = Paper("wide", true, PMRect{0, 0, 1000, 1000});
    Ptr<PaperValue> fixed = Paper("fixed", false, PMRect{0, 0, 1000, 1000});
    Ptr<PaperValue> narrow = Paper("narrow", true, PMRect{0, 0, 10, 10});
    // PMRect takes top, left, bottom, right, so 200 is the height and 100 the width. That width is
    // one short of the 101 at which "fits" begins.
    PMRect const size100x200{0, 0, 200, 100};
    struct Case {
        char const* what;
        char const* heuristic;
        bool custom;
        PMRect paper;
        std::vector<PaperValue*> sources;
        // The pick before the heuristic runs. If it drops out of the list, the first source left
        // takes its place: "fixed" gives way to "narrow". With no source left there is no pick
        // either.
        PaperValue* pick;
        std::string out;
        std::string outPick;
    };
    // The first two cases differ in the heuristic alone: one forgives the missing unit of width,
    // the other drops "fits". An empty rect gives no size to compare, so even "narrow" stays. A
    // standard size leaves the list alone, although "narrow" is too small for it.
    Case const cases[] = {
        {"tolerant keeps the near fit",
         "AJSGetValidValuesPaperSourceHeuristic",
         true,
         size100x200,
         {fits.Get(), wide.Get(), fixed.Get()},
         fits.Get(),
         "fits wide",
         "fits"},
        {"no cover drops it",
         "AJSGetValidValuesPaperSourceNoCoverHeuristic",
         true,
         size100x200,
         {fits.Get(), wide.Get(), fixed.Get()},
         fits.Get(),
         "wide",
         "wide"},
        {"empty rect keeps every custom source",
         "AJSGetValidValuesPaperSourceNoCoverHeuristic",
         true,
         PMRect{0, 0, 0, 0},
         {narrow.Get(), fixed.Get(), wide.Get()},
         fixed.Get(),
         "narrow wide",
         "narrow"},
        {"standard size changes nothing",
         "AJSGetValidValuesPaperSourceHeuristic",
         false,
         size100x200,
         {narrow.Get(), fixed.Get()},
         fixed.Get(),
         "narrow fixed",
         "fixed"},
        {"nothing fits",
         "AJSGetValidValuesPaperSourceHeuristic",
         true,
         size100x200,
         {narrow.Get(), fixed.Get()},
         fixed.Get(),
         "",
         ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        // The heuristic is not handed the paper size; it looks this setting up in the job by its
        // code name.
        m.Add("QVPhysicalPaperSize", {}, "");
        Ptr<PaperValue> size = Paper("Custom", c.custom, c.paper);
        m.S("QVPhysicalPaperSize")->SetValue(size.Get(), false, false);
        auto heuristic = Make<trv::IJSGVVHeuristic>(c.heuristic, m.Job());
        trv::ValuePick<trv::ISettingValue*> pick;
        // Copying element by element converts each pointer to the interface type; vectors of
        // different pointer types cannot be assigned to each other directly.
        pick.values.assign(c.sources.begin(), c.sources.end());
        pick.pick = c.pick;
        heuristic->GetValidValues(pick);
        EXPECT_EQ(Names(pick.values), c.out);
        EXPECT_EQ(Name(pick.pick), c.outPick);
    }
    Model none;
    auto heuristic = Make<trv::IJSGVVHeuristic>("AJSGetValidValuesPaperSourceHeuristic", none.Job());
    trv::ValuePick<trv::ISettingValue*> pick;
    pick.values = {wide.Get()};
    EXPECT_THROW(heuristic->GetValidValues(pick), trv::AQVNotFoundException);
    // The lookup fails before the list is touched, so the caller keeps its one source.
    EXPECT_EQ(pick.values.size(), 1u);
}

}  // namespace
