/*
 * Holds a horizontal and a vertical resolution and keeps the value's names in line with them. Text
 * and dictionaries that carry only the numbers lead to SetValue, which stores the pair and builds
 * both names from it. Decode instead reads the two numbers straight into the field and renews the
 * user name only if it was a derived one. Sorting compares the numbers, not the names.
 */
#include "values/AResolutionValue.h"

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::IntegralPart32;
using value_text::ReadNamed;
using value_text::WriteNamed;

namespace {

// Horizontal comes first, so 600 by 300 gives "600x300". The code name built in SetValue has the
// same form with an "i" in front.
AQVString UserNameOf(PMResolution const& resolution)
{
    return value_text::Format("%dx%d", IntegralPart32(resolution.hRes), IntegralPart32(resolution.vRes));
}

}  // namespace

AResolutionValue::~AResolutionValue() = default;

AQVString AResolutionValue::GetClassName() const
{
    return AQVString("AResolutionValue");
}

bool AResolutionValue::GetDoubleAttribute(AQVString const& key, double& out) const
{
    return ReadNamed(key, {{"ResolutionValueH", &resolution_.hRes}, {"ResolutionValueV", &resolution_.vRes}}, out) ||
        ASettingValue::GetDoubleAttribute(key, out);
}

bool AResolutionValue::IsLessThan(ISettingValue const* other) const
{
    auto const* value = dynamic_cast<AResolutionValue const*>(other);
    // A null pointer or another kind of value is never ordered after this one.
    if (value == nullptr) {
        return false;
    }
    // Ordering on either higher axis alone would put each of 600x300 and
    // 300x600 before the other, which no sort can work with; ordering by the
    // vertical axis first agrees with that rule wherever it is one-sided.
    PMResolution const& a = resolution_;
    PMResolution const& b = value->resolution_;
    // 600x300 sorts before 300x600 because 300 is less than 600 vertically. The horizontal axis
    // decides only on a tie, as with 300x600 before 600x600.
    if (a.vRes != b.vRes) {
        return a.vRes < b.vRes;
    }
    return a.hRes < b.hRes;
}

void AResolutionValue::WriteAttributes(ADictionary& attributes) const
{
    ASettingValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("ResolutionValueH"), resolution_.hRes);
    attributes.SetData(AQVString("ResolutionValueV"), resolution_.vRes);
}

void AResolutionValue::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    ASettingValue::Encode(coder);
    coder->EncodeDouble(AQVString("horizontal-res"), resolution_.hRes);
    coder->EncodeDouble(AQVString("vertical-res"), resolution_.vRes);
}

// Changes one axis in place and does not touch the code name or user name; SetValue is the method
// that renews them.
bool AResolutionValue::SetDoubleAttribute(AQVString const& key, double const& value)
{
    return WriteNamed(key, {{"ResolutionValueH", &resolution_.hRes}, {"ResolutionValueV", &resolution_.vRes}}, value) ||
        ASettingValue::SetDoubleAttribute(key, value);
}

void AResolutionValue::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    ASettingValue::Decode(decoder);
    decoder->DecodeDouble(AQVString("horizontal-res"), resolution_.hRes);
    decoder->DecodeDouble(AQVString("vertical-res"), resolution_.vRes);
    // Checked after both axes are read, so that a derived name shows the new numbers. A user name
    // that was not derived is kept.
    if (IsUserNameDerived()) {
        SetUserName(UserNameOf(resolution_));
    }
}

void AResolutionValue::CopyFrom(ISettingValue const* source)
{
    ASettingValue::CopyFrom(source);
    if (auto const* value = dynamic_cast<AResolutionValue const*>(source)) {
        resolution_ = value->resolution_;
    }
}

void AResolutionValue::SetAttributes(ADictionary const& attributes)
{
    if (value_text::NamedByValueOnly(attributes, {"ResolutionValueH", "ResolutionValueV"})) {
        // Starting from zero gives an axis a defined value even if its entry cannot be read. This
        // branch returns without the base class, since SetValue already supplies both names.
        PMResolution resolution{0.0, 0.0};
        attributes.GetData(AQVString("ResolutionValueH"), &resolution.hRes);
        attributes.GetData(AQVString("ResolutionValueV"), &resolution.vRes);
        SetValue(resolution);
        return;
    }
    ASettingValue::SetAttributes(attributes);
}

void AResolutionValue::ParseStringRepresentation(AQVString const& text)
{
    std::vector<AQVString> const parts = value_text::SplitAtPlus(text);
    // Text that already equals the code name changes nothing, which also keeps the stored doubles
    // and the user name as they are.
    if (parts.empty() || parts[0] == GetCodeName()) {
        return;
    }
    int horizontal = 0;
    int vertical = 0;
    // Lowercasing lets "I600X300" be read like "i600x300", giving 600 and 300. Parts after the
    // first plus sign are ignored, and text that does not scan leaves the value unchanged.
    if (value_text::ScanIntegerPair(value_text::Lowercased(parts[0]), "i", 'x', horizontal, vertical)) {
        SetValue(PMResolution{static_cast<double>(horizontal), static_cast<double>(vertical)});
    }
}

// The names carry integral parts only, while resolution_ keeps the doubles as given. Marking the
// user name as derived is what allows Decode to rebuild it later.
void AResolutionValue::SetValue(PMResolution const& resolution)
{
    resolution_ = resolution;
    SetCodeName(value_text::Format("i%dx%d", IntegralPart32(resolution.hRes), IntegralPart32(resolution.vRes)));
    SetUserName(UserNameOf(resolution));
    SetUserNameDerived(true);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
