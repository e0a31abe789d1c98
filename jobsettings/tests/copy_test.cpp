// Copies of settings and of job settings: equal to their source, independent
// of it afterwards, with heuristics and rules that act on the copy's own job
// settings, and no copy at all when a heuristic or a rule cannot be carried.
#include "job/AJobSettings.h"
#include "settings/ASetting.h"

#include "SettingModel.h"

#include "heuristics/AJSBaseHeuristic.h"
#include <jobsettings/ISettingSerializerGateway.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <functional>

using namespace test_support;
using trv::AQVString;

namespace {

// On a disc the paper size reads as the disc label size.
class DiscSizeHeuristic : public trv::AJSGetValueHeuristic {
public:
    // Outside discs the value passed in is left as it is. Media is read through the heuristic's
    // own job settings, so a copied heuristic that still pointed at the source's job settings
    // would follow the wrong media.
    void GetValue(Ptr<trv::ISettingValue>& value) override
    {
        trv::IJobSettings* job = GetJobSettings();
        if (Name(job->GetSettingValue(AQVString("Media"))) == "Disc") {
            AQVString const size("CD12");
            value.Reset(job->SettingFromCodeName(GetSettingName())->FindValueByCodeName(size.GetCFString()), true);
        }
    }
};

// Gives the source setting's new value to the target setting.
class EchoHeuristic : public trv::AJSSetValueHeuristic {
public:
    // The value received belongs to the source setting, so the target looks up its own value with
    // the same code name. This needs both settings to offer the same names, as Media and MediaEcho
    // do.
    void SetValue(trv::ISettingValue const*, trv::ISettingValue const* value) override
    {
        trv::ISetting* target = GetJobSettings()->SettingFromCodeName(GetTargetSettingName());
        target->SetValue(target->FindValueByCodeName(value->GetCodeName().GetCFString()), false, true);
    }
};

// These objects register the classes under the names the model uses later. A copied heuristic is
// made again from its name, so the strings here and in DiscModel must agree.
trv::HeuristicRegistrar<DiscSizeHeuristic, trv::IJSGVHeuristic> const kDiscSize("CopyTestDiscSize");
trv::HeuristicRegistrar<EchoHeuristic, trv::IJSSVHeuristic> const kEcho("CopyTestEcho");

// A setting on the stack, to see what its construction raises.
struct LocalSetting : trv::ASetting {
    // Calls the copy constructor directly, so an exception reaches the test, whereas CopyOf
    // answers with a null pointer for the same source.
    explicit LocalSetting(trv::ASetting const& source) : ASetting(source) {}
    // The object lives on the stack, so reference counting must never delete it. Both methods only
    // report a count of 1.
    long Retain() override { return 1; }
    long Release() override { return 1; }
};

// The cast is not checked at run time. It holds only for settings whose real type derives from
// ASetting.
trv::ASetting* Concrete(trv::ISetting* setting)
{
    return static_cast<trv::ASetting*>(setting);
}

trv::AJobSettings* Concrete(trv::IJobSettings* job)
{
    return static_cast<trv::AJobSettings*>(job);
}

// Gives null when the copy cannot be made, so tests check the result before they use it.
Ptr<trv::ISetting> CopyOf(trv::ISetting* setting)
{
    return Ptr<trv::ISetting>(ASharedObject<trv::ASetting>::Create(*Concrete(setting)), false);
}

// Unlike the overload for a setting, this one lets the exception of a failed copy through.
Ptr<trv::IJobSettings> CopyOf(trv::IJobSettings* job)
{
    return Ptr<trv::IJobSettings>(trv::AJobSettings::Copy(*Concrete(job)), false);
}

// The name must be one of those registered above.
trv::ADictionary HeuristicData(char const* name)
{
    trv::ADictionary data;
    data.SetData(AQVString("HeuristicName"), AQVString(name));
    return data;
}

// Media decides the paper sizes; the paper size is locked on discs, reads
// as the disc size there (unless left out: a setting then compares its
// current value with what the other reads), and the media is echoed into a
// second setting.
struct DiscModel : Model {
    explicit DiscModel(bool readsDiscSize = true)
    {
        // The settings come first, because the rules and heuristics below refer to them by code
        // name.
        Add("Media", {"Plain", "Photo", "Disc"}, "Plain");
        Add("MediaEcho", {"Plain", "Photo", "Disc"}, "Plain");
        Add("PaperSize", {"A4", "Letter"}, "A4");
        // With Disc only CD12 is allowed, and with Photo the list grows to A4, Letter and P4x6
        // with P4x6 picked. Plain has no rule, so the setting's own list, A4 and Letter with A4
        // picked, applies.
        Rule("PaperSize", {{"Media", "Disc"}}, {"CD12"}, "CD12");
        Rule("PaperSize", {{"Media", "Photo"}}, {"A4", "Letter", "P4x6"}, "P4x6");
        // The enabled state is a setting of its own, so the lock on discs is an ordinary
        // valid-values rule: with Media at Disc, locked is the one value left.
        trv::ISetting* state = S("PaperSize")->GetEnabledStateSetting(true);
        Ptr<trv::ISettingValue> locked(trv::SettingValueFactory::CreateEnabledStateValue(trv::kLockedEnabled), false);
        // The pick holds plain pointers, so the owner of the locked value above has to stay alive
        // until the rule has been added.
        trv::ValuePick<trv::ISettingValue*> pick;
        pick.values = {locked.Get()};
        pick.pick = locked.Get();
        Ptr<trv::ISettingConstructor>(state->GetConstructor(), false)
            ->AddValidValues({{AQVString("Media"), V("Disc")}}, pick);
        if (readsDiscSize) {
            Ptr<trv::ISettingConstructor>(S("PaperSize")->GetConstructor(), false)
                ->AddGetValueHeuristic(HeuristicData("CopyTestDiscSize"));
        }
        Job()->AddSetValueHeuristic(AQVString("CopyTestEcho"), AQVString("Media"), AQVString("MediaEcho"));
    }

