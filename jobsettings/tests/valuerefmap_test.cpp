/*
 * Runs ValueRefMap through adding, matching, iterating, encoding, decoding and copying, using fake
 * settings held by a fake job settings object. The dependencies of an owner setting become the
 * levels of the map, and a path holds one number per level, with 0 standing for any value. An
 * owner therefore needs its dependencies before a map is made for it, which Fixture sees to.
 * Decoding and moving to another job settings find settings by code name, so the same paths can be
 * compared between two separate sets of settings.
 */
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ValueRefMap.h>
#include <trvutils/AArray.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/CFConversion.h>

#include "FakeSetting.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;
using test_support::FakeSetting;
using trv::AArray;
using trv::AQVString;
using trv::ISetting;
using trv::ValueRefMap;
using Combination = ValueRefMap::Combination;

namespace {

// Job settings holding settings by code name.
class FakeJobSettings : public test_support::StubJobSettings {
public:
    long Retain() override { return 1; }
    long Release() override { return 1; }
    ISetting* SettingFromCodeName(AQVString const& codeName) noexcept override
    {
        auto it = settings_.find(codeName.GetUTF8String());
        return it == settings_.end() ? nullptr : it->second.get();
    }

    FakeSetting* Add(char const* codeName)
    {
        auto setting = std::make_unique<FakeSetting>(codeName, "AIntegerValue");
        setting->SetJobSettings(this);
        // Taken before the move, which leaves the unique pointer empty. Adding the same name again
        // would destroy the earlier setting and leave pointers to it dangling.
        FakeSetting* raw = setting.get();
        settings_[codeName] = std::move(setting);
        return raw;
    }

private:
    std::map<std::string, std::unique_ptr<FakeSetting>> settings_;
};

// Job settings with an owner "QVQuality" depending on "QVPaperType" and
// "QVColor" (given in that order; the levels sort them by code name).
struct Fixture {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // three below call Add on this one.
    FakeJobSettings jobSettings;
    FakeSetting* owner = jobSettings.Add("QVQuality");
    FakeSetting* type = jobSettings.Add("QVPaperType");
    FakeSetting* color = jobSettings.Add("QVColor");

    Fixture()
    {
        owner->AddDependency(type);
        owner->AddDependency(color);
    }
};

TRVCFOwner<CFTypeRef> Number(unsigned int n)
{
    return trv::ToCFType(n);
}

// Callers pass bare pointers taken from temporaries, which live until the end of the whole
// expression. The array must hold its own references by then, since the tests read nested arrays
// after the temporaries are gone.
AArray Array(std::vector<void const*> const& items)
{
    AArray array;
    for (void const* item : items) {
        array.Append(item);
    }
    return array;
}

std::vector<Combination> Paths(ValueRefMap const& map)
{
    std::vector<Combination> paths;
    for (auto it = map.begin(); it != map.end(); ++it) {
        paths.push_back(*it);
    }
    return paths;
}

}  // namespace

TEST(ValueRefMap, LevelsAreDependenciesSortedByCodeName)
{
    Fixture f;
    ValueRefMap map(f.owner);
    EXPECT_EQ(map.GetLevels(), (std::vector<ISetting*>{f.color, f.type}));
    EXPECT_TRUE(map.IsConsistent(&f.jobSettings));

    FakeSetting lonely("QVLonely", "AIntegerValue");
    EXPECT_THROW(ValueRefMap{&lonely}, trv::AQVBadParameterException);
}

TEST(ValueRefMap, MatchesWithZeroAsAnyValue)
{
    Fixture f;
    ValueRefMap map(f.owner);
    EXPECT_FALSE(map.Matches({}));  // no path yet
    map.Add({{f.color, 1}, {f.type, 2}});
    map.Add({{f.type, 3}});  // any colour with type 3

    struct Row {
        char const* what;
        Combination current;
        bool matches;
    };
    // The map holds the paths (1, 2) and (0, 3), colour first. Colour 2 with type 2 fails on the
    // colour of the first and on the type of the second. A level that is missing or 0 in the
    // current state fits each path, and the owner is no level, so naming it alone is the same as
    // knowing nothing.
    Row const rows[] = {
        {"exact path", {{f.color, 1}, {f.type, 2}}, true},
        {"other colour with type 2", {{f.color, 2}, {f.type, 2}}, false},
        {"any colour path", {{f.color, 5}, {f.type, 3}}, true},
        {"type not in any path", {{f.color, 1}, {f.type, 4}}, false},
        {"colour unknown", {{f.type, 2}}, true},
        {"colour held with ref 0", {{f.color, 0}, {f.type, 2}}, true},
        {"nothing known", {}, true},
        {"only an unrelated setting", {{f.owner, 7}}, true},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(map.Matches(row.current), row.matches) << row.what;
    }

    // A combination naming no level adds the all-zero path, which matches
    // every state.
    ValueRefMap any(f.owner);
    any.Add({{f.owner, 9}});
    EXPECT_TRUE(any.Matches({{f.color, 4}, {f.type, 8}}));
    EXPECT_EQ(Paths(any), (std::vector<Combination>{{{f.color, 0}, {f.type, 0}}}));
}

