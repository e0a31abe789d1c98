/*
 * Checks how setting values are made, compared and counted. Values come out of SettingValueFactory
 * by class name, by typed creators or from a stored dictionary, and Adopt wraps each one in an
 * Owned that takes over the reference the factory handed out. The comparators, the functors and
 * the pick holder then work on plain pointers borrowed from those owners, so the owners have to
 * stay alive longer than whatever looks at them. Ownership is proved by reading the reference
 * count before and after each step.
 */
#include "values/ASettingValuePickAuto.h"
#include <jobsettings/EnabledState.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/AArray.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <trvutils/ADictionary.h>

#include "ValueChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;
using namespace test_support;
using trv::ADictionary;
using trv::AQVString;
using trv::ISettingValue;
using trv::SettingValueFactory;

namespace {

// The reference count of a value, left as it was.
long CountOf(ISettingValue* value)
{
    // Release answers the count that is left, so a retain followed by a release reads the count
    // without changing it: a value with one holder goes 1, 2, 1 and the answer is 1. The pointer
    // must not be null.
    value->Retain();
    return value->Release();
}

}  // namespace

TEST(SettingValueFactory, RegistryHoldsTheTenClassesFirstRegistrationWins)
{
    // The list starts with a stale entry, so the exact comparison below also shows that the call
    // replaces the contents instead of appending to them.
    std::vector<std::string> names{"left over"};
    SettingValueFactory::GetRegisteredClassNames(names);
    // Vectors are compared element by element, so the names must also come in ascending order.
    // Registering one more value class makes this list fail until the name is added at its sorted
    // place.
    EXPECT_EQ(
        names,
        (std::vector<std::string>{"ABooleanValue", "AColorSyncProfile", "AIntegerValue", "AOrdinalValue", "APaperSize",
                                  "APaperSource", "APaperType", "AResolutionValue", "ASettingValue", "AStringValue"}));
    EXPECT_TRUE(SettingValueFactory::IsClassRegistered("APaperSize"));
    // Lookup is case-sensitive.
    EXPECT_FALSE(SettingValueFactory::IsClassRegistered("apapersize"));

    // A second registration of a name is refused and changes nothing.
    EXPECT_FALSE(SettingValueFactory::RegisterClass("ABooleanValue",
                                                    [] { return SettingValueFactory::CreateString(AQVString("x")); }));
    // Had the refused creator taken the place of the first one, a string value would come out here
    // and the class name would differ.
    Owned const value = Adopt(SettingValueFactory::Create(AQVString("ABooleanValue")));
    EXPECT_EQ(Text(value->GetClassName()), "ABooleanValue");
}

// A name that is not registered, whether unknown, empty or in the wrong case, falls back to the
// plain ASettingValue. Callers therefore get an object and not null, and have to look at the class
// name to notice the fallback.
TEST(SettingValueFactory, CreatesByClassName)
{
    struct {
        char const* requested;
        char const* made;
    } const rows[] = {{"APaperType", "APaperType"},
                      {"AResolutionValue", "AResolutionValue"},
                      {"ANoSuchValue", "ASettingValue"},
                      {"", "ASettingValue"},
                      {"abooleanvalue", "ASettingValue"}};
    for (auto const& row : rows) {
        Owned const value = Adopt(SettingValueFactory::Create(AQVString(row.requested)));
        ASSERT_TRUE(value) << row.requested;
        EXPECT_EQ(Text(value->GetClassName()), row.made) << row.requested;
        EXPECT_TRUE(value->GetCodeName().IsEmpty());
        // A new value carries exactly one reference, which now belongs to the Owned. If Adopt
        // retained as well, the count would be 2 and the value would leak.
        EXPECT_EQ(CountOf(value.Get()), 1);
    }
    EXPECT_EQ(Text(SettingValueFactory::GetEnabledStateClassName()), "AIntegerValue");
    EXPECT_EQ(Text(SettingValueFactory::GetPaperSourceClassName()), "APaperSource");
}