    // Gives the allowed names, a slash and the pick, for example "A4 Letter / A4" while Media is
    // Plain.
    std::string Valid(trv::ISetting* setting)
    {
        trv::ValuePick<trv::ISettingValue*> out;
        setting->GetValidValues(out);
        return Names(out.values) + " / " + Name(out.pick);
    }
};

std::string Value(trv::IJobSettings* job, char const* code)
{
    return Name(job->GetSettingValue(AQVString(code)));
}

TEST(SettingCopy, EqualsItsSourceAndStaysApartFromLaterChanges)
{
    DiscModel m;
    // Some rows change the copy and some the source, since a shared part could show up from either
    // side.
    struct Case {
        char const* name;
        bool onCopy;  // else the change goes to the source
        std::function<void(trv::ISetting*)> change;
    };
    Case const cases[] = {
        {"value of the copy", true, [&](trv::ISetting* s) { s->SetValue(m.V("Letter"), false, false); }},
        {"value of the source", false, [&](trv::ISetting* s) { s->SetValue(m.V("Letter"), false, false); }},
        {"weight", true, [](trv::ISetting* s) { s->SetWeight(7); }},
        {"type", false, [](trv::ISetting* s) { s->SetIntegerAttribute(AQVString("SettingTypeKey"), 9); }},
        {"used by application", true,
         [](trv::ISetting* s) { s->SetBoolAttribute(AQVString("SettingUsedByApplicationKey"), true); }},
        {"container weight", false,
         [](trv::ISetting* s) { s->SetIntegerAttribute(AQVString("SettingContainerWeightKey"), 40); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        trv::ISetting* source = m.S("PaperSize");
        Ptr<trv::ISetting> copy = CopyOf(source);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->IsEqual(source));
        EXPECT_TRUE(source->IsEqual(copy.Get()));
        // A single copied setting stays with the source's job settings and shares its
        // enabled-state setting. A copy of whole job settings, tested further down, has its own of
        // both.
        EXPECT_EQ(copy->GetJobSettings(), m.Job());
        EXPECT_EQ(copy->GetEnabledStateSetting(false), source->GetEnabledStateSetting(false));

        // Taken from the side that will not be changed. After the change that side must still
        // equal it, which shows that nothing leaked across.
        Ptr<trv::ISetting> before = CopyOf(c.onCopy ? source : copy.Get());
        c.change(c.onCopy ? copy.Get() : source);
        EXPECT_TRUE(copy->IsNotEqual(source));
        EXPECT_TRUE(before->IsEqual(c.onCopy ? source : copy.Get()));
        // Undo a change of the model's own setting for the next row.
        if (!c.onCopy) {
            // In these rows the snapshot came from the copy, which still has the source's state
            // from before the change, so assigning it back restores the model.
            Concrete(source)->Assign(*Concrete(before.Get()), m.Job());
        }
    }
}

TEST(SettingCopy, HeuristicsAndRulesWorkInTheCopy)
{
    DiscModel m;
    Ptr<trv::ISetting> copy = CopyOf(m.S("PaperSize"));
    Ptr<trv::ISettingSerializerGateway> gateway(copy->GetSerializerGateway(), false);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(gateway->GetGetValueHeuristics().size(), 1u);
    trv::IJSGVHeuristic* heuristic = gateway->GetGetValueHeuristics().front().Get();
    // The heuristic has to be a separate object in the copy, not one shared by two settings.
    EXPECT_NE(heuristic,
              Ptr<trv::ISettingSerializerGateway>(m.S("PaperSize")->GetSerializerGateway(), false)
                  ->GetGetValueHeuristics()
                  .front()
                  .Get());
    EXPECT_EQ(Text(heuristic->GetName()), "CopyTestDiscSize");
    EXPECT_EQ(heuristic->GetJobSettings(), m.Job());
    // These are the two paper size rules, for Disc and for Photo. The rule for the lock belongs to
    // the enabled-state setting and is not counted here.
    ASSERT_EQ(gateway->GetValidValuesRules().size(), 2u);

    EXPECT_EQ(m.Valid(copy.Get()), "A4 Letter / A4");
    // The copy belongs to the model's job settings, so changing the model's media is enough to
    // change what the copy allows.
    m.Set("Media", "Disc");
    EXPECT_EQ(m.Valid(copy.Get()), "CD12 / CD12");
    // No line sets the copy to CD12: the allowed list comes from the rule, but this reading comes
    // from the heuristic.
    EXPECT_EQ(Name(copy->GetValue()), "CD12");
    m.Set("Media", "Photo");
    EXPECT_EQ(m.Valid(copy.Get()), "A4 Letter P4x6 / P4x6");
}

TEST(SettingCopy, AssigningASettingToItselfChangesNothing)
{
    DiscModel m;
    trv::ISetting* paper = m.S("PaperSize");
    Ptr<trv::ISetting> before = CopyOf(paper);
    trv::ASetting& same = *Concrete(paper);
    // Both sides are one object, so an assignment that emptied the target before reading the
    // source would lose the rules and the heuristic. The checks after the media change show that
    // both still work.
    same = *Concrete(paper);
    EXPECT_TRUE(paper->IsEqual(before.Get()));
    EXPECT_EQ(paper->GetJobSettings(), m.Job());
    m.Set("Media", "Disc");
    EXPECT_EQ(m.Valid(paper), "CD12 / CD12");
    EXPECT_EQ(Name(paper->GetValue()), "CD12");
}

TEST(SettingCopy, AssignmentTakesOverTheSource)
{
    DiscModel m;
    // This setting is made outside the model and given another name, so the equality below shows
    // that assignment replaces the code name along with the rest.
    Ptr<trv::ISetting> target(trv::ISetting::Create(), false);
    Ptr<trv::ISettingConstructor>(target->GetConstructor(), false)->SetCodeName(AQVString("Target"));
    *Concrete(target.Get()) = *Concrete(m.S("PaperSize"));
    EXPECT_TRUE(target->IsEqual(m.S("PaperSize")));
    // The target also moves to the source's job settings, which is why its rules follow the
    // model's media afterwards.
    EXPECT_EQ(target->GetJobSettings(), m.Job());
    m.Set("Media", "Disc");
    EXPECT_EQ(m.Valid(target.Get()), "CD12 / CD12");
}

// The two ways a copy cannot be carried: a heuristic whose name is not
// registered, and a rule over a setting the job settings do not hold.
struct Failure {
    char const* name;
    std::function<void(DiscModel&, Model&)> spoil;
};

Failure const kFailures[] = {
    {"unregistered heuristic",
     [](DiscModel& m, Model&) {
         Ptr<trv::ISettingSerializerGateway> gateway(m.S("PaperSize")->GetSerializerGateway(), false);
         // The source already has its heuristic object, so renaming it does not remove it. The new
         // name only matters when a copy looks it up.
         gateway->GetGetValueHeuristics().front()->SetName(AQVString("CopyTestMissing"));
     }},
    {"rule over a setting of other job settings",
     [](DiscModel& m, Model& other) {
         other.Add("Tray", {"Upper", "Lower"}, "Upper");
         other.Add("Size", {"A4"}, "A4");
         // The condition is on Tray, which DiscModel does not have, so a copy in the model's job
         // settings finds no setting to tie it to.
         other.Rule("Size", {{"Tray", "Lower"}}, {"A4"}, "A4");
         // auto makes a copy of the list, so it does not depend on the temporary gateway, which is
         // gone after this statement.
         auto rules =
             Ptr<trv::ISettingSerializerGateway>(other.S("Size")->GetSerializerGateway(), false)->GetValidValuesRules();
         Ptr<trv::ISettingSerializerGateway>(m.S("PaperSize")->GetSerializerGateway(), false)
             ->SetValidValuesRules(rules);
     }},
};

TEST(SettingCopy, NotMadeWhenAHeuristicOrRuleCannotBeCarried)
{
    for (Failure const& f : kFailures) {
        SCOPED_TRACE(f.name);
        // Each row gets fresh models, because the damage done by spoil is not undone.
        DiscModel m;
        Model other;
        f.spoil(m, other);
        trv::ISetting* source = m.S("PaperSize");
        EXPECT_THROW(LocalSetting copy(*Concrete(source)), trv::AQVNotFoundException);
        EXPECT_FALSE(CopyOf(source));

        trv::ISetting* target = m.S("Media");
        // A snapshot of an undamaged setting, to compare with after the failed assignment.
        Ptr<trv::ISetting> before = CopyOf(target);
        // An assignment that fails must leave its target as it was, down to the code name.
        // Whatever can raise therefore has to happen before the first change to the target.
        EXPECT_THROW(*Concrete(target) = *Concrete(source), trv::AQVNotFoundException);
        EXPECT_TRUE(target->IsEqual(before.Get()));
        EXPECT_EQ(Text(target->GetCodeName()), "Media");

        trv::AJobSettings* job = Concrete(m.Job());
        // One setting that cannot be copied is enough to refuse the copy of the whole job
        // settings.
        EXPECT_THROW(trv::AJobSettings::Copy(*job), trv::AQVNotFoundException);
    }
}

TEST(JobSettingsCopy, EqualsItsSourceAndBelongsToItself)
{
    DiscModel m;
    Ptr<trv::IJobSettings> copy = CopyOf(m.Job());
    ASSERT_TRUE(copy);
    trv::AJobSettings& mine = *Concrete(copy.Get());
    trv::AJobSettings& theirs = *Concrete(m.Job());
    // Equality is checked from both sides, because a comparison that walks one side's settings
    // could answer differently when turned round.
    EXPECT_TRUE(mine == theirs);
    EXPECT_TRUE(theirs == mine);
    EXPECT_TRUE(copy->IsMutable());

    for (trv::ISetting* setting : mine.SettingsInNameOrder()) {
        SCOPED_TRACE(Text(setting->GetCodeName()));
        EXPECT_EQ(setting->GetJobSettings(), copy.Get());
        // Same name, different object: the copy may not hand out a setting of the source.
        EXPECT_NE(setting, m.S(Text(setting->GetCodeName())));
        for (auto const& rule :
             Ptr<trv::ISettingSerializerGateway>(setting->GetSerializerGateway(), false)->GetValidValuesRules()) {
            // A rule keeps pointers to its owner and to the settings its conditions look at. Both
            // must lead into the copy, or its paper size would go on following the source's media.
            EXPECT_EQ(rule.first.GetOwner(), setting);
            for (trv::ISetting* level : rule.first.GetLevels()) {
                EXPECT_EQ(level, copy->SettingFromCodeName(level->GetCodeName()));
            }
        }
    }
    trv::ISetting* paper = copy->SettingFromCodeName(AQVString("PaperSize"));
    trv::ISetting* state = copy->SettingFromCodeName(AQVString("PaperSizeEnabledState"));
    EXPECT_EQ(paper->GetEnabledStateSetting(false), state);
    // The link between a setting and its enabled state runs both ways, so both ends have to be
    // tied again inside the copy.
    EXPECT_EQ(state->GetEnabledStateSetting(false), paper);
    // Both paper size rules look at Media, yet it counts as one dependency.
    ASSERT_EQ(paper->GetDependencies().size(), 1u);
    EXPECT_EQ(paper->GetDependencies().front(), copy->SettingFromCodeName(AQVString("Media")));
    ASSERT_EQ(mine.SetValueHeuristics().size(), 1u);
    EXPECT_EQ(mine.SetValueHeuristics().front()->GetJobSettings(), copy.Get());
    EXPECT_EQ(Text(mine.SetValueHeuristics().front()->GetSourceSettingName()), "Media");
}

TEST(JobSettingsCopy, ChangesStayOnTheirSide)
{
    DiscModel m;
    Ptr<trv::IJobSettings> copy = CopyOf(m.Job());
    trv::ISetting* media = copy->SettingFromCodeName(AQVString("Media"));
    media->SetValue(media->FindValueByCodeName(AQVString("Disc").GetCFString()), true, false);
    // Setting the media leaves the paper size at A4, which discs do not allow. This call brings
    // the other settings in line with the rules.
    EXPECT_TRUE(copy->MakeValid(true, false, nullptr));

    // The copy's rules, heuristics and enabled-state link see the copy's media.
    EXPECT_EQ(Value(copy.Get(), "MediaEcho"), "Disc");
    EXPECT_EQ(Value(copy.Get(), "PaperSize"), "CD12");
    EXPECT_EQ(copy->SettingFromCodeName(AQVString("PaperSize"))->GetEnabledState(), trv::kLockedEnabled);
    EXPECT_TRUE(*Concrete(copy.Get()) != *Concrete(m.Job()));

    for (char const* code : {"Media", "MediaEcho", "PaperSize"}) {
        // Comparing with a std::string compares the characters. Two char pointers would be
        // compared by address.
        EXPECT_EQ(Value(m.Job(), code), code == std::string("PaperSize") ? "A4" : "Plain") << code;
    }
    EXPECT_EQ(m.S("PaperSize")->GetEnabledState(), trv::kMutableEnabled);
}

TEST(JobSettingsCopy, MakesValidLikeItsSource)
{
    struct Case {
        char const* media;
        char const* paper;
    };
    Case const cases[] = {{"Disc", "A4"}, {"Photo", "Letter"}, {"Plain", "A4"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.media);
        // Without the disc size heuristic the paper size reads as its own value, so comparing the
        // two job settings is not upset by a value replaced on reading.
        DiscModel m(false);
        m.Set("PaperSize", c.paper);
        // Copied after the paper size is set and before the media changes, so both sides resolve
        // the same change from the same start.
        Ptr<trv::IJobSettings> copy = CopyOf(m.Job());
        for (trv::IJobSettings* job : {m.Job(), copy.Get()}) {
            trv::ISetting* media = job->SettingFromCodeName(AQVString("Media"));
            // The media setting and its value are looked up in the job settings being changed, so
            // neither side is handed an object of the other.
            EXPECT_TRUE(media->SetValueAndResolve(media->FindValueByCodeName(AQVString(c.media).GetCFString()), nullptr,
                                                  true, false));
        }
        EXPECT_TRUE(*Concrete(copy.Get()) == *Concrete(m.Job()));
        // No paper size is written down as expected: the source's own result is the measure for
        // the copy.
        EXPECT_EQ(Value(copy.Get(), "PaperSize"), Value(m.Job(), "PaperSize"));
        EXPECT_EQ(copy->IsValid(), m.Job()->IsValid());
    }
}

TEST(JobSettingsCopy, ImmutableSourceGivesAnImmutableCopy)
{
    DiscModel m;
    // Comes before the copy, since it is the state at the time of copying that has to be carried
    // over.
    m.Job()->SetImmutable();
    Ptr<trv::IJobSettings> copy = CopyOf(m.Job());
    EXPECT_FALSE(copy->IsMutable());
    EXPECT_TRUE(*Concrete(copy.Get()) == *Concrete(m.Job()));
    EXPECT_THROW(copy->AddDependency(AQVString("Media"), AQVString("MediaEcho")), trv::AQVNotReadyException);
}

TEST(JobSettingsEquality, SettingCountAndEverySettingCount)
{
    DiscModel a;
    DiscModel b;
    EXPECT_TRUE(*Concrete(a.Job()) == *Concrete(b.Job()));
    b.Set("Media", "Photo");
    EXPECT_TRUE(*Concrete(a.Job()) != *Concrete(b.Job()));
    // Going back to Plain makes the two equal again, so equality depends on the present state and
    // not on changes made in between.
    b.Set("Media", "Plain");
    EXPECT_TRUE(*Concrete(a.Job()) == *Concrete(b.Job()));
    b.Add("Extra", {"On"}, "On");
    EXPECT_TRUE(*Concrete(a.Job()) != *Concrete(b.Job()));
    // Needed besides the line above: each setting of a has an equal one in b, so a comparison that
    // only walked the left side would miss Extra in one of the two orders.
    EXPECT_TRUE(*Concrete(b.Job()) != *Concrete(a.Job()));
}

}  // namespace