TEST(ValueRefMap, IteratesPathsInKeyOrderWhateverTheOrderOfAdding)
{
    Fixture f;
    ValueRefMap map(f.owner);
    map.Add({{f.color, 2}, {f.type, 1}});
    map.Add({{f.color, 1}, {f.type, 3}});
    map.Add({{f.color, 1}, {f.type, 1}});
    map.Add({{f.color, 1}, {f.type, 3}});  // twice: one path
    std::vector<Combination> const expected{
        {{f.color, 1}, {f.type, 1}}, {{f.color, 1}, {f.type, 3}}, {{f.color, 2}, {f.type, 1}}};
    EXPECT_EQ(Paths(map), expected);
    ValueRefMap const& constMap = map;
    EXPECT_EQ(Paths(constMap), expected);

    // A map without paths iterates once, with an empty combination.
    ValueRefMap empty(f.owner);
    EXPECT_EQ(Paths(empty), (std::vector<Combination>{{}}));

    ValueRefMap::iterator detached;
    EXPECT_THROW(++detached, trv::AQVNotReadyException);
    EXPECT_THROW(*map.end(), trv::AQVNotReadyException);
}

TEST(ValueRefMap, ArrayFormOfOneLevel)
{
    FakeJobSettings jobSettings;
    FakeSetting* owner = jobSettings.Add("QVQuality");
    FakeSetting* type = jobSettings.Add("QVPaperType");
    owner->AddDependency(type);
    ValueRefMap map(owner);
    map.Add({{type, 3}});
    map.Add({{type, 1}});
    AArray encoded(5);
    encoded.Append(kCFBooleanTrue);  // emptied first
    // The keys come out sorted although 3 was added before 1. Each key has its child at the same
    // index in the second array, and on the last level that child is empty.
    map.Encode(encoded);

    // [[1, 3], [[], []]]
    AArray const expected =
        Array({Array({Number(1).get(), Number(3).get()}).Get(), Array({AArray().Get(), AArray().Get()}).Get()});
    EXPECT_TRUE(CFEqual(encoded.Get(), expected.Get()));

    ValueRefMap decoded(owner);
    decoded.Decode(expected);
    EXPECT_TRUE(decoded == map);

    // No paths: two empty arrays, read back as no paths.
    ValueRefMap empty(owner);
    AArray none;
    empty.Encode(none);
    EXPECT_EQ(none.GetCount(), 2u);
    ValueRefMap reread(owner);
    reread.Decode(none);
    EXPECT_FALSE(reread.Matches({}));
    EXPECT_TRUE(reread == empty);
}

TEST(ValueRefMap, TreeAndListFormsDecodeToTheSameMap)
{
    Fixture f;
    ValueRefMap map(f.owner);
    map.Add({{f.type, 2}});
    map.Add({{f.color, 1}, {f.type, 5}});
    AArray tree;
    map.Encode(tree);

    ValueRefMap fromTree(f.owner);
    fromTree.Decode(tree);

    // The list form names its settings: one array per combination, holding a [name, ref] array for
    // each setting that has a ref.
    auto pair = [](char const* name, unsigned int ref) {
        return Array({AQVString(name).GetCFString(), Number(ref).get()});
    };
    // The first combination leaves out QVColor, which is read as 0, just as Add does for the map
    // above. The same Decode reads both forms, so it has to tell them apart by their content.
    AArray const list = Array({Array({pair("QVPaperType", 2).Get()}).Get(),
                               Array({pair("QVColor", 1).Get(), pair("QVPaperType", 5).Get()}).Get()});
    ValueRefMap fromList(f.owner);
    fromList.Decode(list);

    EXPECT_TRUE(fromTree == map);
    EXPECT_TRUE(fromList == map);
    EXPECT_EQ(Paths(fromList), (std::vector<Combination>{{{f.color, 0}, {f.type, 2}}, {{f.color, 1}, {f.type, 5}}}));
    EXPECT_TRUE(fromList.IsConsistent(&f.jobSettings));
}