// Unlike creation by name, reading a stored form has no fallback: a null, a form of the wrong type
// or one without a usable code name gives null.
TEST(SettingValueFactory, StoredFormsThatDoNotMakeAValue)
{
    EXPECT_EQ(SettingValueFactory::CreateFromCFRepresentation(AQVString("AIntegerValue"), nullptr), nullptr);
    // An array is a valid Core Foundation object but not a dictionary, and holding the text of the
    // key does not make it one.
    trv::AArray array;
    array.Append(AQVString("code-name").GetCFString());
    EXPECT_EQ(SettingValueFactory::CreateFromCFRepresentation(AQVString("AIntegerValue"), array.Get()), nullptr);
    // The number alone is not enough; the code name is required even for an integer.
    ADictionary nameless;
    nameless.SetData(AQVString("value"), 3);
    EXPECT_EQ(SettingValueFactory::CreateFromCFRepresentation(AQVString("AIntegerValue"), nameless.Get()), nullptr);
    // Here the key is present, but it holds an array where a string is needed, so the type of the
    // entry counts too.
    ADictionary misnamed;
    misnamed.SetData(AQVString("code-name"), trv::AArray());
    EXPECT_EQ(SettingValueFactory::CreateFromCFRepresentation(AQVString("AIntegerValue"), misnamed.Get()), nullptr);
    EXPECT_EQ(SettingValueFactory::CreateFromDecoder(AQVString("AIntegerValue"), nullptr), nullptr);

    // The counterpart that succeeds: same class name, a string as code name and the same number 3.
    // It shows that the nulls above come from the form and not from the class.
    ADictionary named;
    named.SetData(AQVString("code-name"), AQVString("i3"));
    named.SetData(AQVString("value"), 3);
    Owned const value = Adopt(SettingValueFactory::CreateFromCFRepresentation(AQVString("AIntegerValue"), named.Get()));
    ASSERT_TRUE(value);
    EXPECT_EQ(IntAttr(value.Get(), "IntValue"), 3);
}

TEST(EnabledState, TextsAndBits)
{
    // A state joins two parts: the high half says mutable (0x10000), locked (0x20000) or not
    // applicable (0x40000), the low half enabled (1), disabled (2) or hidden (4). So 0x20004 is
    // 0x20000 | 4, "locked-hidden".
    struct Row {
        std::uint32_t state;
        char const* text;
    };
    // The last three rows have no text of their own and fall back to "mutable-enabled": not
    // applicable yet enabled, no bits at all, and 0x30001 with both the mutable and the locked bit
    // set.
    Row const rows[] = {
        {0x10001, "mutable-enabled"},        {0x10002, "mutable-disabled"},
        {0x10004, "mutable-hidden"},         {0x20001, "locked-enabled"},
        {0x20002, "locked-disabled"},        {0x20004, "locked-hidden"},
        {0x40002, "notapplicable-disabled"}, {0x40004, "notapplicable-hidden"},
        {0x40001, "mutable-enabled"},        {0, "mutable-enabled"},
        {0x30001, "mutable-enabled"},
    };
    EXPECT_EQ(trv::kLockedHidden, trv::kLocked | trv::kHidden);
    EXPECT_EQ(trv::kNotApplicableDisabled, 0x40002u);
    for (Row const& row : rows) {
        auto const state = static_cast<trv::EnabledState>(row.state);
        EXPECT_STREQ(trv::GetEnabledStateText(state), row.text) << std::hex << row.state;
        Owned const value = Adopt(SettingValueFactory::CreateEnabledStateValue(state));
        ASSERT_TRUE(value);
        EXPECT_EQ(Text(value->GetClassName()), "AIntegerValue");
        EXPECT_EQ(Text(value->GetCodeName()), row.text);
        EXPECT_EQ(Text(value->GetUserName()), "");
        // The number is kept as given even where the text fell back: 0x40001 is named
        // "mutable-enabled" but still reads back as 0x40001. The code name alone therefore does
        // not tell the state.
        EXPECT_EQ(IntAttr(value.Get(), "IntValue"), static_cast<long long>(row.state));
    }
}

