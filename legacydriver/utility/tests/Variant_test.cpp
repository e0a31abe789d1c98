// Setting values: sharing and counts, casts, the comparison and text rules of
// the fourteen value types, and the conversions.
#include <legacyutility/AEnumeratedValueType.h>
#include <legacyutility/ATamselValueTypeUnique.h>
#include <legacyutility/QVGlobalAlloc.h>
#include <legacyutility/SettingEnums.h>
#include <legacyutility/Variant.h>

#include <printerdb/AAttribLoadPolicy.h>
#include <printerdb/AAttribute.h>
#include <printerdb/AAttributeMgr.h>
#include <printerdb/IAttributeMgr.h>

#include <jobsettings/SettingValueFactory.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace classic;
using testing::HasSubstr;

namespace {

// Gives a std::string, so that the expectations compare characters and print them on failure.
std::string Text(AQVString const& text)
{
    return text.GetUTF8String();
}

// Counts the blocks of QVGlobalAlloc that are still out; can refuse them.
class CountingAllocator : public QVGlobalAllocObserver {
public:
    // Puts itself in as the observer and remembers the one before, which the destructor restores.
    // Values under test must die before this object does, or their frees go uncounted; hence the
    // inner scope in the first test below.
    CountingAllocator() { previous_ = SetQVGlobalAllocObserver(this); }
    ~CountingAllocator() { SetQVGlobalAllocObserver(previous_); }
    // While refuse is set, the answer is false and making a value is expected to raise
    // std::bad_alloc.
    bool WillAllocate(std::size_t) override { return !refuse; }
    void DidAllocate(void* block, std::size_t) override { live.insert(block); }
    // Erasing a pointer that is not in the set does nothing, so a block handed out before this
    // observer was set cannot upset the count.
    void WillFree(void* block) override { live.erase(block); }

    std::set<void*> live;
    bool refuse = false;

private:
    QVGlobalAllocObserver* previous_;
};

// Throws from its copy constructor once asked to.
struct Fragile {
    // Shared by all Fragile objects, so a test that sets it must clear it again.
    static inline bool failCopy = false;
    Fragile() = default;
    // Declaring this constructor suppresses the implicit move constructor, so even a temporary is
    // copied through here and can throw. It also suppresses the implicit default constructor,
    // which is why that one is declared above.
    Fragile(Fragile const&)
    {
        if (failCopy)
            throw std::runtime_error("copy failed");
    }
};

}  // namespace

namespace classic {
// Lets a setting value hold a Fragile. The specialisation must come before the first use that
// would instantiate the template. The test only makes such a value, so the members give fixed,
// empty answers.
template <>
struct SettingValueTraits<Fragile> {
    static bool Equal(Fragile const&, Fragile const&) { return true; }
    static bool Less(Fragile const&, Fragile const&) { return false; }
    static bool LessCustom(Fragile const&, Fragile const&) { return false; }
    static bool FromCF(Fragile&, CFTypeRef) { return false; }
    static TRVCFOwner<CFTypeRef> ToCF(Fragile const&) { return TRVCFOwner<CFTypeRef>(); }
    static AQVString ToUser(Fragile const&) { return AQVString(); }
    static AQVString ToCode(Fragile const&) { return AQVString(); }
    static bool FromAttribute(Fragile&, AAttribute&, std::uint32_t) { return false; }
};
}  // namespace classic