TEST(ValueRefMap, MalformedArraysAreRefusedAndChangeNothing)
{
    Fixture f;
    ValueRefMap map(f.owner);
    map.Add({{f.color, 1}, {f.type, 1}});
    ValueRefMap const before(map);

    auto pair = [](char const* name, void const* ref) { return Array({AQVString(name).GetCFString(), ref}); };
    struct Row {
        char const* what;
        AArray array;
        bool notFound;  // else a bad parameter
    };
    // The first row has the right shape and fails when the name is looked up, hence the other
    // exception. In the last row the empty child of key 3 would properly end a path of one level,
    // but this map has a second level to fill.
    Row const rows[] = {
        {"unknown setting", Array({Array({pair("QVNoSuch", Number(1).get()).Get()}).Get()}), true},
        {"ref that is text", Array({Array({pair("QVColor", AQVString("1").GetCFString()).Get()}).Get()}), false},
        {"combination that is text", Array({AQVString("QVColor").GetCFString()}), false},
        {"keys and children of different length",
         Array({Array({Number(1).get(), Number(2).get()}).Get(), Array({AArray().Get()}).Get()}), false},
        {"child that is a number", Array({Array({Number(1).get()}).Get(), Array({Number(7).get()}).Get()}), false},
        // A path that stops above the last level would never match.
        {"path cut short", Array({Array({Number(3).get()}).Get(), Array({AArray().Get()}).Get()}), false},
    };
    for (Row const& row : rows) {
        // Each row starts from a fresh copy that holds a path, so a decode that stopped halfway
        // would show in the comparison below.
        ValueRefMap target(map);
        if (row.notFound) {
            EXPECT_THROW(target.Decode(row.array), trv::AQVNotFoundException) << row.what;
        } else {
            EXPECT_THROW(target.Decode(row.array), trv::AQVBadParameterException) << row.what;
        }
        EXPECT_TRUE(target == before) << row.what;
    }
}

TEST(ValueRefMap, CopiesAndRebinding)
{
    Fixture f;
    ValueRefMap map(f.owner);
    map.Add({{f.color, 1}, {f.type, 2}});

    ValueRefMap copy(map);
    EXPECT_EQ(copy.GetOwner(), f.owner);
    EXPECT_TRUE(copy == map);
    EXPECT_EQ(Paths(copy), Paths(map));

    // Another job settings with settings of the same names.
    Fixture g;
    // The paths come from the map and the levels from the new owner, matched by code name.
    ValueRefMap rebound(g.owner, map);
    EXPECT_EQ(rebound.GetLevels(), (std::vector<ISetting*>{g.color, g.type}));
    EXPECT_TRUE(rebound == map);  // equality is by code name
    EXPECT_TRUE(rebound.IsConsistent(&g.jobSettings));
    EXPECT_FALSE(rebound.IsConsistent(&f.jobSettings));
    EXPECT_TRUE(rebound.Matches({{g.color, 1}, {g.type, 2}}));

    // No owner is given here: it is found in the job settings by the code name of the old one. The
    // empty job settings below have no such setting, so the same call raises there.
    ValueRefMap moved(map, &g.jobSettings);
    EXPECT_EQ(moved.GetOwner(), g.owner);
    EXPECT_TRUE(moved.IsConsistent(&g.jobSettings));

    FakeJobSettings strangers;
    EXPECT_THROW(ValueRefMap(map, &strangers), trv::AQVNotFoundException);

    ValueRefMap other(g.owner);
    other.Rebind(map);
    EXPECT_TRUE(other == map);
    EXPECT_EQ(other.GetOwner(), g.owner);

    ValueRefMap unowned;
    // Assigning from a map without an owner takes over that state in full: owner, levels and paths
    // are gone afterwards.
    copy = unowned;
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_TRUE(copy.GetLevels().empty());
    EXPECT_FALSE(copy.Matches({}));

    ValueRefMap different(f.owner);
    // This path is (1, 0), colour 1 with any type. It would match a state with colour 1 and type
    // 2, but it is not equal to the path (1, 2).
    different.Add({{f.color, 1}});
    EXPECT_TRUE(different != map);
    different.Swap(copy);
    EXPECT_EQ(copy.GetOwner(), f.owner);
    EXPECT_EQ(different.GetOwner(), nullptr);
}