TEST(SettingValueComparators, MatchTheirReference)
{
    // The attribute dictionaries spell their keys "CodeName" and "UserName", unlike the
    // "code-name" of the stored form read in the earlier test.
    ADictionary paperType;
    paperType.SetData(AQVString("CodeName"), AQVString("glossy"));
    paperType.SetData(AQVString("DeviceID"), AQVString("g1"));
    ADictionary paperSize;
    paperSize.SetData(AQVString("CodeName"), AQVString("letter"));
    paperSize.SetData(AQVString("PPD-name"), AQVString("Letter"));
    paperSize.SetData(AQVString("UserName"), AQVString("US Letter"));
    ADictionary profile;
    profile.SetData(AQVString("CodeName"), AQVString("photo"));
    profile.SetData(AQVString("ID"), 17);

    // The position in this list is what the match sets below refer to. Add new values at the end,
    // or all the sets after the insertion point have to be renumbered.
    std::vector<Owned> const values = {
        Adopt(SettingValueFactory::CreateBoolean(true)),                            // 0
        Adopt(SettingValueFactory::CreateInteger(7)),                               // 1
        Adopt(SettingValueFactory::CreateString(AQVString("Glossy"))),              // 2
        Adopt(SettingValueFactory::CreatePaperTypeWithAttributes(paperType)),       // 3
        Adopt(SettingValueFactory::CreatePaperSizeWithAttributes(paperSize)),       // 4
        Adopt(SettingValueFactory::CreateColorSyncProfileWithAttributes(profile)),  // 5
        Adopt(Named("ASettingValue", "plain")),                                     // 6
    };
    // The comparator is a plain pointer that the row does not free; the loop below takes it over.
    struct Row {
        char const* what;
        trv::ISettingValueComparator* comparator;
        std::set<std::size_t> matches;
    };
    using F = trv::SettingValueComparatorFactory;
    // Each comparator looks at one attribute of a value and ignores the values that lack it or
    // hold another type: the float comparator for 7.0 does not match the integer 7. "On" finds
    // value 0 because that is the user name of a true boolean.
    Row const rows[] = {
        {"int 7", F::CreateIntCmp(7), {1}},
        {"int 8", F::CreateIntCmp(8), {}},
        {"bool true", F::CreateBoolCmp(true), {0}},
        {"bool false", F::CreateBoolCmp(false), {}},
        {"float", F::CreateFloatCmp(7.0), {}},
        {"string", F::CreateStringCmp(AQVString("Glossy")), {2}},
        {"string, other case", F::CreateStringCmp(AQVString("glossy")), {}},
        {"user name", F::CreateUserNameCmp(AQVString("US Letter")), {4}},
        {"user name On", F::CreateUserNameCmp(AQVString("On")), {0}},
        {"code name", F::CreateCodeNameCmp(AQVString("glossy")), {3}},
        {"profile ID", F::CreateProfileIDCmp(17), {5}},
        {"paper type ID", F::CreatePaperTypeIDCmp(AQVString("g1")), {3}},
        // An empty device ID matches every value without one (an integer's
        // device ID is empty as well).
        {"empty paper type ID", F::CreatePaperTypeIDCmp(AQVString()), {0, 1, 2, 4, 5, 6}},
        {"PPD name", F::CreatePPDNamePaperSizeCmp(AQVString("Letter")), {4}},
        {"empty PPD name", F::CreatePPDNamePaperSizeCmp(AQVString()), {0, 1, 2, 3, 5, 6}},
    };
    for (Row const& row : rows) {
        // Takes ownership, so the comparator is deleted at the end of its round. The table can be
        // walked only once for that reason.
        std::unique_ptr<trv::ISettingValueComparator> const comparator(row.comparator);
        std::set<std::size_t> matched;
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_TRUE(values[i]) << i;
            if ((*comparator)(values[i].Get())) {
                matched.insert(i);
            }
        }
        EXPECT_EQ(matched, row.matches) << row.what;
        // Null is no match even for the comparators with an empty text, which do match real values
        // that lack the attribute.
        EXPECT_FALSE((*comparator)(nullptr)) << row.what;
    }
}

// Both functors accept null on either side, so containers and algorithms may hold null values
// without a check of their own.
TEST(SettingValueFunctors, NullsAreEqualToThemselvesAndOrderFirst)
{
    Owned const one = Adopt(SettingValueFactory::CreateInteger(1));
    Owned const two = Adopt(SettingValueFactory::CreateInteger(2));
    Owned const otherOne = Adopt(SettingValueFactory::CreateInteger(1));
    trv::ASettingValueEqual const equal;
    trv::ASettingValueLessThan const less;
    EXPECT_TRUE(equal(nullptr, nullptr));
    EXPECT_TRUE(equal(one.Get(), one.Get()));
    // Two separate objects that both hold 1 are equal, so the comparison goes by content and not
    // by address.
    EXPECT_TRUE(equal(one.Get(), otherOne.Get()));
    EXPECT_FALSE(equal(one.Get(), nullptr));
    EXPECT_FALSE(equal(nullptr, one.Get()));
    // std::sort needs a strict ordering: nothing may be less than itself, and two values may not
    // each be less than the other. That is why null against null is false and null against a value
    // is true in one direction only.
    EXPECT_FALSE(less(nullptr, nullptr));
    EXPECT_TRUE(less(nullptr, one.Get()));
    EXPECT_FALSE(less(one.Get(), nullptr));
    EXPECT_TRUE(less(one.Get(), two.Get()));

    // Two nulls in the list make the sort compare equivalent elements too; both must end up in
    // front of 1 and 2.
    std::vector<ISettingValue*> list{two.Get(), nullptr, one.Get(), nullptr};
    std::sort(list.begin(), list.end(), less);
    EXPECT_EQ(list, (std::vector<ISettingValue*>{nullptr, nullptr, one.Get(), two.Get()}));

    // An empty Owned follows the same rules as a null pointer: equal to another empty one and
    // ordered before any value.
    Owned const none;
    EXPECT_TRUE(none == Owned());
    EXPECT_FALSE(none == one);
    EXPECT_TRUE(one == otherOne);
    EXPECT_TRUE(one != two);
    EXPECT_TRUE(none < one);
    EXPECT_FALSE(one < none);
    EXPECT_TRUE(one < two);

    // The functors change the count by one each, 1 to 2 and back to 1, and do nothing for null.
    trv::ASettingValueRetain()(one.Get());
    EXPECT_EQ(CountOf(one.Get()), 2);
    trv::ASettingValueRelease()(one.Get());
    EXPECT_EQ(CountOf(one.Get()), 1);
    trv::ASettingValueRetain()(nullptr);
    trv::ASettingValueRelease()(nullptr);
}

