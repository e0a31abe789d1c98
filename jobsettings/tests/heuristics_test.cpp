// Heuristics of the five kinds created and copied by registered name, their
// stored form, and how a setting and its job settings run them.
#include "heuristics/AJSBaseHeuristic.h"

#include "ResolveAutoHeuristic.h"
#include "SettingModel.h"

#include <jobsettings/ISettingSerializerGateway.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace test_support;
using trv::AQVString;

namespace {

// Drops the last valid value.
class DropLastHeuristic : public trv::AJSGetValidValuesHeuristic {
public:
    // An empty list is left alone, since pop_back on an empty vector is undefined. The pick is not
    // touched, even when it is the value that was dropped.
    void GetValidValues(trv::ValuePick<trv::ISettingValue*>& values) override
    {
        if (!values.values.empty()) {
            values.values.pop_back();
        }
    }
};

// Keeps a counter that a copy carries.
class CountingAllHeuristic : public trv::AJSGetAllValidValuesHeuristic {
public:
    void GetAllValidValues(trv::ValuePick<trv::ISettingValue*>&) override { ++calls; }
    // The base part is copied first, then the counter. The cast needs the other heuristic to be of
    // this same class, which holds because a copy is made under the registered name of its source.
    void CopyFrom(trv::IJSGAVVHeuristic const* other) override
    {
        AJSGetAllValidValuesHeuristic::CopyFrom(other);
        calls = static_cast<CountingAllHeuristic const*>(other)->calls;
    }
    int calls = 0;
};

// Takes nothing from a container.
class IgnoreHeuristic : public trv::AJSReadFromContainerHeuristic {
public:
    // Clearing the pointer tells the caller that there is nothing to take, so the setting keeps
    // the value it had.
    void ReadFromContainer(Ptr<trv::ISettingValue>& value) override { value.Reset(); }
};

// Copies the source's new value into its target setting.
class SameAsSourceHeuristic : public trv::AJSSetValueHeuristic {
public:
    // The first value is ignored. The target is looked up by name on each run, so it must exist in
    // the job settings by then. The const_cast is needed because SetValue takes a plain pointer.
    void SetValue(trv::ISettingValue const*, trv::ISettingValue const* value) override
    {
        trv::ISetting* target = GetJobSettings()->SettingFromCodeName(GetTargetSettingName());
        target->SetValue(const_cast<trv::ISettingValue*>(value), true, true);
    }
};

// A creator that makes nothing.
trv::AJSBaseHeuristic<trv::IJSGVHeuristic>* MakeNothing()
{
    // Lets a name be registered and still give no heuristic, which creation has to report like an
    // unknown name.
    return nullptr;
}

// These constants register their classes during static initialization, before any test runs. Each
// kind has its own registry, chosen by the interface type, so a name is found only by the kind it
// was registered for.
trv::HeuristicRegistrar<ResolveAutoHeuristic, trv::IJSGVHeuristic> const r1("TestResolveAuto");
trv::HeuristicRegistrar<DropLastHeuristic, trv::IJSGVVHeuristic> const r2("TestDropLast");
trv::HeuristicRegistrar<CountingAllHeuristic, trv::IJSGAVVHeuristic> const r3("TestCountingAll");
trv::HeuristicRegistrar<IgnoreHeuristic, trv::IJSRFCHeuristic> const r4("TestIgnore");
trv::HeuristicRegistrar<SameAsSourceHeuristic, trv::IJSSVHeuristic> const r5("TestSameAsSource");
// Registered by hand instead of through a registrar, so that the answer can be checked later.
bool const r6 = trv::HeuristicRegistry<trv::IJSGVHeuristic>::Register("TestNothing", &MakeNothing);

// Leaves the list alone.
class KeepAllHeuristic : public trv::AJSGetValidValuesHeuristic {
public:
    // The rival for a name already taken: if it won, the list would come back with both values.
    void GetValidValues(trv::ValuePick<trv::ISettingValue*>&) override {}
};

std::string Stored(trv::ADictionary const& data, char const* key)
{
    AQVString text;
    data.GetData(AQVString(key), &text);
    return Text(text);
}

// The smallest stored form that can name a heuristic; source and setting names are left out.
trv::ADictionary Data(char const* name)
{
    trv::ADictionary data;
    data.SetData(AQVString("HeuristicName"), AQVString(name));
    return data;
}

TEST(Heuristics, CreatedByRegisteredNameOfItsOwnKindOnly)
{
    Model m;
    trv::IJobSettings* job = m.Job();
    struct Case {
        char const* name;
        // Creation is wrapped in a function so that it runs inside the loop, where a throw can be
        // expected. The lambdas refer to the local job pointer, so they must not outlive this
        // test.
        std::function<trv::IJSHeuristic*()> create;
        bool made;
    };
    Case const cases[] = {
        {"get value",
         [&] { return trv::AJSGetValueHeuristic::Create(AQVString("TestResolveAuto"), AQVString("S"), job); }, true},
        {"get valid values",
         [&] { return trv::AJSGetValidValuesHeuristic::Create(AQVString("TestDropLast"), AQVString("S"), job); }, true},
        {"get all valid values",
         [&] { return trv::AJSGetAllValidValuesHeuristic::Create(AQVString("TestCountingAll"), AQVString("S"), job); },
         true},
        {"read from container",
         [&] { return trv::AJSReadFromContainerHeuristic::Create(AQVString("TestIgnore"), AQVString("S"), job); },
         true},
        {"set value",
         [&] { return trv::AJSSetValueHeuristic::Create(AQVString("TestSameAsSource"), AQVString("S"), job); }, true},
        {"other kind's name",
         [&] { return trv::AJSGetValueHeuristic::Create(AQVString("TestSameAsSource"), AQVString("S"), job); }, false},
        {"unregistered",
         [&] { return trv::AJSSetValueHeuristic::Create(AQVString("TestMissing"), AQVString("S"), job); }, false},
        {"creator makes nothing",
         [&] { return trv::AJSGetValueHeuristic::Create(AQVString("TestNothing"), AQVString("S"), job); }, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.made) {
            // A name of another kind, an unknown name and a creator that returns null all end in
            // the same exception, so callers need to handle just one case.
            EXPECT_THROW(c.create(), trv::AQVNotFoundException);
            continue;
        }
        // False means that the pointer takes over the reference Create returned instead of adding
        // a second one.
        Ptr<trv::IJSHeuristic> made(c.create(), false);
        ASSERT_TRUE(made);
        EXPECT_EQ(Text(made->GetSettingName()), "S");
        EXPECT_EQ(made->GetJobSettings(), job);
        EXPECT_EQ(Stored(made->ToDictionary(), "HeuristicName"), Text(made->GetName()));
    }
    // Null job settings give null, registered or not.
    EXPECT_EQ(trv::AJSGetValueHeuristic::Create(AQVString("TestMissing"), AQVString("S"), nullptr), nullptr);
}

TEST(Heuristics, FirstRegistrationWins)
{
    EXPECT_FALSE(trv::HeuristicRegistry<trv::IJSGVVHeuristic>::Register(
        "TestDropLast", &trv::CreateHeuristic<KeepAllHeuristic, trv::IJSGVVHeuristic>));
    Model m;
    Ptr<trv::IJSGVVHeuristic> made(
        trv::AJSGetValidValuesHeuristic::Create(AQVString("TestDropLast"), AQVString("S"), m.Job()), false);
    trv::ValuePick<trv::ISettingValue*> pick = m.Pick({"A", "B"}, "A");
    made->GetValidValues(pick);
    // From A and B only A remains, so it was still the first class that ran.
    EXPECT_EQ(Names(pick.values), "A");
    // The first registration succeeded although its creator makes nothing; registering does not
    // try the creator out. The second one is refused even with the same function.
    EXPECT_TRUE(r6);
    EXPECT_FALSE(trv::HeuristicRegistry<trv::IJSGVHeuristic>::Register("TestNothing", &MakeNothing));
}

TEST(Heuristics, StoredFormAndCopyKeepState)
{
    Model m;
    Ptr<trv::IJSSVHeuristic> made(
        trv::AJSSetValueHeuristic::Create(AQVString("TestSameAsSource"), AQVString("Target"), m.Job()), false);
    made->SetSourceSettingName(AQVString("Source"));
    trv::ADictionary stored = made->ToDictionary();
    EXPECT_EQ(Stored(stored, "SourceSettingName"), "Source");

    // The name and the source come from the dictionary, but the setting name comes from the
    // argument: the stored heuristic belonged to "Target", the one read belongs to "Other".
    Ptr<trv::IJSSVHeuristic> read(trv::AJSSetValueHeuristic::Create(stored, AQVString("Other"), m.Job()), false);
    EXPECT_EQ(Text(read->GetName()), "TestSameAsSource");
    EXPECT_EQ(Text(read->GetSourceSettingName()), "Source");
    EXPECT_EQ(Text(read->GetTargetSettingName()), "Other");

    Ptr<trv::IJSSVHeuristic> copy(trv::AJSSetValueHeuristic::Copy(made.Get()), false);
    EXPECT_EQ(Text(copy->GetSourceSettingName()), "Source");
    // A copy takes its setting name from the original. For this kind the setting name and the
    // target name are the same thing.
    EXPECT_EQ(Text(copy->GetSettingName()), "Target");
    EXPECT_EQ(trv::AJSSetValueHeuristic::Copy(nullptr), nullptr);

    Ptr<trv::IJSGAVVHeuristic> counting(
        trv::AJSGetAllValidValuesHeuristic::Create(AQVString("TestCountingAll"), AQVString("S"), m.Job()), false);
    // The counter is not part of the base class, so 7 can reach the copy only through the
    // overridden CopyFrom.
    static_cast<CountingAllHeuristic*>(counting.Get())->calls = 7;
    Ptr<trv::IJSGAVVHeuristic> counted(trv::AJSGetAllValidValuesHeuristic::Copy(counting.Get()), false);
    EXPECT_EQ(static_cast<CountingAllHeuristic*>(counted.Get())->calls, 7);

    // A dictionary without a name, or with an unregistered one.
    EXPECT_THROW(trv::AJSSetValueHeuristic::Create(trv::ADictionary(), AQVString("S"), m.Job()),
                 trv::AQVNotFoundException);
    EXPECT_THROW(trv::AJSSetValueHeuristic::Create(Data("TestMissing"), AQVString("S"), m.Job()),
                 trv::AQVNotFoundException);
}

TEST(Heuristics, SettingRunsItsListsAndRefusesUnknownNames)
{
    Model m;
    // This holder is static and outlives the model, so the last line of the test empties it again.
    // It must be set before the setting is read below.
    ResolveAutoHeuristic::resolved.Reset(m.V("Resolved"), true);
    trv::ISetting* paper = m.Add("Paper", {"Auto", "A4", "Letter"}, "Auto");
    Ptr<trv::ISettingConstructor> constructor(paper->GetConstructor(), false);
    constructor->AddGetValueHeuristic(Data("TestResolveAuto"));
    constructor->AddGetValidValuesHeuristic(Data("TestDropLast"));
    constructor->AddReadFromContainerHeuristic(Data("TestIgnore"));
    // The setting itself still holds "Auto"; the heuristic steps in when the value is read.
    EXPECT_EQ(m.Get("Paper"), "Resolved");

    trv::ValuePick<trv::ISettingValue*> valid;
    paper->GetValidValues(valid);
    // The stored list has three values, and the heuristic takes "Letter" off the end each time the
    // list is asked for.
    EXPECT_EQ(Names(valid.values), "Auto A4");

    trv::ISettingValue* letter = m.V("Letter");
    std::map<AQVString, trv::ISettingValue*> changes;
    std::vector<AQVString> names;
    // "Letter" is ruled out by a heuristic and not by the value of another setting. There is no
    // change that would allow it, so the map stays empty and the heuristic is named as the cause.
    paper->FindConflicts(letter, changes, names);
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Text(names[0]), "TestDropLast");