namespace {

TEST(SettingValue, MakeCopyAssignAndDestroyKeepTheCounts)
{
    CountingAllocator blocks;
    {
        ASettingValue first(short{7});
        ASSERT_EQ(blocks.live.size(), 1u);
        // A plain pointer that adds no reference, so the counts below are those of the copies
        // alone. It stays valid as long as one copy holds the object, which copy2 does to the end
        // of the scope.
        ASettingValue::ImplBase* const object = first.get();
        EXPECT_EQ(object->GetRetainCount(), 1);
        ASettingValue copy1(first);
        ASettingValue copy2 = copy1;
        // Three holders: first, copy1 and copy2.
        EXPECT_EQ(object->GetRetainCount(), 3);
        ASettingValue& alias = copy2;
        copy2 = alias;  // to itself: the object stays, the count too
        EXPECT_EQ(object->GetRetainCount(), 3);
        ASettingValue other(true);
        // The object of 7 falls from 3 to 2 (first and copy2), and that of true rises from 1 to 2
        // (other and copy1).
        copy1 = other;  // moves one reference to the other object
        EXPECT_EQ(object->GetRetainCount(), 2);
        EXPECT_EQ(other.get()->GetRetainCount(), 2);
        // Assigning an empty value gives up a reference. After this line and the next, 7 is held
        // by copy2 alone and true by other alone.
        first = ASettingValue();
        copy1 = ASettingValue();
        EXPECT_EQ(object->GetRetainCount(), 1);
        EXPECT_EQ(variant_cast<short>(copy2), 7);  // the last copy still gives the value
        // One block for 7 and one for true; the two emptied values take none.
        EXPECT_EQ(blocks.live.size(), 2u);
    }
    EXPECT_TRUE(blocks.live.empty());  // each object went with its last copy
}

TEST(SettingValue, AFailedMakeLeavesNothing)
{
    CountingAllocator blocks;
    Fragile::failCopy = true;
    // Braces are needed: with parentheses the statement would declare a function named Fragile
    // instead of making a value. The copy into the new value throws, and whatever block was taken
    // for it must have been given back by the check below.
    EXPECT_THROW(ASettingValue{Fragile()}, std::runtime_error);
    // Cleared at once, since the flag is static and would outlast this test.
    Fragile::failCopy = false;
    EXPECT_TRUE(blocks.live.empty());

    // The second way to fail: here the memory itself is refused, before there is an object to copy
    // into.
    blocks.refuse = true;
    EXPECT_THROW(ASettingValue(short{1}), std::bad_alloc);
    blocks.refuse = false;
    EXPECT_TRUE(blocks.live.empty());
}

TEST(SettingValue, FromCFTypeShowsThroughEveryCopy)
{
    // All three values share one object. fromCFType writes into that object in place, without
    // parting the copies first, so a change made through one is read through the others.
    ASettingValue value(short{1});
    ASettingValue copy(value);
    ASettingValue copy2 = copy;
    // The number type passed to CFNumberCreate must match the C type behind the pointer, here int;
    // the value then narrows to the short it is read into.
    int const five = 5;
    TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &five));
    EXPECT_TRUE(copy.get()->fromCFType(number.get()));
    EXPECT_EQ(variant_cast<short>(value), 5);
    EXPECT_EQ(variant_cast<short>(copy2), 5);
    // A caller that writes through the cast is seen too.
    variant_cast<short>(copy2) = 9;
    EXPECT_EQ(variant_cast<short>(value), 9);
}

TEST(SettingValue, CastErrors)
{
    // Turns the outcome of a cast into text. Handlers are tried in order, so a wrong type is
    // caught first and gives "bad cast", while an empty value reaches the second handler and gives
    // the exception's own message. An exception of another kind escapes and fails the test.
    auto const message = [](std::function<void()> const& cast) -> std::string {
        try {
            cast();
        } catch (ABadCastException const&) {
            return "bad cast";
        } catch (AQVException const& e) {
            return e.what();
        }
        return "no error";
    };
    ASettingValue const empty;
    EXPECT_THAT(message([&] { variant_cast<short>(empty); }),
                HasSubstr("Attempting to apply variant_cast to an empty variant"));
    EXPECT_THAT(message([&] { variant_cast<AQVString>(empty); }),
                HasSubstr("Attempting to apply variant_cast to an empty variant"));
    // The type must match exactly: 1 would fit a short, but the value holds a QVULong, so the cast
    // raises. The same goes for a bool read as a number and for one enumeration read as another.
    EXPECT_EQ(message([&] { variant_cast<short>(ASettingValue(QVULong{1})); }), "bad cast");
    EXPECT_EQ(message([&] { variant_cast<QVULong>(ASettingValue(true)); }), "bad cast");
    EXPECT_EQ(message([&] { variant_cast<DuplexMode>(ASettingValue(kBindingTopEdge)); }), "bad cast");
    EXPECT_EQ(message([&] { variant_cast<bool>(ASettingValue(true)); }), "no error");
}

using Quality = AEnumeratedValueType<PrintQualityMode>;
using Color = AEnumeratedValueType<ColorOptions>;
using Pens = AEnumeratedValueType<InstalledPensType>;

