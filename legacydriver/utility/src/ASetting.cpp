/*
 * Translates one engine setting to and from typed C++ values. Reading goes through Convert, which
 * picks the C++ type from the setting's code name and, failing that, from the class of the engine
 * value. Writing goes back through CreateEngineValue, which looks for a match in the setting's own
 * list before it makes a new engine value. A value's place in that list also serves as its
 * reference number, counted from 1. Engine values are reference counted: the read side only
 * borrows them, while the write side passes on a reference that has to be released.
 */
#include <legacyutility/ASetting.h>

#include <legacyutility/AEnumeratedValueType.h>
#include <legacyutility/ATamselValueTypeUnique.h>
#include <legacyutility/SettingCodeNames.h>
#include <legacyutility/SettingEnums.h>

#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/ValuePick.h>
#include <trvutils/ASharedObject.h>

#include <algorithm>
#include <cstdio>

namespace classic {

using trvutils::SettingValueFactory;

namespace {

// How the values of a setting travel, by its place in kSettingCodeNames.
enum class Kind {
    // The fallback for a setting without a row in KindOf; Convert then goes by the class of the
    // value.
    ByClass,
    PrintQuality,
    ColorOption,
    Pens,
    Duplex,
    Binding,
    Orientation,
    Short,
    ULong,
    Optimization,
    InkDensity,
    Int,
    UShort,
    Long,
};

// Compares the name as text with the table entry each row points to, so a setting named
// codenames::kQVDryTime (entry 12) gives Kind::Int. A name without a row is no error and gives
// ByClass.
Kind KindOf(AQVString const& codeName)
{
    // The code is used as an unchecked index into kSettingCodeNames, so a new row must stay below
    // kSettingCodeNameCount and must move along if the table is renumbered.
    struct Row {
        std::size_t code;
        Kind kind;
    } static const kRows[] = {
        {kSettingPrintQuality, Kind::PrintQuality},
        {kSettingColorMode, Kind::ColorOption},
        {kSettingPenConfig, Kind::Pens},
        {kSettingDuplex, Kind::Duplex},
        {10, Kind::Binding},
        {29, Kind::Orientation},
        {30, Kind::Orientation},
        {kSettingSaturation, Kind::Short},
        {kSettingBrightness, Kind::Short},
        {kSettingColorTone, Kind::Short},
        {37, Kind::Short},
        {38, Kind::Short},
        {39, Kind::Short},
        {40, Kind::Short},
        {kSettingVersionStamp, Kind::ULong},
        {11, Kind::Short},
        {12, Kind::Int},
        {28, Kind::InkDensity},
        {kSettingOptimization, Kind::Optimization},
        {75, Kind::Long},
        {103, Kind::UShort},
        {104, Kind::UShort},
        {106, Kind::UShort},
        {107, Kind::UShort},
    };
    for (Row const& row : kRows)
        if (codeName.Compare(AQVString(kSettingCodeNames[row.code]), 0) == kCFCompareEqualTo)
            return row.kind;
    return Kind::ByClass;
}

// Needs a non-null value, which Convert ensures before it calls this. The result of
// GetIntegerValue is dropped, so callers cannot tell a real 0 from a missing number.
long long Number(ISettingValue* value)
{
    long long number = 0;
    value->GetIntegerValue(number);  // 0 for a value that holds no number
    return number;
}

}  // namespace

AQVString ASetting::GetCodeName() const
{
    return setting_->GetCodeName();
}

AQVString ASetting::GetUserName() const
{
    return setting_->GetUserName();
}

std::uint32_t ASetting::GetEnabledState() const
{
    return static_cast<std::uint32_t>(setting_->GetEnabledState());
}

// Hands out the list by reference and retains nothing, so code that keeps an element beyond the
// call must retain it, as CreateEngineValue does.
std::vector<ISettingValue*> const& ASetting::AllValues() const
{
    return setting_->GetAllValues(false).values;
}

// Gives the place in AllValues counted from 1, which leaves 0 free to mean null or not in the
// list. The third entry gives 3.
std::uint32_t ASetting::GetValueRef(ISettingValue* value) const
{
    if (value == nullptr)
        return 0;
    std::vector<ISettingValue*> const& all = AllValues();
    // Identity is tried over the whole list before equality. If the second entry equals the first,
    // a pointer to the second still gives 2, not 1.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == value)
            return static_cast<std::uint32_t>(i + 1);
    // Catches a value object that is not itself in the list but equals an entry.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->IsEqual(value))
            return static_cast<std::uint32_t>(i + 1);
    return 0;
}

// A null value becomes an empty ASettingValue, so GetValue and GetDefaultValue need no check of
// their own.
ASettingValue ASetting::Convert(ISettingValue* value) const
{
    if (value == nullptr)
        return ASettingValue();
    // The identifier counts from 0, and -1 marks a value the list lacks. The cast comes before the
    // subtraction so that 0 - 1 is done in signed arithmetic and does not wrap.
    std::int32_t const identifier = static_cast<std::int32_t>(GetValueRef(value)) - 1;
    switch (KindOf(GetCodeName())) {
    case Kind::PrintQuality:
        return ASettingValue(AEnumeratedValueType<PrintQualityMode>(value, identifier));
    case Kind::ColorOption:
        return ASettingValue(AEnumeratedValueType<ColorOptions>(value, identifier));
    case Kind::Pens:
        return ASettingValue(AEnumeratedValueType<InstalledPensType>(value, identifier));
    case Kind::Duplex:
        return ASettingValue(static_cast<DuplexMode>(Number(value)));
    case Kind::Binding:
        return ASettingValue(static_cast<BindingType>(Number(value)));
    case Kind::Orientation:
        return ASettingValue(static_cast<TRVOrientation>(Number(value)));
    case Kind::Short:
        // The narrowing keeps the low 16 bits and checks no range: 70000 would arrive as 4464.
        return ASettingValue(static_cast<short>(Number(value)));
    case Kind::ULong:
        return ASettingValue(static_cast<QVULong>(Number(value)));
    case Kind::Optimization:
        return ASettingValue(static_cast<OptimizationOptions>(Number(value)));
    case Kind::InkDensity:
        return ASettingValue(static_cast<InkDensityLevel>(Number(value)));
    case Kind::Int:
        return ASettingValue(static_cast<int>(Number(value)));
    case Kind::UShort:
        return ASettingValue(static_cast<unsigned short>(Number(value)));
    case Kind::Long:
        // Passing through 32 bits first gives the same result whether long has 32 or 64 bits:
        // 4294967295 becomes -1 in both cases.
        return ASettingValue(static_cast<long>(static_cast<std::int32_t>(Number(value))));
    case Kind::ByClass:
        break;
    }
    AQVString const className = value->GetClassName();
    if (className == SettingValueFactory::GetPaperSizeClassName())
        return ASettingValue(APaperSizeUnique(value));
    if (className == SettingValueFactory::GetPaperSourceClassName())
        return ASettingValue(APaperSourceUnique(value));
    if (className == SettingValueFactory::GetPaperTypeClassName())
        return ASettingValue(APaperTypeUnique(value));
    if (className == SettingValueFactory::GetColorSyncProfileClassName())
        return ASettingValue(AColorSyncProfileUnique(value));
    // The return value says whether there is a boolean at all; testing the flag instead would lose
    // a genuine false.
    bool flag = false;
    if (value->GetBooleanValue(flag))
        return ASettingValue(flag);
    // What is left travels as its code name, not as the user name.
    return ASettingValue(value->GetCodeName());
}

ASettingValue ASetting::GetValue() const
{
    return Convert(setting_->GetValue());
}

ASettingValue ASetting::GetDefaultValue() const
{
    return Convert(setting_->GetDefaultValue());
}

// The keys are places in the full list, not in the valid subset, so they can have gaps: if only
// the second and fifth values are valid, the keys are 2 and 5.
std::map<std::uint32_t, ASettingValue> ASetting::GetAllValidValues() const
{
    trvutils::ValuePick<ISettingValue*> valid;
    setting_->GetAllValidValues(valid);
    std::map<std::uint32_t, ASettingValue> out;
    // emplace keeps the first value for a key, so if several valid values were absent from the
    // full list, they would share key 0 and one would remain.
    for (ISettingValue* value : valid.values)
        out.emplace(GetValueRef(value), Convert(value));
    return out;
}

// The caller owns one reference to the result and must release it. Null means an empty value or
// one that cannot be turned into an engine value.
ISettingValue* ASetting::CreateEngineValue(ASettingValue const& value) const
{
    if (value.empty())
        return nullptr;
    // A custom size keeps its own dimensions: it equals the list's custom
    // size but is not it.
    bool const ownSize =
        value.get()->getType() == TypeInfoOf<APaperSizeUnique>() && variant_cast<APaperSizeUnique>(value).HasOwnRects();
    // For a size with its own rectangles the loop runs over an empty vector and so finds nothing.
    for (ISettingValue* candidate : ownSize ? std::vector<ISettingValue*>() : AllValues()) {
        // Candidates take the same route as in GetValue, so a value read from this setting can be
        // matched with the entry it came from.
        ASettingValue const held = Convert(candidate);
        // The types are compared before the contents, so a short 2 does not match a long 2.
        if (!held.empty() && held.get()->getType() == value.get()->getType() && held.get()->isEqual(*value.get())) {
            // The list keeps its own reference; this one is for the caller, as with a newly
            // created value.
            candidate->Retain();
            return candidate;
        }
    }
    // A value the list lacks: numbers, booleans and texts become new engine
    // values; a description value brings its own, and a custom paper size
    // with its own rectangles becomes the engine's custom size of them.
    ATypeInfo const type = value.get()->getType();
    // Each number and enumeration below widens to long long through this one parameter.
    auto const integer = [](long long number) { return SettingValueFactory::CreateInteger(number); };
    if (type == TypeInfoOf<QVULong>())
        return integer(variant_cast<QVULong>(value));
    if (type == TypeInfoOf<short>())
        return integer(variant_cast<short>(value));
    if (type == TypeInfoOf<unsigned short>())
        return integer(variant_cast<unsigned short>(value));
    if (type == TypeInfoOf<int>())
        return integer(variant_cast<int>(value));
    if (type == TypeInfoOf<long>())
        return integer(variant_cast<long>(value));
    if (type == TypeInfoOf<OptimizationOptions>())
        return integer(variant_cast<OptimizationOptions>(value));
    if (type == TypeInfoOf<InkDensityLevel>())
        return integer(variant_cast<InkDensityLevel>(value));
    if (type == TypeInfoOf<DuplexMode>())
        return integer(variant_cast<DuplexMode>(value));
    if (type == TypeInfoOf<BindingType>())
        return integer(variant_cast<BindingType>(value));
    if (type == TypeInfoOf<TRVOrientation>())
        return integer(variant_cast<TRVOrientation>(value));
    if (type == TypeInfoOf<bool>())
        return SettingValueFactory::CreateBoolean(variant_cast<bool>(value));
    if (type == TypeInfoOf<AQVString>())
        return SettingValueFactory::CreateString(variant_cast<AQVString>(value));
    if (type == TypeInfoOf<APaperSizeUnique>()) {
        APaperSizeUnique const& size = variant_cast<APaperSizeUnique>(value);
        // An engine value the size already holds is used before its rectangles are looked at. The
        // size keeps its reference, so the caller gets another.
        if (size.GetValue() != nullptr) {
            size.GetValue()->Retain();
            return size.GetValue();
        }
        if (size.HasOwnRects()) {
            // Only width and height go into the text, width first: left 0, top 0, right 612,
            // bottom 792 gives "Custom.612x792". Seventeen significant digits let a double survive
            // the trip through text unchanged.
            PMRect const paper = size.GetPaperRect();
            char text[96];
            std::snprintf(text, sizeof text, "Custom.%.17gx%.17g", paper.right - paper.left, paper.bottom - paper.top);
            // Only a model that lists the custom size takes one.
            ASharedObjectPtr<ISettingValue> made(
                SettingValueFactory::CreateFromStringRepresentation(AQVString(text), setting_, true), false);
            // The code name is checked as well as the pointer, so a result other than the custom
            // size is refused.
            if (!made || made->GetCodeName().Compare(kCustomPaperSize.GetCodeName(), 0) != kCFCompareEqualTo)
                return nullptr;
            // made drops its reference at the end of this block, so the caller needs one of its
            // own.
            made->Retain();
            return made.Get();
        }
    }
    // Reached by types without a branch above, which can be set only through a match in the list.
    // SetValue turns this null into an exception.
    return nullptr;
}

// Both failures throw before the setting is touched, so the old value stays in place.
void ASetting::SetValue(ASettingValue value, bool runSetValueHeuristics, bool onlyIfChanged)
{
    if (value.empty())
        throw AQVBadParameterException("Empty value passed to ASetting::SetValue", 0, nullptr);
    // The false takes over the reference from CreateEngineValue instead of adding one, and it is
    // released on each way out, exceptions included.
    ASharedObjectPtr<ISettingValue> const made(CreateEngineValue(value), false);
    if (!made)
        throw AQVBadParameterException("Value not valid for the setting in ASetting::SetValue", 0, nullptr);
    setting_->SetValue(made.Get(), runSetValueHeuristics, onlyIfChanged);
}

}  // namespace classic
