/*
 * Checks dyes, pens and pen configurations together with the registries that find them by name,
 * colour, value or dye set. Objects come from static Create functions and are held in owning
 * pointers, while a registry adds a reference of its own to what it accepts. Several tests read
 * the count that Retain returns to see whether an object was kept, then release that extra
 * reference again. The last test joins the parts: pens go into a pen set, and the set's dyes
 * select a configuration.
 */
#include <io/IDye.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <gtest/gtest.h>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// Constructed with false as the second argument, it takes over the reference that Create returned.
// With an added reference the Retain counts below would be one higher.
template <class T>
using Owned = ASharedObjectPtr<T>;

Owned<IDye> MakeDye(char const* name, int black)  // black -1: no "is-black"
{
    ADictionary description;
    if (black >= 0)
        description.SetData("is-black", black != 0);
    return Owned<IDye>(IDye::Create(name, description), false);
}

// Null and a second dye of a known name are ignored without an error, and names are matched with
// their case.
TEST(Dyes, RegistryFindsByNameAndTestInNameOrder)
{
    Owned<IDyeRegistry> registry(IDyeRegistry::Create(), false);
    Owned<IDye> cyan = MakeDye("cyan", 0);
    Owned<IDye> zblack = MakeDye("z-black", 1);
    Owned<IDye> black = MakeDye("black", 1);
    Owned<IDye> again = MakeDye("cyan", 1);
    for (IDye* dye : {cyan.Get(), zblack.Get(), black.Get(), again.Get(), static_cast<IDye*>(nullptr)})
        registry->Register(dye);
    EXPECT_EQ(registry->FindByName("cyan"), cyan.Get());  // the first stays
    EXPECT_EQ(registry->FindByName("Cyan"), nullptr);

    struct IsBlack : IDyeRegistry::Predicate {
        bool operator()(IDye* dye) const override { return dye->IsBlack(); }
    };
    // z-black was registered before black, but the search goes by name, so black is found first.
    EXPECT_EQ(registry->FindIf(IsBlack()), black.Get());
    // Registered once, the duplicate not at all.
    EXPECT_EQ(cyan->Retain(), 3);
    cyan->Release();
    EXPECT_EQ(again->Retain(), 2);
    again->Release();
}

TEST(Dyes, DescriptionWithoutBlackFlagRaises)
{
    Owned<IDye> dye = MakeDye("unknown", -1);
    ASSERT_NE(dye.Get(), nullptr);
    // The missing entry is noticed only when the flag is asked for; creating the dye succeeds and
    // its name stays readable.
    EXPECT_THROW(dye->IsBlack(), trvutils::AQVNotFoundException);
    EXPECT_EQ(dye->GetName(), AQVString("unknown"));
}

// The match is exact: a name in the wrong case gives 255, just like an empty one.
TEST(Pens, ColourCodes)
{
    struct Case {
        char const* name;
        int code;
    } const cases[] = {{"kPenColorK", 0}, {"kPenColorCMY", 7}, {"kPenColorMK", 22}, {"kpencolork", 255}, {"", 255}};
    for (Case const& c : cases)
        EXPECT_EQ(GetPenColor(c.name), c.code) << c.name;
}

TEST(Pens, RegistryByNameAndColour)
{
    Owned<IPenRegistry> registry(IPenRegistry::Create(), false);
    Owned<IPen> silver(IPen::Create("kPenColorSilver", {"silver-ink"}), false);
    Owned<IPen> second(IPen::Create("kPenColorSilver", {"other-ink"}), false);
    // This name has no colour code, so the registry must not keep the pen, either by name or under
    // 255.
    Owned<IPen> odd(IPen::Create("kPenColorPlaid", {"plaid"}), false);
    registry->Register(silver.Get());
    registry->Register(second.Get());
    registry->Register(odd.Get());
    registry->Register(nullptr);
    EXPECT_EQ(registry->FindByName("kPenColorSilver"), silver.Get());
    // 21 is the code of kPenColorSilver; the first pen registered keeps both its name and its
    // colour.
    EXPECT_EQ(registry->FindByColor(21), silver.Get());
    EXPECT_EQ(registry->FindByName("kPenColorPlaid"), nullptr);
    EXPECT_EQ(registry->FindByColor(255), nullptr);
    EXPECT_EQ(second->Retain(), 2);  // not kept by the registry
    second->Release();
    EXPECT_EQ(odd->Retain(), 2);
    odd->Release();
}

// The ordered dye list is filled from the same names, in the order in which the set yields them.
Owned<IPensConfig> MakeConfig(char const* name, DyeNameSet const& dyes, char const* kind, int value)
{
    return Owned<IPensConfig>(IPensConfig::Create(name, dyes, OrderedDyeList(dyes.begin(), dyes.end()), kind, value),
                              false);
}

