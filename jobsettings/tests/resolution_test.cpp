// Conflict search and dependency resolution over scenarios: a single
// invalid value, a chain, a weighted cycle, locked settings, observers, and
// searches that would run without end.
#include "SettingModel.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

using namespace test_support;
using trv::AQVString;

namespace {

using Changes = std::map<std::string, std::string>;

// Media decides the paper size, the paper size decides the quality.
void Chain(Model& m)
{
    m.Add("Media", {"Plain", "Disc"}, "Plain");
    m.Add("PaperSize", {"A4", "Letter"}, "A4");
    m.Rule("PaperSize", {{"Media", "Disc"}}, {"CD12"}, "CD12");
    m.Add("Quality", {"Draft", "Normal"}, "Normal");
    m.Rule("Quality", {{"PaperSize", "CD12"}}, {"Best"}, "Best");
}

// Two settings that depend on each other; either one can give way.
void Cycle(Model& m, unsigned long weightA, unsigned long weightB)
{
    m.Add("A", {"a1", "a2"}, "a1");
    m.Add("B", {"b1", "b2"}, "b1");
    m.Rule("A", {{"B", "b1"}}, {"a2"}, "a2");
    m.Rule("A", {{"B", "b2"}}, {"a1"}, "a1");
    m.Rule("B", {{"A", "a1"}}, {"b2"}, "b2");
    m.Rule("B", {{"A", "a2"}}, {"b1"}, "b1");
    m.S("A")->SetWeight(weightA);
    m.S("B")->SetWeight(weightB);
}

struct Scenario {
    char const* name;
    std::function<void(Model&)> build;
    bool respectLocks;
    bool approve;
    bool result;
    Changes changes;  // what the observer was asked to approve
    Changes after;    // values afterwards
};

Scenario const kScenarios[] = {
    {"all valid: an empty change set",
     [](Model& m) { Chain(m); },
     true,
     true,
     true,
     {},
     {{"Media", "Plain"}, {"PaperSize", "A4"}, {"Quality", "Normal"}}},
    {"single invalid value",
     [](Model& m) {
         m.Add("Solo", {"X", "Y"}, "Y");
         m.Add("Other", {"Q"}, "Q");
         m.Rule("Solo", {{"Other", "Q"}}, {"Y"}, "Y");
         m.Set("Solo", "X");
     },
     true,
     true,
     true,
     {{"Solo", "Y"}},
     {{"Solo", "Y"}, {"Other", "Q"}}},
    {"chain follows the heavier media",
     [](Model& m) {
         Chain(m);
         m.Set("Media", "Disc");
         m.S("Media")->SetWeight(20);
     },
     true,
     true,
     true,
     {{"PaperSize", "CD12"}, {"Quality", "Best"}},
     {{"Media", "Disc"}, {"PaperSize", "CD12"}, {"Quality", "Best"}}},
    {"one change back is cheaper than two along the chain",
     [](Model& m) {
         Chain(m);
         m.Set("Media", "Disc");
     },
     true,
     true,
     true,
     {{"Media", "Plain"}},
     {{"Media", "Plain"}, {"PaperSize", "A4"}, {"Quality", "Normal"}}},
    {"cycle changes the lighter A",
     [](Model& m) { Cycle(m, 1, 20); },
     true,
     true,
     true,
     {{"A", "a2"}},
     {{"A", "a2"}, {"B", "b1"}}},
    {"cycle changes the lighter B",
     [](Model& m) { Cycle(m, 20, 1); },
     true,
     true,
     true,
     {{"B", "b2"}},
     {{"A", "a1"}, {"B", "b2"}}},
    {"locked invalid setting, locks respected",
     [](Model& m) {
         m.Add("Media", {"Plain", "Disc"}, "Disc");
         m.Add("PaperSize", {"A4"}, "A4");
         m.Rule("PaperSize", {{"Media", "Disc"}}, {"CD12"}, "CD12");
         m.SetState("PaperSize", trv::kLockedEnabled);
     },
     true,
     true,
     false,
     {},
     {{"Media", "Disc"}, {"PaperSize", "A4"}}},
    {"locked invalid setting, locks ignored",
     [](Model& m) {
         m.Add("Media", {"Plain", "Disc"}, "Disc");
         m.Add("PaperSize", {"A4"}, "A4");
         m.Rule("PaperSize", {{"Media", "Disc"}}, {"CD12"}, "CD12");
         m.SetState("PaperSize", trv::kLockedEnabled);
     },
     false,
     true,
     true,
     {{"PaperSize", "CD12"}},
     {{"Media", "Disc"}, {"PaperSize", "CD12"}}},
    {"not-applicable setting is never changed",
     [](Model& m) {
         Chain(m);
         m.Set("Media", "Disc");
         m.S("Media")->SetWeight(20);
         m.SetState("Quality", trv::kNotApplicableHidden);
     },
     true,
     true,
     true,
     {{"PaperSize", "CD12"}},
     {{"PaperSize", "CD12"}, {"Quality", "Normal"}}},
    {"observer refuses",
     [](Model& m) {
         Chain(m);
         m.Set("Media", "Disc");
         m.S("Media")->SetWeight(20);
     },
     true,
     false,
     false,
     {{"PaperSize", "CD12"}, {"Quality", "Best"}},
     {{"Media", "Disc"}, {"PaperSize", "A4"}, {"Quality", "Normal"}}},
    {"only setting invalid with its default already held",
     [](Model& m) {
         m.Add("Other", {"Q"}, "Q");
         m.Add("Solo", {"X", "Y"}, "X");
         m.Rule("Solo", {{"Other", "Q"}}, {"Y"}, "X");
     },
     true,
     true,
     false,
     {},
     {{"Solo", "X"}}},
};

TEST(Resolution, MakeValidScenarios)
{
    for (Scenario const& s : kScenarios) {
        SCOPED_TRACE(s.name);
        Model m;
        s.build(m);
        RecordingObserver observer(s.approve);
        EXPECT_EQ(m.Job()->MakeValid(false, s.respectLocks, &observer), s.result);
        EXPECT_EQ(observer.asked, 1);
        EXPECT_EQ(observer.lastChanges, s.changes);
        for (auto const& [code, value] : s.after) {
            EXPECT_EQ(m.Get(code), value) << code;
        }
        // Overrides of the search never outlive it.
        if (s.result && s.approve) {
            EXPECT_TRUE(m.Job()->IsValid());
        }
    }
}

TEST(Resolution, FindConflictsScenarios)
{
    struct Case {
        char const* name;
        char const* setting;
        char const* value;  // null: the first value that is not valid now
        std::map<std::string, std::string> set;
        char const* target;
        Changes changes;
    };
    Case const cases[] = {
        {"one change of the media", "PaperSize", "CD12", {}, "CD12", {{"Media", "Disc"}}},
        {"already valid", "PaperSize", "Letter", {}, "Letter", {}},
        {"first invalid value", "PaperSize", nullptr, {}, "CD12", {{"Media", "Disc"}}},
        {"rule path through the chain", "Quality", "Best", {}, "Best", {{"PaperSize", "CD12"}}},
        {"no rule needed: back to the defaults",
         "Quality",
         "Draft",
         {{"Media", "Disc"}, {"PaperSize", "CD12"}},
         "Draft",
         {{"PaperSize", "A4"}}},
        {"value the setting does not hold", "PaperSize", "Tabloid", {}, "Tabloid", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        Chain(m);
        for (auto const& [code, value] : c.set) {
            m.Set(code, value);
        }
        trv::ISettingValue* value = c.value != nullptr ? m.V(c.value) : nullptr;
        std::map<AQVString, trv::ISettingValue*> changes;
        std::vector<AQVString> heuristics;
        m.S(c.setting)->FindConflicts(value, changes, heuristics);
        EXPECT_EQ(Name(value), c.target);
        Changes named;
        for (auto const& [code, changed] : changes) {
            named[Text(code)] = Name(changed);
        }
        EXPECT_EQ(named, c.changes);
        EXPECT_TRUE(heuristics.empty());
    }
}

TEST(Resolution, CycleArrangementsFollowCodeNames)
{
    // Both settings must change; giving the defaults in the order first,
    // second ends at (x1, y1), the other order at (x2, y2). The order is the
    // code names', whichever setting was added first.
    struct Case {
        char const* first;  // first by code name
        char const* second;
        bool addSecondFirst;
    };
    for (Case const& c : {Case{"X", "Y", false}, Case{"X", "Y", true}, Case{"K", "Q", true}}) {
        SCOPED_TRACE(std::string(c.first) + c.second + (c.addSecondFirst ? " added reversed" : ""));
        Model m;
        std::string a = c.first;
        std::string b = c.second;
        auto add = [&](std::string const& code) { m.Add(code, {code + "0", code + "1", code + "2"}, code + "0"); };
        if (c.addSecondFirst) {
            add(b);
            add(a);
        } else {
            add(a);
            add(b);
        }
        m.Rule(a, {{b, b + "0"}}, {a + "1"}, a + "1");
        m.Rule(a, {{b, b + "1"}}, {a + "1"}, a + "1");
        m.Rule(a, {{b, b + "2"}}, {a + "2"}, a + "2");
        m.Rule(b, {{a, a + "0"}}, {b + "2"}, b + "2");
        m.Rule(b, {{a, a + "1"}}, {b + "1"}, b + "1");
        m.Rule(b, {{a, a + "2"}}, {b + "2"}, b + "2");
        trv::SettingChanges changes;
        ASSERT_TRUE(m.Job()->ResolveChanges(changes, 1));
        Changes named;
        for (auto const& [code, value] : changes) {
            named[Text(code)] = Name(value);
        }
        EXPECT_EQ(named, (Changes{{a, a + "1"}, {b, b + "1"}}));
    }
}

TEST(Resolution, FindConflictsOffersNoChangeThatLeavesTheValueInvalid)
{
    // "Letter" stays in the table but is valid nowhere: no combination of
    // other values helps it, so none is offered.
    Model m;
    Chain(m);
    Ptr<trv::ISettingSerializerGateway> raw(m.S("PaperSize")->GetSerializerGateway(), false);
    trv::ValuePick<unsigned int> onlyA4;
    onlyA4.values = {1};
    onlyA4.pick = 1;
    raw->SetDefaultValidValueRefs(onlyA4);
    m.Set("Media", "Disc");
    trv::ISettingValue* letter = m.V("Letter");
    std::map<AQVString, trv::ISettingValue*> changes;
    std::vector<AQVString> heuristics;
    m.S("PaperSize")->FindConflicts(letter, changes, heuristics);
    EXPECT_TRUE(changes.empty());
    // A value of the default list still finds its way back there.
    trv::ISettingValue* a4 = m.V("A4");
    m.S("PaperSize")->FindConflicts(a4, changes, heuristics);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Name(changes.begin()->second), "Plain");
}

TEST(Resolution, ApplyChangesRefusesALockedEntryBeforeChangingAnything)
{
    Model m;
    m.Add("Alpha", {"a1", "a2"}, "a1");
    m.Add("Zeta", {"z1", "z2"}, "z1");
    m.SetState("Alpha", trv::kLockedEnabled);
    trv::SettingChanges changes{{AQVString("Alpha"), m.V("a2")}, {AQVString("Zeta"), m.V("z2")}};
    EXPECT_THROW(m.Job()->ApplyChanges(changes, true, 1), trv::AQVNotReadyException);
    EXPECT_EQ(m.Get("Alpha"), "a1");
    EXPECT_EQ(m.Get("Zeta"), "z1");
    m.Job()->ApplyChanges(changes, true, 0);
    EXPECT_EQ(m.Get("Alpha"), "a2");
    EXPECT_EQ(m.Get("Zeta"), "z2");
}

TEST(Resolution, ExhaustiveConflictPassStopsAtItsBudget)
{
    // Four dependencies of 400 values each: 2.56e10 combinations, every one
    // covered by a rule that holds anywhere, so no change is ever found.
    Model m;
    std::vector<std::string> values;
    for (int i = 0; i < 400; ++i) {
        values.push_back("v" + std::to_string(i));
    }
    std::map<std::string, std::string> anywhere;
    for (char const* name : {"D1", "D2", "D3", "D4"}) {
        m.Add(name, values, "v0");
        anywhere[name] = "v0";
    }
    m.Add("Target", {"x", "y"}, "x");
    m.Rule("Target", anywhere, {"x"}, "x");
    Ptr<trv::ISettingConstructor> constructor(m.S("Target")->GetConstructor(), false);
    // Make the one path match any value of every dependency.
    Ptr<trv::ISettingSerializerGateway> raw(m.S("Target")->GetSerializerGateway(), false);
    auto rules = raw->GetValidValuesRules();
    trv::ValueRefMap any(m.S("Target"));
    any.Add({});
    rules[0].first = any;
    raw->SetValidValuesRules(rules);

    trv::ISettingValue* value = m.V("y");
    std::map<AQVString, trv::ISettingValue*> changes;
    std::vector<AQVString> heuristics;
    m.S("Target")->FindConflicts(value, changes, heuristics);
    EXPECT_TRUE(changes.empty());
}

// A ring of twelve settings R10..R21, none of which any arrangement makes
// valid: every subset and every order would be tried without the budget.
// Each also depends on `before` when given.
void UnsolvableRing(Model& m, std::string const& before)
{
    int const n = 12;
    for (int i = 0; i < n; ++i) {
        m.Add("R" + std::to_string(10 + i), {"ok"}, "ok");
    }
    for (int i = 0; i < n; ++i) {
        std::string self = "R" + std::to_string(10 + i);
        std::string previous = "R" + std::to_string(10 + (i + n - 1) % n);
        // Valid only with the previous setting at "never", which it cannot take.
        std::map<std::string, std::string> never{{previous, "never"}};
        std::map<std::string, std::string> ok{{previous, "ok"}};
        if (!before.empty()) {
            never[before] = "v";
            ok[before] = "v";
        }
        m.Rule(self, never, {"ok"}, "ok");
        m.Rule(self, ok, {"bad"}, "bad");
    }
}

// Counts the reads of the value of the setting it belongs to, and stops a
// search that reads it past `limit` by raising.
class CountingReads : public trv::AJSGetValueHeuristic {
public:
    void GetValue(Ptr<trv::ISettingValue>&) override
    {
        if (++count > limit) {
            throw trv::AQVInternalException();
        }
    }
    static inline std::uint64_t count = 0;
    static inline std::uint64_t limit = 0;
};

trv::HeuristicRegistrar<CountingReads, trv::IJSGVHeuristic> const countingReads("ResolutionTestCountingReads");

TEST(Resolution, CycleSearchWithoutSolutionStopsAtItsBudget)
{
    std::uint64_t const kRingReadLimit = 200000;
    // The ring alone, and behind a chain of 2,000 valid settings: each
    // setting of the chain is the start of one more attempt, and the budget
    // holds for all of them together.
    for (int chain : {0, 2000}) {
        SCOPED_TRACE(chain);
        Model m;
        std::string last;
        for (int i = 0; i < chain; ++i) {
            std::string name = "C" + std::to_string(10000 + i);
            m.Add(name, {"v"}, "v");
            if (!last.empty()) {
                m.Rule(name, {{last, "v"}}, {"v"}, "v");
            }
            last = name;
        }
        UnsolvableRing(m, last);
        trv::ADictionary counter;
        counter.SetData(AQVString("HeuristicName"), AQVString("ResolutionTestCountingReads"));
        Ptr<trv::ISettingConstructor>(m.S("R10")->GetConstructor(), false)->AddGetValueHeuristic(counter);
        // The ring's one search reads R10 a few times per arrangement tried;
        // a budget per attempt would read it 2,000 times as often.
        CountingReads::count = 0;
        CountingReads::limit = kRingReadLimit;
        trv::SettingChanges changes;
        EXPECT_FALSE(m.Job()->ResolveChanges(changes, 1));
        EXPECT_TRUE(changes.empty());
        EXPECT_LE(CountingReads::count, kRingReadLimit);
        CountingReads::limit = std::numeric_limits<std::uint64_t>::max();
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(m.Get("R" + std::to_string(10 + i)), "ok");
        }
    }
}

