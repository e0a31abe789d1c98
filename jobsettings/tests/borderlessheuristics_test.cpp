// The borderless analog of a paper size and the get-value heuristics built on it.
#include "heuristics/AJSBorderlessHeuristics.h"

#include "SettingModel.h"

#include <jobsettings/ISettingConstructor.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace test_support;
using trv::AQVString;

namespace {

// One paper size as the tables below write it, in braces and in this order: code, width, height,
// then the two flags.
struct Size {
    char const* code;
    double width;
    double height;
    bool fullBleed;
    bool edgeToEdge;
};

// Builds the size from attributes alone. The paper rectangle starts at 0, 0, so its right and
// bottom edges are the width and height. The code serves as code name and user name, and the tests
// recognise a result by it.
Ptr<trv::ISettingValue> PaperSize(Size const& size)
{
    trv::ADictionary a;
    a.SetData(AQVString("CodeName"), AQVString(size.code));
    a.SetData(AQVString("UserName"), AQVString(size.code));
    a.SetData(AQVString("PaperRectLeft"), 0.0);
    a.SetData(AQVString("PaperRectTop"), 0.0);
    a.SetData(AQVString("PaperRectRight"), size.width);
    a.SetData(AQVString("PaperRectBottom"), size.height);
    a.SetData(AQVString("FullBleed"), size.fullBleed);
    a.SetData(AQVString("IsEdgeToEdge"), size.edgeToEdge);
    return Ptr<trv::ISettingValue>(trv::SettingValueFactory::CreateWithAttributes(AQVString("APaperSize"), a), false);
}

// A setting "QVPaperInfo" offering the sizes (the first is its value).
std::vector<Ptr<trv::ISettingValue>> AddPaperInfo(Model& m, std::vector<Size> const& sizes)
{
    trv::ISetting* info = m.Add("QVPaperInfo", {}, "");
    // Owns the sizes, while the pick below holds plain pointers to them. It is returned so that a
    // test can keep the sizes alive for as long as it uses the model.
    std::vector<Ptr<trv::ISettingValue>> values;
    trv::ValuePick<trv::ISettingValue*> pick;
    for (Size const& size : sizes) {
        values.push_back(PaperSize(size));
        pick.values.push_back(values.back().Get());
    }
    // The list must not be empty, since front() of an empty vector is undefined.
    pick.pick = pick.values.front();
    Ptr<trv::ISettingConstructor>(info->GetConstructor(), false)->SetDefaultValidValues(pick);
    info->SetValue(pick.pick, false, false);
    return values;
}

// Takes over the reference that FindAnalog returns and reduces the result to its name, so that a
// table row can state it as text. An empty name is what a row expects when there is no analog.
std::string Analog(trv::ABorderlessAnalogCache& cache, trv::ISettingValue const* paper, trv::IJobSettings* job)
{
    Ptr<trv::ISettingValue> found(cache.FindAnalog(paper, job), false);
    return Name(found.Get());
}

TEST(BorderlessAnalog, SearchRules)
{
    struct Case {
        char const* what;
        Size paper;
        std::vector<Size> list;
        bool skip;
        char const* analog;
    };
    // Comes first in each list and so becomes the setting's value. At 1 by 1 and not full-bleed it
    // matches none of the papers, so an answer has to come from searching the rest of the list.
    Size const start{"start", 1, 1, false, false};
    // In the first row 210.2 by 297.4 counts as 210 by 297. "far" has the right height but is 2
    // too wide and is passed over; "near" is off by 1 each way and matches, although its height is
    // 1.4 away from the unrounded 297.4. Rows two and three differ in the framed 210 by 297 entry,
    // which keeps the custom template from being used. In the last two rows the same list gives a
    // different answer depending on the skip flag.
    Case const cases[] = {
        {"whole numbers within 1",
         {"custom", 210.2, 297.4, false, false},
         {start, {"far", 212, 297, true, false}, {"near", 211, 296, true, false}},
         false,
         "near"},
        {"framed same size stops the custom copy",
         {"custom", 210.2, 297.4, false, false},
         {start, {"custom-borderless", 0, 0, true, false}, {"framed", 210, 297, false, false}},
         false,
         ""},
        {"without a framed size the template is copied",
         {"custom", 210.2, 297.4, false, false},
         {start, {"custom-borderless", 0, 0, true, false}},
         false,
         "custom-borderless"},
        {"framed does not stop a later full-bleed match",
         {"A4", 210, 297, false, false},
         {start, {"framed", 210, 297, false, false}, {"A4-bl", 210, 297, true, false}},
         false,
         "A4-bl"},
        {"edge-to-edge passed over when skipping",
         {"A4", 210, 297, false, false},
         {start, {"A4-e2e", 210, 297, true, true}, {"A4-bl", 210, 297, true, false}},
         true,
         "A4-bl"},
        {"edge-to-edge taken otherwise",
         {"A4", 210, 297, false, false},
         {start, {"A4-e2e", 210, 297, true, true}, {"A4-bl", 210, 297, true, false}},
         false,
         "A4-e2e"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Model and cache are new for each row, so no row is answered from an earlier search.
        Model m;
        auto keep = AddPaperInfo(m, c.list);
        trv::ABorderlessAnalogCache cache;
        cache.SetSkipEdgeToEdge(c.skip);
        Ptr<trv::ISettingValue> paper = PaperSize(c.paper);
        EXPECT_EQ(Analog(cache, paper.Get(), m.Job()), c.analog);
    }
}

TEST(BorderlessAnalog, CachedForTheSameStandardSizeOnly)
{
    Model m;
    auto keep = AddPaperInfo(m, {{"A4-bl", 210, 297, true, false}});
    trv::ABorderlessAnalogCache cache;
    Ptr<trv::ISettingValue> a4 = PaperSize({"A4", 210, 297, false, false});
    Ptr<trv::ISettingValue> custom = PaperSize({"custom", 210, 297, false, false});
    Analog(cache, a4.Get(), m.Job());
    Analog(cache, a4.Get(), m.Job());
    // The second request for A4 did not search again.
    EXPECT_EQ(cache.GetSearchCount(), 1u);
    Analog(cache, custom.Get(), m.Job());
    Analog(cache, custom.Get(), m.Job());
    // Both requests for the custom size searched, 1 + 2 = 3, although its dimensions equal those
    // of A4. A custom size can change its dimensions under the same name, so its name cannot serve
    // as a key.
    EXPECT_EQ(cache.GetSearchCount(), 3u);

    // This model has no QVPaperInfo. The cache is new as well, because the one above could answer
    // for A4 without looking at the model.
    Model none;
    trv::ABorderlessAnalogCache fresh;
    EXPECT_THROW(fresh.FindAnalog(a4.Get(), none.Job()), trv::AQVNotFoundException);
    // A null paper gives null even here, so it is handled before the setting is looked up.
    EXPECT_EQ(fresh.FindAnalog(nullptr, none.Job()), nullptr);
}

// Creates a heuristic by its class name for the given setting and takes over the reference. The
// tests here use the default interface, whose GetValue may replace the value in the holder passed
// to it.
template <class I = trv::IJSGVHeuristic>
Ptr<I> Make(char const* name, char const* setting, trv::IJobSettings* job)
{
    return Ptr<I>(trv::AJSBaseHeuristic<I>::Create(AQVString(name), AQVString(setting), job), false);
}

TEST(BorderlessHeuristics, BorderlessPaperSizeWhileManualBorderlessIsOn)
{
    for (char const* manual : {"true", "false"}) {
        SCOPED_TRACE(manual);
        Model m;
        auto keep = AddPaperInfo(m, {{"A4-bl", 210, 297, true, false}});
        m.Add("QVManualBorderless", {"true", "false"}, manual);
        auto heuristic = Make("AJSGetValueBorderlessPaperSizeHeuristic", "Paper", m.Job());
        // The holder goes in with A4. With manual borderless on, the heuristic swaps in the analog
        // A4-bl; with it off, A4 stays.
        Ptr<trv::ISettingValue> holder = PaperSize({"A4", 210, 297, false, false});
        heuristic->GetValue(holder);
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ(Name(holder.Get()), std::string(manual) == "true" ? "A4-bl" : "A4");
    }
}

TEST(BorderlessHeuristics, SkipEdgeToEdgeIsStored)
{
    Model m;
    trv::ADictionary data;
    data.SetData(AQVString("HeuristicName"), AQVString("AJSGetValueBorderlessPaperSizeHeuristic"));
    data.SetData(AQVString("SkipEdgeToEdge"), true);
    Ptr<trv::IJSGVHeuristic> made(trv::AJSBaseHeuristic<trv::IJSGVHeuristic>::Create(data, AQVString("Paper"), m.Job()),
                                  false);
    // Starts as false, so the first check can pass only if the stored true is read back.
    bool skip = false;
    made->ToDictionary().GetData(AQVString("SkipEdgeToEdge"), &skip);
    EXPECT_TRUE(skip);
    auto plain = Make("AJSGetValueBorderlessPaperSizeHeuristic", "Paper", m.Job());
    // skip is still true from the first read, so the next check needs this call to write false
    // into it.
    plain->ToDictionary().GetData(AQVString("SkipEdgeToEdge"), &skip);
    EXPECT_FALSE(skip);
}

TEST(BorderlessHeuristics, PhysicalPaperSizeOfACustomSizeWithoutDimensions)
{
    struct Case {
        Size paper;
        char const* answer;
    };
    // Only the custom size of 0 by 0 is replaced, by the value of QVPaperInfo. A custom size of
    // 100 by 100 stays, and so does A4 at 0 by 0, so both the name and the missing dimensions
    // count.
    Case const cases[] = {
        {{"custom", 0, 0, false, false}, "Info"},
        {{"custom", 100, 100, false, false}, "custom"},
        {{"A4", 0, 0, false, false}, "A4"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.paper.code);
        Model m;
        auto keep = AddPaperInfo(m, {{"Info", 100, 200, false, false}});
        Ptr<trv::ISettingValue> holder = PaperSize(c.paper);
        Make("AJSGetValuePhysicalPaperSizeHeuristic", "Paper", m.Job())->GetValue(holder);
        EXPECT_EQ(Name(holder.Get()), c.answer);
    }
}

// Makes a value of the given class with n under the given key. For ABooleanValue the name is not
// used and any n other than 0 means true.
Ptr<trv::ISettingValue> Typed(char const* className, char const* key, char const* name, int n)
{
    trv::ADictionary a;
    if (std::string(className) == "ABooleanValue") {
        a.SetData(AQVString(key), n != 0);  // names itself "true" or "false"
    } else {
        a.SetData(AQVString("CodeName"), AQVString(name));
        a.SetData(AQVString(key), n);
    }
    return Ptr<trv::ISettingValue>(trv::SettingValueFactory::CreateWithAttributes(AQVString(className), a), false);
}

// A setting offering the values; the first is its value.
void AddValues(Model& m, char const* code, std::vector<Ptr<trv::ISettingValue>> const& values)
{
    // The tests pass the vector as a temporary that is gone after the call, so unlike with
    // AddPaperInfo nothing outside the model keeps the values.
    trv::ISetting* setting = m.Add(code, {}, "");
    trv::ValuePick<trv::ISettingValue*> pick;
    for (auto const& value : values) {
        pick.values.push_back(value.Get());
    }
    // As in AddPaperInfo, the list needs at least one value.
    pick.pick = pick.values.front();
    Ptr<trv::ISettingConstructor>(setting->GetConstructor(), false)->SetDefaultValidValues(pick);
    setting->SetValue(pick.pick, false, false);
}

TEST(BorderlessHeuristics, ManualBorderlessStatus)
{
    struct Case {
        char const* what;
        Size selected;
        bool invalid;
        // Reversed on the way into the model: true here sets QVPhysicalPaperSizeIsManualBorderless
        // to false.
        bool notManual;
        bool notApplicable;
        char const* status;
    };
    // The model offers one full-bleed size, A4-bl at 210 by 297. A4 has it as analog and gives
    // "three"; B5 at 182 by 257 has none and gives "two"; A4-bl is borderless itself and gives
    // "one". The last three rows repeat the first with a single flag changed, and each flag alone
    // brings "three" down to "two".
    Case const cases[] = {
        {"analog exists", {"A4", 210, 297, false, false}, false, false, false, "three"},
        {"no analog", {"B5", 182, 257, false, false}, false, false, false, "two"},
        {"itself borderless", {"A4-bl", 210, 297, true, false}, false, false, false, "one"},
        {"invalid paper size", {"A4", 210, 297, false, false}, true, false, false, "two"},
        {"paper not manual borderless", {"A4", 210, 297, false, false}, false, true, false, "two"},
        {"not applicable", {"A4", 210, 297, false, false}, false, false, true, "two"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        auto keep = AddPaperInfo(m, {{"A4-bl", 210, 297, true, false}});
        AddValues(m, "QVSelectedPhysicalPaperSize", {PaperSize(c.selected)});
        AddValues(m, "QVInvalidPaperSize",
                  {Typed("ABooleanValue", "BoolValue", c.invalid ? "true" : "false", c.invalid ? 1 : 0)});
        AddValues(m, "QVPhysicalPaperSizeIsManualBorderless",
                  {Typed("ABooleanValue", "BoolValue", c.notManual ? "false" : "true", c.notManual ? 0 : 1)});
        m.Add("QVManualBorderless", {"true", "false"}, "false");
        if (c.notApplicable) {
            m.SetState("QVManualBorderless", trv::kNotApplicableDisabled);
        }
        // The first value, "zero", becomes the current one. No row expects it, so an answer that
        // merely repeats the current value fails.
        AddValues(m, "Status",
                  {Typed("AIntegerValue", "IntValue", "zero", 0), Typed("AIntegerValue", "IntValue", "one", 1),
                   Typed("AIntegerValue", "IntValue", "two", 2), Typed("AIntegerValue", "IntValue", "three", 3)});
        auto heuristic = Make("AJSGetManualBorderlessStatusHeuristic", "Status", m.Job());
        // True adds a reference, because the model keeps its own to this value. The placeholder's
        // name is no valid answer, so the heuristic has to replace it.
        Ptr<trv::ISettingValue> holder(m.V("placeholder"), true);
        heuristic->GetValue(holder);
        EXPECT_EQ(Name(holder.Get()), c.status);
    }
}

TEST(BorderlessHeuristics, HasBorderlessAnalog)
{
    for (bool withAnalog : {true, false}) {
        SCOPED_TRACE(withAnalog);
        Model m;
        auto keep = AddPaperInfo(m, {{"A4-bl", 210, 297, true, false}});
        // A4 matches the offered A4-bl in size, B5 does not.
        AddValues(m, "QVSelectedPhysicalPaperSize",
                  {PaperSize(withAnalog ? Size{"A4", 210, 297, false, false} : Size{"B5", 182, 257, false, false})});
        AddValues(m, "Has",
                  {Typed("ABooleanValue", "BoolValue", "false", 0), Typed("ABooleanValue", "BoolValue", "true", 1)});
        auto heuristic = Make("AJSGetValueHasBorderlessAnalogHeuristic", "Has", m.Job());
        Ptr<trv::ISettingValue> holder(m.V("placeholder"), true);
        heuristic->GetValue(holder);
        EXPECT_EQ(Name(holder.Get()), withAnalog ? "true" : "false");
    }
    // This model has neither the paper sizes nor the selected size. The heuristic reports that as
    // an exception instead of answering "false".
    Model missing;
    AddValues(missing, "Has", {Typed("ABooleanValue", "BoolValue", "false", 0)});
    auto heuristic = Make("AJSGetValueHasBorderlessAnalogHeuristic", "Has", missing.Job());
    Ptr<trv::ISettingValue> holder(missing.V("placeholder"), true);
    EXPECT_THROW(heuristic->GetValue(holder), trv::AQVNotFoundException);
}

}  // namespace