// Makes a paper size through the factory, with one text as both code name and user name. The
// ordinal goes in as "XMLOrder", so a row can set name order against listed order.
APaperSizeUnique Size(char const* name, long long ordinal)
{
    trvutils::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(name));
    attributes.SetData(AQVString("UserName"), AQVString(name));
    attributes.SetData(AQVString("XMLOrder"), ordinal);
    ASharedObjectPtr<ISettingValue> value(trvutils::SettingValueFactory::CreatePaperSizeWithAttributes(attributes),
                                          false);
    return APaperSizeUnique(value.Get());
}

// Like Size above, but without a user name.
APaperTypeUnique Type(char const* name, long long ordinal)
{
    trvutils::ADictionary attributes;
    attributes.SetData(AQVString("CodeName"), AQVString(name));
    attributes.SetData(AQVString("XMLOrder"), ordinal);
    ASharedObjectPtr<ISettingValue> value(trvutils::SettingValueFactory::CreatePaperTypeWithAttributes(attributes),
                                          false);
    return APaperTypeUnique(value.Get());
}

TEST(SettingValue, ComparisonsOfTheFourteenTypes)
{
    // The three answers are checked separately because they need not agree. Letter (order 0) is
    // less than A4 (order 1) by isLessThan, while isLessThanCustom puts A4 first, as the names do.
    // For enumerated values, 1 and 2 with the same user name are equal and yet 1 is less than 2,
    // so equality cannot be worked out from the ordering.
    struct Row {
        char const* what;
        ASettingValue a, b;
        bool equal, less, custom;
    };
    Row const rows[] = {
        {"text Z before a", ASettingValue(AQVString("Zebra")), ASettingValue(AQVString("apple")), false, true, true},
        {"equal texts", ASettingValue(AQVString("x")), ASettingValue(AQVString("x")), true, false, false},
        {"Letter after A4 by name, before by description", ASettingValue(Size("Letter", 0)),
         ASettingValue(Size("A4", 1)), false, true, false},
        {"A4 and Letter the other way", ASettingValue(Size("A4", 1)), ASettingValue(Size("Letter", 0)), false, false,
         true},
        {"paper source by name", ASettingValue(APaperSourceUnique(AQVString("Tray2"), AQVString("T2"))),
         ASettingValue(APaperSourceUnique(AQVString("Tray1"), AQVString("T1"))), false, false, false},
        {"paper types", ASettingValue(Type("plain", 1)), ASettingValue(Type("glossy", 0)), false, false, false},
        {"profiles", ASettingValue(AColorSyncProfileUnique()), ASettingValue(AColorSyncProfileUnique()), true, false,
         false},
        {"same enumerator, other names", ASettingValue(Quality(AQVString("a"), AQVString("A"), 1)),
         ASettingValue(Quality(AQVString("b"), AQVString("B"), 1)), true, false, false},
        {"other enumerators, same name", ASettingValue(Color(AQVString("x"), AQVString("X"), 1)),
         ASettingValue(Color(AQVString("y"), AQVString("X"), 2)), true, true, false},
        {"other enumerators, both names empty", ASettingValue(Pens(AQVString("p"), AQVString(), 1)),
         ASettingValue(Pens(AQVString("q"), AQVString(), 2)), true, true, false},
        {"1 before 2, other names", ASettingValue(Quality(AQVString("a"), AQVString("A"), 1)),
         ASettingValue(Quality(AQVString("b"), AQVString("B"), 2)), false, true, true},
        {"2 after 1", ASettingValue(Quality(AQVString("b"), AQVString("B"), 2)),
         ASettingValue(Quality(AQVString("a"), AQVString("A"), 1)), false, false, false},
        {"duplex modes by number", ASettingValue(kDuplexNoTumble), ASettingValue(kDuplexTumble), false, true, true},
        {"orientations", ASettingValue(kTRVLandscape), ASettingValue(kTRVLandscape), true, false, false},
        {"binding types", ASettingValue(kBindingLeftEdge), ASettingValue(kBindingTopEdge), false, true, true},
        {"false before true", ASettingValue(false), ASettingValue(true), false, true, true},
        {"short -1 before 1", ASettingValue(short{-1}), ASettingValue(short{1}), false, true, true},
        {"largest unsigned long after 1", ASettingValue(std::numeric_limits<QVULong>::max()), ASettingValue(QVULong{1}),
         false, false, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        // Called on the held objects themselves, with both sides of the same type in each row.
        EXPECT_EQ(row.a.get()->isEqual(*row.b.get()), row.equal);
        EXPECT_EQ(row.a.get()->isLessThan(*row.b.get()), row.less);
        EXPECT_EQ(row.a.get()->isLessThanCustom(*row.b.get()), row.custom);
    }

    // Mixed types raise before any value is looked at.
    ASettingValue const flag(true);
    // As numbers, true and 1 would compare equal; the held types differ, so each comparison must
    // raise instead.
    ASettingValue const number(short{1});
    for (auto const& [compare, message] : std::vector<std::pair<std::function<void()>, char const*>>{
             {[&] { flag.get()->isEqual(*number.get()); }, "Bad type passed to variant_full_t::ImplBase::isEqual"},
             {[&] { flag.get()->isLessThan(*number.get()); },
              "Bad type passed to variant_full_t::ImplBase::isLessThan"},
             {[&] { flag.get()->isLessThanCustom(*number.get()); },
              "Bad type passed to variant_full_t::ImplBase::isLessThanCustom"}}) {
        try {
            compare();
            // Reached only when nothing was raised; without it the loop would pass silently, as
            // the check of the message sits in the handler.
            ADD_FAILURE() << "no exception for " << message;
        } catch (AQVBadParameterException const& e) {
            EXPECT_THAT(e.what(), HasSubstr(message));
        }
    }
}

TEST(SettingValue, TextForms)
{
    EXPECT_EQ(Text(ToUserString(ASettingValue(kDuplexTumble))), "DuplexTumble");
    EXPECT_EQ(Text(ToCodeString(ASettingValue(kDuplexTumble))), "DuplexTumble");
    EXPECT_EQ(Text(ToUserString(ASettingValue(kTRVReverseLandscape))), "ReverseLandscape");
    // A number outside the enumeration gives empty text and does not raise, unlike the types
    // further down that have no text form at all.
    EXPECT_EQ(Text(ToCodeString(ASettingValue(static_cast<DuplexMode>(77)))), "");  // no record: empty
    EXPECT_EQ(Text(ToCodeString(ASettingValue(short{-3}))), "-3");
    EXPECT_EQ(Text(ToCodeString(ASettingValue(true))), "True");
    // The user form is the second constructor argument, the code form the first.
    EXPECT_EQ(Text(ToUserString(ASettingValue(Quality(AQVString("best"), AQVString("Best"), 1)))), "Best");
    EXPECT_EQ(Text(ToCodeString(ASettingValue(Quality(AQVString("best"), AQVString("Best"), 1)))), "best");
    // The messages end in the type's name as the Itanium C++ ABI mangles it: "m" is unsigned long,
    // and "11BindingType" is the name after its length of 11 letters. Renaming the type or moving
    // it into a namespace would change the expected text.
    struct Row {
        ASettingValue value;
        bool user;
        char const* message;
    } const rows[] = {
        {ASettingValue(QVULong{1}), false, "Unspecified string representation of type: m"},
        {ASettingValue(QVULong{1}), true, "Unspecified string representation of type: m"},
        {ASettingValue(kBindingTopEdge), true, "Unspecified string representation of type: 11BindingType"},
        {ASettingValue(kBindingTopEdge), false, "Unspecified string representation of type: 11BindingType"},
    };
    for (Row const& row : rows) {
        try {
            // The text is dropped; only the exception counts here.
            row.user ? ToUserString(row.value) : ToCodeString(row.value);
            ADD_FAILURE() << row.message;
        } catch (AQVBadParameterException const& e) {
            EXPECT_THAT(e.what(), HasSubstr(row.message));
            EXPECT_EQ(e.GetLine(), 0);
            EXPECT_TRUE(e.GetFileName().empty());
        }
    }
}

TEST(SettingValue, ConversionsRoundTrip)
{
    // Writes a value to its CF form, reads that form into a target of the same type and compares
    // the two. The targets start out different, 0 against -12 for instance, so a read that did
    // nothing would show as unequal.
    auto const roundTrip = [](ASettingValue const& value, ASettingValue target) {
        TRVCFOwner<CFTypeRef> const form = value.get()->toCFType();
        EXPECT_TRUE(form.get() != nullptr);
        // Only dictionaries have their count checked. Core Foundation may hand out shared objects
        // for simple forms, such as the constant booleans, and their counts say nothing about this
        // call.
        if (form.get() != nullptr && CFGetTypeID(form.get()) == CFDictionaryGetTypeID()) {
            EXPECT_EQ(CFGetRetainCount(form.get()), 1);  // a new form: only the caller's reference
        }
        target.get()->fromCFType(form.get());
        return target.get()->isEqual(*value.get());
    };
    EXPECT_TRUE(roundTrip(ASettingValue(AQVString("text")), ASettingValue(AQVString())));
    EXPECT_TRUE(roundTrip(ASettingValue(short{-12}), ASettingValue(short{0})));
    // Above 2147483647, the largest signed 32-bit number, so a trip through such a type would come
    // back negative and fail.
    EXPECT_TRUE(roundTrip(ASettingValue(QVULong{4000000000u}), ASettingValue(QVULong{0})));
    EXPECT_TRUE(roundTrip(ASettingValue(true), ASettingValue(false)));
    EXPECT_TRUE(roundTrip(ASettingValue(kTRVLandscape), ASettingValue(kTRVPortrait)));
    EXPECT_TRUE(roundTrip(ASettingValue(Color(AQVString("grayscale"), AQVString("Gray"), 1)), ASettingValue(Color())));
    EXPECT_TRUE(roundTrip(ASettingValue(Size("A4", 3)), ASettingValue(APaperSizeUnique())));
}

TEST(SettingValue, FromAttributeOfAShortKeepsTheLow16Bits)
{
    std::filesystem::path const folder = std::filesystem::temp_directory_path() / "legacy-variant-attr";
    std::filesystem::create_directories(folder / "Printers");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Load reads it.
    std::ofstream(folder / "Printers" / "m.xml")
        << "<?xml version=\"1.0\"?><tamsel><printers><M><big Type=\"INTEGER\">65537</big>"
           "<flag Type=\"BOOLEAN\">Y</flag><q><user-name Type=\"STRING\">High</user-name>"
           "<QVQualityMode Type=\"INTEGER\">2</QVQualityMode></q></M></printers></tamsel>";
    ASharedObjectPtr<IAttributeMgr> manager(AAttributeMgr::Create(), false);
    AKorvathAttribLoadPolicy policy(AKorvathAttribLoadPolicy::kCodeBaseTessik, 1);
    manager->Load(AQVString(folder.c_str()), kLoadTypeFull, policy, AQVString("Printers"));
    // The path follows the elements of the file written above: tamsel, then printers, then M.
    AAttribute* const model = manager->GetAttribute(AAttributePath("tamsel printers M"));
    // An ASSERT, because the pointer is dereferenced from here on and the test must stop if it is
    // null.
    ASSERT_NE(model, nullptr);

    ASettingValue value(short{0});
    value.get()->fromAttribute(*model->GetNamedChild(AQVString("big"), true), 0);
    // 65537 is 65536 + 1, so its low 16 bits leave 1.
    EXPECT_EQ(variant_cast<short>(value), 1);
    // Starts as false, so that true can only come from the "Y" read below.
    ASettingValue flag(false);
    flag.get()->fromAttribute(*model->GetNamedChild(AQVString("flag"), true), 0);
    EXPECT_TRUE(variant_cast<bool>(flag));
    // With parentheses this would declare a function rather than a value, so the braces must stay.
    ASettingValue quality{Quality()};
    // The enumerated value is put together from three places: the number from the QVQualityMode
    // child, the user name from the user-name child, and the code name from the element's own
    // name, "q".
    quality.get()->fromAttribute(*model->GetNamedChild(AQVString("q"), true), 0);
    EXPECT_EQ(variant_cast<Quality>(quality).GetIdentifier(), 2);
    EXPECT_EQ(Text(ToUserString(quality)), "High");
    EXPECT_EQ(Text(ToCodeString(quality)), "q");
    std::filesystem::remove_all(folder);
}

}  // namespace