TEST(Resolution, ResetUnusedSettingsAndContainers)
{
    Model m;
    Chain(m);
    m.Set("Media", "Disc");
    m.Set("PaperSize", "CD12");
    m.S("PaperSize")->SetWeight(20);
    m.S("Media")->SetBoolAttribute(AQVString("SettingUsedByApplicationKey"), true);
    m.Job()->ResetUnusedSettings();
    EXPECT_EQ(m.Get("Media"), "Disc");
    EXPECT_EQ(m.Get("PaperSize"), "CD12");  // the default on discs
    EXPECT_EQ(m.Get("Quality"), "Best");
    EXPECT_EQ(m.S("PaperSize")->GetWeight(), 1u);

    // A not-applicable setting is written only against differing reference values.
    m.SetState("Quality", trv::kNotApplicableHidden);
    MapContainer container;
    m.Job()->WriteToContainer(&container, nullptr, nullptr);
    EXPECT_EQ(container.written.count("Quality"), 0u);
    trv::SettingChanges same{{AQVString("Quality"), m.V("Best")}};
    m.Job()->WriteToContainer(&container, &same, nullptr);
    EXPECT_EQ(container.written.count("Quality"), 0u);
    trv::SettingChanges other{{AQVString("Quality"), m.V("Draft")}};
    m.Job()->WriteToContainer(&container, &other, nullptr);
    EXPECT_EQ(container.written["Quality"], "Best");

    // Settings compare by names, values, weights, states, attributes and lists.
    Model twin;
    Chain(twin);
    EXPECT_FALSE(m.S("Media")->IsEqual(twin.S("Media")));
    twin.Set("Media", "Disc");
    EXPECT_FALSE(m.S("Media")->IsEqual(twin.S("Media")));  // used-by-application differs
    twin.S("Media")->SetBoolAttribute(AQVString("SettingUsedByApplicationKey"), true);
    EXPECT_TRUE(m.S("Media")->IsEqual(twin.S("Media")));
    EXPECT_FALSE(m.S("Media")->IsEqual(twin.S("PaperSize")));
    // Not-applicable makes a difference only through the enabled state.
    EXPECT_TRUE(m.S("Quality")->IsNotEqual(twin.S("Quality")));
}