    MapContainer container;
    container.values["Paper"] = m.V("A4");
    // The container offers "A4", but the reading heuristic clears it, so the setting stays on
    // "Auto" and resolves as before.
    m.Job()->ReadFromContainer(&container, nullptr);
    EXPECT_EQ(m.Get("Paper"), "Resolved");

    // The name exists, but for another kind. The refused call must not leave an entry behind,
    // which the count of 1 on the next line confirms.
    EXPECT_THROW(constructor->AddGetValueHeuristic(Data("TestDropLast")), trv::AQVNotFoundException);
    EXPECT_EQ(Ptr<trv::ISettingSerializerGateway>(paper->GetSerializerGateway(), false)->GetGetValueHeuristics().size(),
              1u);
    // Without job settings nothing can be added, even a registered name.
    Ptr<trv::ISetting> loose(trv::ISetting::Create(), false);
    Ptr<trv::ISettingConstructor> looseConstructor(loose->GetConstructor(), false);
    // Adding throws here, whereas calling Create directly with null job settings just answers
    // null.
    EXPECT_THROW(looseConstructor->AddGetValueHeuristic(Data("TestResolveAuto")), trv::AQVNotFoundException);
    ResolveAutoHeuristic::resolved.Reset();
}

TEST(Heuristics, JobSettingsRunSetValueHeuristicsOfTheSource)
{
    Model m;
    m.Add("Source", {"X", "Y"}, "X");
    m.Add("Target", {"X", "Y"}, "X");
    // The order is heuristic name, source, target.
    m.Job()->AddSetValueHeuristic(AQVString("TestSameAsSource"), AQVString("Source"), AQVString("Target"));
    EXPECT_THROW(m.Job()->AddSetValueHeuristic(Data("TestMissing"), AQVString("Target")), trv::AQVNotFoundException);

    // With the second argument false the source changes to "Y" but its heuristics do not run, so
    // the target keeps "X".
    m.S("Source")->SetValue(m.V("Y"), false, true);
    EXPECT_EQ(m.Get("Target"), "X");
    // The source already holds "Y", so it goes back to "X" first to make the next step a real
    // change, this time with heuristics running.
    m.S("Source")->SetValue(m.V("X"), true, true);
    m.S("Source")->SetValue(m.V("Y"), true, true);
    EXPECT_EQ(m.Get("Target"), "Y");

    Ptr<trv::ISetValueHeuristicsEnumerator> heuristics(m.Job()->CreateSetValueHeuristicsEnumerator(), false);
    // The enumerator is adopted, but the heuristics it hands out are only borrowed and are not
    // released here. Null marks the end, and a second entry would mean that the failed add above
    // had left something behind.
    trv::IJSSVHeuristic* first = heuristics->Next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first->GetTargetSettingName()), "Target");
    EXPECT_EQ(heuristics->Next(), nullptr);
}