TEST(SettingValuePickAuto, OwnsOnlyWhatItRetained)
{
    Owned const a = Adopt(SettingValueFactory::CreateInteger(1));
    Owned const b = Adopt(SettingValueFactory::CreateInteger(2));
    Owned const c = Adopt(SettingValueFactory::CreateInteger(3));
    // These picks only borrow their pointers. In the first one, a stands both in the list and as
    // the pick, with a null between the two values, so one holder can take two references to the
    // same object.
    trv::ValuePick<ISettingValue*> ab{{a.Get(), nullptr, b.Get()}, a.Get()};
    trv::ValuePick<ISettingValue*> c1{{c.Get()}, nullptr};

    {
        // The flag true makes the holder retain: a goes from 1 to 3 for element and pick, b from 1
        // to 2, and the null is skipped.
        trv::ASettingValuePickAuto owning(ab, true);
        EXPECT_EQ(CountOf(a.Get()), 3);  // element and pick
        EXPECT_EQ(CountOf(b.Get()), 2);
        // Resetting lets go of the old values instead of leaking them.
        owning.Reset(c1, true);
        EXPECT_EQ(CountOf(a.Get()), 1);
        EXPECT_EQ(CountOf(b.Get()), 1);
        // One reference for the element; the pick of this second set is null and adds nothing.
        EXPECT_EQ(CountOf(c.Get()), 2);
        // Resetting to a borrowed pick: the holder does not own it.
        owning.Reset(ab, false);
        // The reference to c is given back, while a and b stay at 1 because the new set is only
        // borrowed. The destructor must remember this and release nothing.
        EXPECT_EQ(CountOf(c.Get()), 1);
        EXPECT_FALSE(owning.OwnsValues());
    }
    // Neither holder destroyed above took what it did not retain.
    EXPECT_EQ(CountOf(a.Get()), 1);
    EXPECT_EQ(CountOf(b.Get()), 1);

    {
        trv::ASettingValuePickAuto borrowed(ab, false);
        trv::ASettingValuePickAuto copy(borrowed);  // copies retain
        // The borrowing holder adds nothing, so both extra references come from the copy, which
        // owns its values although its source did not.
        EXPECT_EQ(CountOf(a.Get()), 3);
        trv::ASettingValuePickAuto assigned(c1, true);
        // Assigning releases the old set and retains the new one: c drops from 2 to 1, and b
        // stands at 3 for its owner, the copy and this holder.
        assigned = copy;
        EXPECT_EQ(CountOf(c.Get()), 1);
        EXPECT_EQ(CountOf(b.Get()), 3);
        trv::ASettingValuePickAuto& same = assigned;
        // If the old values were released before the new ones are retained, a holder with the last
        // references would destroy the very values it is about to keep.
        assigned = same;  // self-assignment keeps everything alive
        EXPECT_EQ(CountOf(b.Get()), 3);
        // The null element is kept as an entry, so the list still has three places.
        EXPECT_EQ(assigned.Get().values.size(), 3u);
    }
    EXPECT_EQ(CountOf(a.Get()), 1);
    EXPECT_EQ(CountOf(b.Get()), 1);

    // Release hands the references over and leaves the holder empty.
    trv::ValuePick<ISettingValue*> handed;
    {
        trv::ASettingValuePickAuto holder(c1, true);
        // The references leave with the returned pick, so the destructor of the emptied holder
        // must not release them again.
        handed = holder.Release();
        EXPECT_TRUE(holder.Get().values.empty());
        EXPECT_EQ(holder.Get().pick, nullptr);
    }
    ASSERT_EQ(handed.values.size(), 1u);
    // One count belongs to the owner and one to the pick that was handed over, which outlived its
    // holder.
    EXPECT_EQ(CountOf(c.Get()), 2);
    // Whoever calls Release on a holder has to give back each reference by hand; without this line
    // c would leak.
    handed.values[0]->Release();
}
