// Valid values, defaults and invalid values of a model built in code: a
// paper size whose values depend on the media type, a quality depending on
// both, and an enabled-state companion of the paper size.
#include "SettingModel.h"

#include <jobsettings/ISettingSerializerGateway.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// A rule whose conditions match the current values supplies the list and the default; with no
// match, those given to Add hold. Photo with A4 thus leaves Quality at "Draft Normal", since its
// Photo rule asks for P4x6 as well.
struct DiscModel : Model {
    DiscModel()
    {
        Add("Media", {"Plain", "Photo", "Disc"}, "Plain");
        Add("PaperSize", {"A4", "Letter"}, "A4");
        Rule("PaperSize", {{"Media", "Disc"}}, {"CD12"}, "CD12");
        Rule("PaperSize", {{"Media", "Photo"}}, {"A4", "Letter", "P4x6"}, "P4x6");
        Add("Quality", {"Draft", "Normal"}, "Normal");
        Rule("Quality", {{"Media", "Photo"}, {"PaperSize", "P4x6"}}, {"Normal", "Best"}, "Best");
        Rule("Quality", {{"Media", "Disc"}}, {"Best"}, "Best");
        // The paper size is locked on discs.
        trv::ISetting* state = S("PaperSize")->GetEnabledStateSetting(true);
        Ptr<trv::ISettingValue> locked(trv::SettingValueFactory::CreateEnabledStateValue(trv::kLockedEnabled), false);
        std::map<trv::AQVString, trv::ISettingValue*> onDisc{{trv::AQVString("Media"), V("Disc")}};
        trv::ValuePick<trv::ISettingValue*> pick;
        pick.values = {locked.Get()};
        pick.pick = locked.Get();
        // The condition names Disc alone, so on other media the companion falls back to
        // "mutable-enabled". The tests reach it as PaperSizeEnabledState.
        Ptr<trv::ISettingConstructor>(state->GetConstructor(), false)->AddValidValues(onDisc, pick);
    }

    trv::ValuePick<trv::ISettingValue*> Valid(std::string const& code)
    {
        trv::ValuePick<trv::ISettingValue*> out;
        S(code)->GetValidValues(out);
        return out;
    }

    std::string Invalid(std::string const& code)
    {
        trv::ValuePick<trv::ISettingValue*> out;
        S(code)->GetInvalidValues(out);
        return Names(out.values);
    }
};

struct Row {
    char const* media;
    char const* paper;
    char const* paperValid;
    char const* paperDefault;
    // The values of the base list and the rules taken together, less the valid ones, sorted by
    // name: on Plain, the four values A4, CD12, Letter and P4x6 less A4 and Letter leave "CD12
    // P4x6".
    char const* paperInvalid;
    char const* qualityValid;
    char const* qualityDefault;
    char const* qualityInvalid;
    char const* paperState;  // the default of the enabled-state companion
};

// Three media times four paper sizes, including pairs where the paper is not valid: the current
// value then stays as set. Plain with P4x6 meets one half of the two-part Quality rule, which is
// not enough.
Row const kRows[] = {
    {"Plain", "A4", "A4 Letter", "A4", "CD12 P4x6", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Plain", "Letter", "A4 Letter", "A4", "CD12 P4x6", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Plain", "P4x6", "A4 Letter", "A4", "CD12 P4x6", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Plain", "CD12", "A4 Letter", "A4", "CD12 P4x6", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Photo", "A4", "A4 Letter P4x6", "P4x6", "CD12", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Photo", "Letter", "A4 Letter P4x6", "P4x6", "CD12", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Photo", "P4x6", "A4 Letter P4x6", "P4x6", "CD12", "Normal Best", "Best", "Draft", "mutable-enabled"},
    {"Photo", "CD12", "A4 Letter P4x6", "P4x6", "CD12", "Draft Normal", "Normal", "Best", "mutable-enabled"},
    {"Disc", "A4", "CD12", "CD12", "A4 Letter P4x6", "Best", "Best", "Draft Normal", "locked-enabled"},
    {"Disc", "Letter", "CD12", "CD12", "A4 Letter P4x6", "Best", "Best", "Draft Normal", "locked-enabled"},
    {"Disc", "P4x6", "CD12", "CD12", "A4 Letter P4x6", "Best", "Best", "Draft Normal", "locked-enabled"},
    {"Disc", "CD12", "CD12", "CD12", "A4 Letter P4x6", "Best", "Best", "Draft Normal", "locked-enabled"},
};