// Counts its living instances; its init, read or copy fails for a setting
// named so.
class FailingHeuristic : public trv::AJSReadFromContainerHeuristic {
public:
    FailingHeuristic() { ++living; }
    ~FailingHeuristic() override { --living; }
    void Init(AQVString const& name, AQVString const& settingName, trv::IJobSettings* jobSettings) override
    {
        // The base class runs first because it stores the setting name that FailFor looks at. The
        // object is also fully built by then, so somebody has to release it after the throw.
        AJSReadFromContainerHeuristic::Init(name, settingName, jobSettings);
        FailFor("init");
    }
    void FromDictionary(trv::ADictionary const& data) override
    {
        AJSReadFromContainerHeuristic::FromDictionary(data);
        FailFor("read");
    }
    void CopyFrom(trv::IJSRFCHeuristic const* other) override
    {
        // The same order as in Init, so the failure comes after the common part has been copied.
        AJSReadFromContainerHeuristic::CopyFrom(other);
        FailFor("copy");
    }
    void ReadFromContainer(Ptr<trv::ISettingValue>&) override {}
    static inline int living = 0;

private:
    void FailFor(char const* step) const
    {
        // The setting name chooses the failing step: "copy" passes Init and fails only when
        // copied.
        if (Text(GetSettingName()) == step) {
            throw std::runtime_error(step);
        }
    }
};