TEST(PenConfigurations, KindsAndPerDyeNumbers)
{
    EXPECT_EQ(MakeConfig("a", {}, "kQVGgZPen", 1)->GetKind(), 4);
    EXPECT_EQ(MakeConfig("a", {}, "kQVCMYcmBgGzPens", 1)->GetKind(), 8);
    // Kind names are matched with their case; one that is unknown gives -1.
    EXPECT_EQ(MakeConfig("a", {}, "kqvgGzpen", 1)->GetKind(), -1);

    Owned<IPensConfig> config = MakeConfig("kcmy", {"c", "k", "m"}, "kQVKCMYPens", 3);
    // -1 stands for a dye without a number, here because none was set yet.
    EXPECT_EQ(config->GetEverydayStatus("k"), -1);
    Owned<IPensConfig> other = MakeConfig("other", {"k"}, "kQVKPen", 1);
    other->SetDropVolume("k", 12);
    other->SetDropVolume("x", 7);
    // Set only to be overwritten: the source has no volume for m, so the copy must turn 99 back
    // into -1 instead of keeping it.
    config->SetDropVolume("m", 99);
    config->CopyDropVolumesFrom(other.Get());
    EXPECT_EQ(config->GetDropVolume("k"), 12);
    EXPECT_EQ(config->GetDropVolume("c"), -1);
    EXPECT_EQ(config->GetDropVolume("m"), -1);
    EXPECT_EQ(config->GetDropVolume("x"), -1);
    // Copying from itself must keep the 12; clearing the target before reading the source would
    // lose it.
    config->CopyDropVolumesFrom(config.Get());
    EXPECT_EQ(config->GetDropVolume("k"), 12);
    config->SetEverydayStatus("c", 2);
    // A null source counts as one without numbers: the 2 just set is gone afterwards.
    config->CopyEverydayStatusFrom(nullptr);
    EXPECT_EQ(config->GetEverydayStatus("c"), -1);
    config->CopyDropVolumesFrom(nullptr);
    EXPECT_EQ(config->GetDropVolume("k"), -1);
}

TEST(PenConfigurations, RegistryMatchesPenSetsExactly)
{
    Owned<IPensConfigRegistry> registry(IPensConfigRegistry::Create(), false);
    Owned<IPensConfig> kcmy = MakeConfig("kcmy", {"c", "k", "m", "y"}, "kQVKCMYPens", 3);
    // Has the same dyes as kcmy but another name and value, so it can be found by those, while a
    // search by pen set stops at kcmy.
    Owned<IPensConfig> same = MakeConfig("same-dyes", {"c", "k", "m", "y"}, "kQVKCMYPens", 4);
    Owned<IPensConfig> cmy = MakeConfig("cmy", {"c", "m", "y"}, "kQVCMYPen", 2);
    for (IPensConfig* c : {kcmy.Get(), same.Get(), cmy.Get()})
        registry->Register(c);
    EXPECT_EQ(registry->FindByName("same-dyes"), same.Get());
    EXPECT_EQ(registry->FindByValue(2), cmy.Get());
    EXPECT_EQ(registry->FindByValue(5), nullptr);

    // The dyes of the black and the tri-colour pen together make up k, c, m and y, the dye set of
    // kcmy.
    Owned<IPen> black(IPen::Create("kPenColorK", {"k"}), false);
    Owned<IPen> tri(IPen::Create("kPenColorCMY", {"c", "m", "y"}), false);
    Owned<IPen> cyan(IPen::Create("kPenColorC", {"c"}), false);
    Owned<IPen> extra(IPen::Create("kPenColorPK", {"pk"}), false);
    struct Case {
        std::vector<IPen*> pens;
        IPensConfig* found;
    } const cases[] = {
        {{black.Get(), tri.Get()}, kcmy.Get()},            // first registered of two equal dye sets
        {{tri.Get(), cyan.Get()}, cmy.Get()},              // a shared dye counts once
        {{black.Get(), tri.Get(), extra.Get()}, nullptr},  // one dye more
        {{}, nullptr},
    };
    for (Case const& c : cases) {
        // A fresh set for each case, so that pens from one case do not count in the next.
        Owned<IPenSet> set(IPenSet::Create(), false);
        for (IPen* pen : c.pens)
            set->AddPen(pen);
        EXPECT_EQ(registry->FindByPenSet(set.Get()), c.found);
    }
    Owned<IPenSet> set(IPenSet::Create(), false);
    set->AddPen(tri.Get());
    set->AddPen(cyan.Get());
    // The cyan pen adds no new dye, yet it is still listed by name.
    EXPECT_EQ(set->GetPenNames(), (DyeNameSet{"kPenColorC", "kPenColorCMY"}));
}

}  // namespace