TEST(ValidValues, EveryCombinationOfParents)
{
    // One model serves all rows, so an answer kept from an earlier row and not renewed would show
    // up as a mismatch.
    DiscModel m;
    for (Row const& row : kRows) {
        SCOPED_TRACE(std::string(row.media) + " / " + row.paper);
        m.Set("Media", row.media);
        m.Set("PaperSize", row.paper);
        auto paper = m.Valid("PaperSize");
        EXPECT_EQ(Names(paper.values), row.paperValid);
        EXPECT_EQ(Name(paper.pick), row.paperDefault);
        EXPECT_EQ(Name(m.S("PaperSize")->GetDefaultValue()), row.paperDefault);
        EXPECT_EQ(m.Invalid("PaperSize"), row.paperInvalid);
        // A plain text search is enough because no value name is part of another. If a value "A4x"
        // were added, "A4" would also be found wherever "A4x" stood.
        EXPECT_EQ(m.S("PaperSize")->IsValid(), std::string(row.paperValid).find(row.paper) != std::string::npos);
        auto quality = m.Valid("Quality");
        EXPECT_EQ(Names(quality.values), row.qualityValid);
        EXPECT_EQ(Name(quality.pick), row.qualityDefault);
        EXPECT_EQ(m.Invalid("Quality"), row.qualityInvalid);
        EXPECT_EQ(Name(m.S("PaperSizeEnabledState")->GetDefaultValue()), row.paperState);
        for (char const* q : {"Draft", "Normal", "Best"}) {
            EXPECT_EQ(m.S("Quality")->IsValidValue(m.V(q)), std::string(row.qualityValid).find(q) != std::string::npos)
                << q;
        }
    }
}

TEST(ValidValues, ValidValuesForNamedValuesAndUnknownValue)
{
    DiscModel m;
    trv::ValuePick<trv::ISettingValue*> out;
    // The model stands at Plain and A4, where Quality would give "Draft Normal"; the named values
    // take the place of the current ones.
    m.S("Quality")->GetValidValuesFor(
        {{trv::AQVString("Media"), m.V("Photo")}, {trv::AQVString("PaperSize"), m.V("P4x6")}}, out);
    EXPECT_EQ(Names(out.values), "Normal Best");
    // A name without a setting is left out, and a left-out setting matches
    // every path: the first rule holds.
    m.S("Quality")->GetValidValuesFor({{trv::AQVString("Nowhere"), m.V("Photo")}}, out);
    EXPECT_EQ(Names(out.values), "Normal Best");
    // "Velvet" is in no list of the model. An unknown value raises, while an unknown setting name
    // is passed over.
    EXPECT_THROW(m.S("Quality")->GetValidValuesFor({{trv::AQVString("Media"), m.V("Velvet")}}, out),
                 trv::AQVNotFoundException);
}

TEST(ValidValues, AllValuesSortedOnceAndCached)
{
    DiscModel m;
    auto const& all = m.S("PaperSize")->GetAllValues(false);
    EXPECT_EQ(Names(all.values), "A4 CD12 Letter P4x6");
    EXPECT_EQ(Name(all.pick), "A4");
    // CD12 is found although it is not valid on Plain, the current medium.
    EXPECT_EQ(Name(m.S("PaperSize")->FindValueByCodeName(CFSTR("CD12"))), "CD12");
    EXPECT_EQ(m.S("PaperSize")->FindValueByCodeName(CFSTR("Draft")), nullptr);
    // A setting without lists answers its own value.
    m.Add("Free", {}, "");
    m.Set("Free", "Anything");
    EXPECT_TRUE(m.S("Free")->IsValid());
    EXPECT_EQ(Name(m.S("Free")->GetDefaultValue()), "Anything");
    EXPECT_EQ(Name(m.S("Free")->FindValueByCodeName(CFSTR("Anything"))), "Anything");
}

TEST(ValidValues, SameRuleTwiceIsOnePathMore)
{
    DiscModel m;
    // This list and default equal those of the Disc rule, so the new path joins that rule. The
    // next call brings a list of its own and makes a third rule, next to Disc and Photo.
    m.Rule("PaperSize", {{"Media", "Plain"}}, {"CD12"}, "CD12");
    m.Rule("PaperSize", {{"Media", "Plain"}}, {"Letter", "A4"}, "A4");
    Ptr<trv::ISettingSerializerGateway> raw(m.S("PaperSize")->GetSerializerGateway(), false);
    auto rules = raw->GetValidValuesRules();
    ASSERT_EQ(rules.size(), 3u);
    std::size_t paths = 0;
    for (auto it = rules[0].first.begin(); it != rules[0].first.end(); ++it) {
        ++paths;
    }
    EXPECT_EQ(paths, 2u);
    // The rule added first wins when two match.
    m.Set("Media", "Plain");
    // Plain now matches both the joined first rule, with default CD12, and the third rule, with
    // default A4.
    EXPECT_EQ(Name(m.S("PaperSize")->GetDefaultValue()), "CD12");
}

TEST(ValidValues, ImmutableSettingRefusesNewRulesButCachesAnswers)
{
    DiscModel m;
    m.Job()->SetImmutable();
    // New rules are refused from here on, yet values can still be set, as the steps below need.
    EXPECT_THROW(m.Rule("PaperSize", {{"Media", "Plain"}}, {"A4"}, "A4"), trv::AQVNotReadyException);
    m.Set("Media", "Disc");
    EXPECT_EQ(Name(m.S("PaperSize")->GetDefaultValue()), "CD12");
    m.Set("Media", "Photo");
    EXPECT_EQ(Name(m.S("PaperSize")->GetDefaultValue()), "P4x6");
    // Going back to Disc after Photo shows that a kept answer belongs to the medium it was worked
    // out for; otherwise P4x6 would come back here.
    m.Set("Media", "Disc");
    EXPECT_EQ(Name(m.S("PaperSize")->GetDefaultValue()), "CD12");
}

}  // namespace