trv::HeuristicRegistrar<FailingHeuristic, trv::IJSRFCHeuristic> const r7("TestFailing");

TEST(Heuristics, OneWhoseInitReadOrCopyFailsIsReleased)
{
    Model m;
    auto create = [&](char const* setting) {
        return trv::AJSReadFromContainerHeuristic::Create(AQVString("TestFailing"), AQVString(setting), m.Job());
    };
    // If Create let the exception through without releasing the new object, one instance would
    // still be counted as living.
    EXPECT_THROW(create("init"), std::runtime_error);
    EXPECT_EQ(FailingHeuristic::living, 0);
    // "read" passes Init, so the failure comes from reading the dictionary, a later step that has
    // to clean up as well.
    EXPECT_THROW(trv::AJSReadFromContainerHeuristic::Create(Data("TestFailing"), AQVString("read"), m.Job()),
                 std::runtime_error);
    EXPECT_EQ(FailingHeuristic::living, 0);
    {
        Ptr<trv::IJSRFCHeuristic> original(create("copy"), false);
        EXPECT_EQ(FailingHeuristic::living, 1);
        // The half-made copy is gone and the original is untouched, so the count stays at 1 until
        // the scope ends.
        EXPECT_THROW(trv::AJSReadFromContainerHeuristic::Copy(original.Get()), std::runtime_error);
        EXPECT_EQ(FailingHeuristic::living, 1);
    }
    EXPECT_EQ(FailingHeuristic::living, 0);
}

}  // namespace