TEST(Resolution, JobSettingsBookkeeping)
{
    Model m;
    EXPECT_TRUE(m.Job()->IsMutable());
    EXPECT_TRUE(m.Job()->IsValid());
    m.Add("b", {"x"}, "x");
    m.Add("a", {"x"}, "x");
    m.Add("B", {"x"}, "x");
    m.Add("", {}, "");
    Ptr<trv::ISettingsEnumerator> settings(m.Job()->CreateSettingsEnumerator(), false);
    std::string order;
    while (trv::ISetting* s = settings->Next()) {
        order += Text(s->GetCodeName());
    }
    EXPECT_EQ(order, "Bab");

    // While the job settings can change, a setting's links are not cached.
    EXPECT_TRUE(m.S("b")->GetDependencies().empty());
    EXPECT_TRUE(m.S("a")->GetDependents().empty());
    m.Job()->AddDependency(AQVString("a"), AQVString("b"));
    m.Job()->AddDependency(AQVString("a"), AQVString("b"));
    m.Job()->AddDependency(AQVString("a"), AQVString("missing"));
    EXPECT_EQ(m.S("b")->GetDependencies(), (std::vector<trv::ISetting*>{m.S("a")}));
    EXPECT_EQ(m.S("a")->GetDependents(), (std::vector<trv::ISetting*>{m.S("b")}));
    std::vector<trv::ISetting*> out;
    EXPECT_THROW(m.Job()->GetDependencies(nullptr, out), trv::AQVBadParameterException);

    m.Job()->SetImmutable();
    EXPECT_THROW(m.Add("c", {"x"}, "x"), trv::AQVNotReadyException);
    m.Job()->SetMutable();
    m.Add("c", {"x"}, "x");
    EXPECT_NE(m.S("c"), nullptr);
}

}  // namespace
