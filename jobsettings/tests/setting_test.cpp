// One setting: value references, attributes, weights, its enabled-state
// companion, value changes with and without resolution, saved state and
// values added like others.
#include "ResolveAutoHeuristic.h"
#include "SettingModel.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/ISettingSerializerGateway.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace test_support;
using trv::AQVString;

namespace {

// Registration runs during static initialisation, before any test body, so the name is already
// known when SetValueAndResolveGivesBackTheHeldValueOnFailure puts it under HeuristicName. The two
// strings must stay identical.
trv::HeuristicRegistrar<ResolveAutoHeuristic, trv::IJSGVHeuristic> const registrar("SettingTestResolveAuto");

// Turns the setting's value table into ref and code name pairs, so tests compare plain text
// instead of value objects. The map is ordered by ref, which lets callers read the highest ref in
// use through rbegin.
std::map<unsigned int, std::string> Table(trv::ISetting* setting)
{
    Ptr<trv::ISettingSerializerGateway> raw(setting->GetSerializerGateway(), false);
    std::map<unsigned int, std::string> table;
    for (auto const& [ref, value] : raw->GetAllValuesMap()) {
        table[ref] = Name(value.Get());
    }
    return table;
}

unsigned int MaxRef(trv::ISetting* setting)
{
    return Ptr<trv::ISettingConstructor>(setting->GetConstructor(), false)->GetMaxValueRef();
}

// A key the setting does not answer is recorded as a failure naming the key, but the test goes on
// and gets 0 back.
unsigned long Attribute(trv::ISetting* setting, char const* key)
{
    unsigned long value = 0;
    EXPECT_TRUE(setting->GetIntegerAttribute(AQVString(key), value)) << key;
    return value;
}

TEST(Setting, RefsCountFromOneInRegistrationOrderAndAreNeverReused)
{
    Model m;
    // The names are out of alphabetical order on purpose: B, A, C must get 1, 2, 3 by position,
    // which sorting by name would not give.
    trv::ISetting* s = m.Add("Size", {"B", "A", "C"}, "A");
    EXPECT_EQ(Table(s), (std::map<unsigned int, std::string>{{1, "B"}, {2, "A"}, {3, "C"}}));
    m.Add("Media", {"Plain", "Disc"}, "Plain");
    m.Rule("Size", {{"Media", "Disc"}}, {"C", "D"}, "D");
    // An equal value made anew finds its old ref; only D is new.
    m.Rule("Size", {{"Media", "Plain"}}, {"A"}, "A");
    EXPECT_EQ(Table(s), (std::map<unsigned int, std::string>{{1, "B"}, {2, "A"}, {3, "C"}, {4, "D"}}));
    EXPECT_EQ(MaxRef(s), 4u);
    // The current value is A, so the attribute reports A's ref in the table, 2, and not its place
    // among valid values.
    EXPECT_EQ(Attribute(s, "SettingCurrentValueRefKey"), 2u);

    // Replacing the table keeps the counter: a new value gets 5, not 3.
    Ptr<trv::ISettingSerializerGateway> raw(s->GetSerializerGateway(), false);
    // The table is edited as a copy and takes effect when it is handed back. Dropping 3 and 4
    // leaves {1, 2} while the counter still stands at 4, so E gets 5.
    auto table = raw->GetAllValuesMap();
    table.erase(3);
    table.erase(4);
    raw->SetAllValuesMap(table);
    m.Rule("Size", {{"Media", "Disc"}}, {"E"}, "E");
    EXPECT_EQ(Table(s).rbegin()->first, 5u);

    // A counter set below the table's refs, or at the last ref there is, never
    // gives a new value a ref in use: the value under it stays.
    raw->SetMaxValueRef(1);
    // The table holds refs 1, 2 and 5 and the counter says 1. Counting on from 1 would give F ref
    // 2 and overwrite A; going past the highest ref in use gives 6.
    m.Rule("Size", {{"Media", "Disc"}}, {"F"}, "F");
    EXPECT_EQ(Table(s), (std::map<unsigned int, std::string>{{1, "B"}, {2, "A"}, {5, "E"}, {6, "F"}}));
    // One more than 0xFFFFFFFF wraps to 0 in 32 bits. The table's highest ref is 6, so G still has
    // room and gets 7.
    raw->SetMaxValueRef(0xFFFFFFFFu);
    m.Rule("Size", {{"Media", "Disc"}}, {"G"}, "G");
    EXPECT_EQ(Table(s).rbegin()->first, 7u);
    table = raw->GetAllValuesMap();
    // Now the last ref is really taken, by a second entry for the first value. No higher number is
    // left for H, so the rule must raise.
    table.emplace(0xFFFFFFFFu, table.begin()->second);
    raw->SetAllValuesMap(table);
    raw->SetMaxValueRef(0xFFFFFFFFu);
    EXPECT_THROW(m.Rule("Size", {{"Media", "Disc"}}, {"H"}, "H"), trv::AQVBadParameterException);
    // Ref 1 is where a wrapped counter would land first, so B still being there shows the failed
    // call overwrote nothing.
    EXPECT_EQ(Table(s).at(1), "B");
}

TEST(Setting, AttributesAnswerTheirKeysOnly)
{
    Model m;
    trv::ISetting* s = m.Add("Size", {"A"}, "A");
    AQVString text;
    EXPECT_FALSE(s->GetStringAttribute(AQVString("SettingTypeKey"), text));
    EXPECT_TRUE(s->SetStringAttribute(AQVString("Anything"), AQVString("x")));
    // Bit 32 is set on top of 1. The type reads back as 1, so it keeps the low 32 bits, while the
    // container weight below keeps its bit 40. Both shifts need an unsigned long of 64 bits.
    EXPECT_TRUE(s->SetIntegerAttribute(AQVString("SettingTypeKey"), (1ul << 32) + 1));
    EXPECT_TRUE(s->SetIntegerAttribute(AQVString("SettingContainerWeightKey"), (1ul << 40) + 3));
    // The current value's ref follows from the value held, so it can be read but a write is
    // refused with false.
    EXPECT_FALSE(s->SetIntegerAttribute(AQVString("SettingCurrentValueRefKey"), 9));
    EXPECT_EQ(Attribute(s, "SettingTypeKey"), 1u);
    EXPECT_EQ(Attribute(s, "SettingContainerWeightKey"), (1ul << 40) + 3);
    EXPECT_EQ(Attribute(s, "SettingContainerAccessKey"), 3u);
    // The start value 77 shows that an unknown key leaves the caller's variable as it was.
    unsigned long untouched = 77;
    EXPECT_FALSE(s->GetIntegerAttribute(AQVString("Other"), untouched));
    EXPECT_EQ(untouched, 77u);
    // Starts as true so that reading false proves the getter wrote to it.
    bool used = true;
    EXPECT_TRUE(s->GetBoolAttribute(AQVString("SettingUsedByApplicationKey"), used));
    EXPECT_FALSE(used);
    // Once the job is immutable, writing a known bool key raises, but an unknown key still just
    // answers false.
    m.Job()->SetImmutable();
    EXPECT_THROW(s->SetBoolAttribute(AQVString("SettingUsedByApplicationKey"), true), trv::AQVNotReadyException);
    EXPECT_FALSE(s->SetBoolAttribute(AQVString("Other"), true));
}

TEST(Setting, EnabledStateCompanion)
{
    Model m;
    trv::ISetting* s = m.Add("QVPaperSize", {"A4"}, "A4");
    EXPECT_EQ(s->GetEnabledState(), trv::kMutableEnabled);
    // With false the call looks for a companion without making one, so it gives null here. With
    // true it makes one the first time and returns the same object afterwards, also found in the
    // job under the code name plus EnabledState.
    EXPECT_EQ(s->GetEnabledStateSetting(false), nullptr);
    trv::ISetting* companion = s->GetEnabledStateSetting(true);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(s->GetEnabledStateSetting(true), companion);
    EXPECT_EQ(m.S("QVPaperSizeEnabledState"), companion);
    EXPECT_EQ(Text(companion->GetUserName()), "QVPaperSize name Enabled State");
    EXPECT_TRUE(companion->IsEnabledStateSetting());
    EXPECT_EQ(Text(companion->GetValueClassName()), "AIntegerValue");
    EXPECT_EQ(companion->GetWeight(), 0u);
    // Setting a weight on a companion is accepted without an error and has no effect: it stays at
    // 0.
    companion->SetWeight(5);
    EXPECT_EQ(companion->GetWeight(), 0u);
    EXPECT_EQ(Attribute(companion, "SettingTypeKey"), 1u);
    EXPECT_EQ(Attribute(companion, "SettingContainerAccessKey"), 0u);
    EXPECT_EQ(Attribute(companion, "SettingContainerWeightKey"), 0u);
    EXPECT_EQ(Name(companion->GetValue()), "mutable-enabled");
    EXPECT_EQ(Names(companion->GetAllValues(false).values), "mutable-enabled");
    // The companion's own companion is its owner, and it never makes one.
    EXPECT_EQ(companion->GetEnabledStateSetting(true), s);
    EXPECT_EQ(companion->GetEnabledState(), trv::kMutableEnabled);

    m.SetState("QVPaperSize", trv::kNotApplicableHidden);
    EXPECT_EQ(s->GetEnabledState(), trv::kNotApplicableHidden);
    // A not-applicable setting counts as valid whatever it holds.
    s->SetValue(nullptr, false, false);
    EXPECT_TRUE(s->IsValid());

    // A setting that belongs to no job settings has nowhere to put a companion, so asking for one
    // raises instead of giving null.
    Ptr<trv::ISetting> loose(trv::ISetting::Create(), false);
    EXPECT_THROW(loose->GetEnabledStateSetting(true), trv::AQVNotReadyException);
}

TEST(Setting, SetValueChecksTheTableAndNotifiesTheObserver)
{
    Model m;
    trv::ISetting* s = m.Add("Size", {"A", "B"}, "A");
    // Z is not in the table of A and B, so the call raises and A stays. Null is taken without that
    // check but leaves the setting invalid.
    EXPECT_THROW(s->SetValue(m.V("Z"), false, false), trv::AQVNotFoundException);
    EXPECT_EQ(m.Get("Size"), "A");
    s->SetValue(nullptr, false, false);
    EXPECT_EQ(s->GetValue(), nullptr);
    EXPECT_FALSE(s->IsValid());

    // An empty value table means no restriction, so a value that was never registered is accepted.
    trv::ISetting* free = m.Add("Free", {}, "");
    free->SetValue(m.V("Z"), false, false);
    EXPECT_EQ(m.Get("Free"), "Z");

    RecordingObserver observer(true);
    m.Job()->SetObserver(&observer);
    s->SetValue(m.V("B"), false, true);
    // Setting B again changes nothing and must stay silent: one will and did pair is expected for
    // the two calls.
    s->SetValue(m.V("B"), false, true);
    // The observer is declared after the model and is destroyed before it, so it is detached here
    // to keep the job from pointing at a dead object.
    m.Job()->SetObserver(nullptr);
    EXPECT_EQ(observer.changed, (std::vector<std::string>{"will Size", "did Size"}));
}

TEST(Setting, WeightsThroughContainersAndResolution)
{
    Model m;
    trv::ISetting* media = m.Add("Media", {"Plain", "Disc"}, "Plain");
    trv::ISetting* size = m.Add("Size", {"A4"}, "A4");
    m.Rule("Size", {{"Media", "Disc"}}, {"CD"}, "CD");
    EXPECT_EQ(media->GetWeight(), 1u);

    MapContainer container;
    container.values["Media"] = m.V("Plain");  // unchanged: keeps weight 1
    container.values["Size"] = m.V("A4");
    m.Job()->ReadFromContainer(&container, nullptr);
    EXPECT_EQ(media->GetWeight(), 1u);
    // Media differs from the held Plain and goes from weight 1 to 20. Size is given the A4 it
    // already holds and stays at 1.
    container.values["Media"] = m.V("Disc");
    m.Job()->ReadFromContainer(&container, nullptr);
    EXPECT_EQ(media->GetWeight(), 20u);
    EXPECT_EQ(size->GetWeight(), 1u);

    // Given media, the observer notes its weight at the moment it is asked. During resolution that
    // is 100, which holds the chosen value above the others; once approved the weight settles at
    // 20.
    RecordingObserver observer(true, media);
    EXPECT_TRUE(media->SetValueAndResolve(m.V("Plain"), &observer, false, true));
    EXPECT_EQ(observer.weightWhileAsked, 100u);
    EXPECT_EQ(media->GetWeight(), 20u);
    EXPECT_EQ(m.Get("Size"), "A4");

    m.Job()->WriteToContainer(&container, nullptr, nullptr);
    EXPECT_EQ(container.written, (std::map<std::string, std::string>{{"Media", "Plain"}, {"Size", "A4"}}));
}

TEST(Setting, SetValueAndResolveGivesBackTheHeldValueOnFailure)
{
    struct Case {
        char const* name;
        char const* value;
        bool approve;
        bool result;
        char const* after;
    };
    // Tabloid is missing from Paper's table. SetValue raises for such a value, but
    // SetValueAndResolve reports it by returning false, like a refusal.
    Case const cases[] = {
        {"approved", "Letter", true, true, "Letter"},
        {"observer refuses", "Letter", false, false, "Resolved"},
        {"value not held", "Tabloid", true, false, "Resolved"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        // This pointer is static and shared by the cases, so it is set after the model exists and
        // cleared at the end of each pass, before that model goes away.
        ResolveAutoHeuristic::resolved.Reset(m.V("Resolved"), true);
        trv::ISetting* paper = m.Add("Paper", {"Auto", "A4", "Letter"}, "Auto");
        trv::ADictionary data;
        data.SetData(AQVString("HeuristicName"), AQVString("SettingTestResolveAuto"));
        Ptr<trv::ISettingConstructor>(paper->GetConstructor(), false)->AddGetValueHeuristic(data);
        // 3 is neither the starting weight 1 nor the 20 of a successful change, so finding 3
        // afterwards shows the old weight was put back.
        paper->SetWeight(3);
        // The effective value is "Resolved"; the held value "Auto" is what
        // comes back, so the heuristic still reports "Resolved".
        RecordingObserver observer(c.approve);
        EXPECT_EQ(paper->SetValueAndResolve(m.V(c.value), &observer, true, true), c.result);
        EXPECT_EQ(m.Get("Paper"), c.after);
        EXPECT_EQ(paper->GetWeight(), c.result ? 20u : 3u);
        ResolveAutoHeuristic::resolved.Reset();
    }
}

// Quality and Tray answer differently for A4 and Letter: Normal and Best against Draft, Upper
// against Lower. The valid values of each therefore reveal which paper size a new value is treated
// like.
struct LikeModel : Model {
    LikeModel()
    {
        Add("Media", {"Plain", "Photo"}, "Plain");
        Add("PaperSize", {"A4", "Letter"}, "A4");
        Rule("PaperSize", {{"Media", "Photo"}}, {"A4", "P4x6"}, "P4x6");
        Add("Quality", {"Draft", "Normal", "Best"}, "Normal");
        Rule("Quality", {{"PaperSize", "A4"}}, {"Normal", "Best"}, "Best");
        Rule("Quality", {{"PaperSize", "Letter"}}, {"Draft"}, "Draft");
        Add("Tray", {"Upper", "Lower"}, "Upper");
        Rule("Tray", {{"PaperSize", "A4"}}, {"Upper"}, "Upper");
        Rule("Tray", {{"PaperSize", "Letter"}}, {"Lower"}, "Lower");
    }

    std::string Valid(std::string const& code)
    {
        trv::ValuePick<trv::ISettingValue*> out;
        S(code)->GetValidValues(out);
        return Names(out.values);
    }

    // The new value acts like A4 in the rules of the settings listed, here Quality, and like
    // Letter in those of the others.
    void Like(std::string const& value)
    {
        Ptr<trv::ISettingConstructor>(S("PaperSize")->GetConstructor(), false)
            ->AddValueLike(V(value), V("A4"), V("Letter"), {AQVString("Quality")});
    }
};

TEST(Setting, AddValueLikeAndRestoreState)
{
    LikeModel m;
    m.Like("A4Wide");
    m.Set("PaperSize", "A4Wide");
    EXPECT_TRUE(m.S("PaperSize")->IsValid());
    EXPECT_EQ(m.Valid("PaperSize"), "A4 Letter A4Wide");
    EXPECT_EQ(m.Valid("Quality"), "Normal Best");  // named: follows A4
    EXPECT_EQ(m.Valid("Tray"), "Lower");           // not named: follows Letter
    m.Set("Media", "Photo");
    // The rule for Photo was written before A4Wide existed and listed A4 and P4x6, so the new
    // value is added to the rule's values as well as to the default ones.
    EXPECT_EQ(m.Valid("PaperSize"), "A4 P4x6 A4Wide");
    m.Set("Media", "Plain");

    // A second experiment saves nothing new: one restore undoes both.
    m.Like("A4Wider");
    // A4, Letter and P4x6 hold refs 1 to 3, A4Wide took 4 and A4Wider 5. RestoreState also winds
    // the counter back, so the next new value gets 4 again.
    EXPECT_EQ(MaxRef(m.S("PaperSize")), 5u);
    Ptr<trv::ISettingConstructor>(m.S("PaperSize")->GetConstructor(), false)->RestoreState();
    EXPECT_EQ(MaxRef(m.S("PaperSize")), 3u);
    EXPECT_EQ(Table(m.S("PaperSize")).size(), 3u);
    EXPECT_EQ(m.Get("PaperSize"), "A4");  // its value was gone: the default
    EXPECT_EQ(m.Valid("PaperSize"), "A4 Letter");
    m.Set("PaperSize", "Letter");
    EXPECT_EQ(m.Valid("Tray"), "Lower");
    EXPECT_EQ(Names(m.S("PaperSize")->GetAllValues(false).values), "A4 Letter P4x6");

    // An unknown like-value raises after registering the new value.
    EXPECT_THROW(Ptr<trv::ISettingConstructor>(m.S("PaperSize")->GetConstructor(), false)
                     ->AddValueLike(m.V("B5"), m.V("Nope"), m.V("Letter"), {}),
                 trv::AQVNotFoundException);
    // The counter moved from 3 to 4 although the call raised: B5 stays registered, and a caller
    // who wants it gone has to call RestoreState.
    EXPECT_EQ(MaxRef(m.S("PaperSize")), 4u);
}

}  // namespace
