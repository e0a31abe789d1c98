/*
 * Adds one text to the base value and keeps it in step with the names. SetValue is the central
 * step: it writes the text to the value, code name and user name together, and both SetAttributes
 * and ParseStringRepresentation use it when only the plain value is given. The other overrides let
 * the base handle the names and then treat the text themselves.
 */
#include "values/AStringValue.h"

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::ReadNamed;
using value_text::WriteNamed;

AStringValue::~AStringValue() = default;

AQVString AStringValue::GetClassName() const
{
    return AQVString("AStringValue");
}

bool AStringValue::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    // The field table is tried first; any other key, such as "CodeName", goes to the base.
    return ReadNamed(key, {{"StrValue", &value_}}, out) || ASettingValue::GetStringAttribute(key, out);
}

bool AStringValue::GetStringValue(AQVString& out) const
{
    out = value_;
    return true;
}

bool AStringValue::IsLessThan(ISettingValue const* other) const
{
    // Orders by the text, not by the code name. Against null or a value of another class the
    // answer is false.
    auto const* value = dynamic_cast<AStringValue const*>(other);
    return value != nullptr && value_ < value->value_;
}

void AStringValue::WriteAttributes(ADictionary& attributes) const
{
    ASettingValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("StrValue"), value_);
}

void AStringValue::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    ASettingValue::Encode(coder);
    coder->EncodeString(AQVString("value"), value_);
}

bool AStringValue::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    // Stores the text alone; the names stay as they are, unlike in SetValue.
    return WriteNamed(key, {{"StrValue", &value_}}, value) || ASettingValue::SetStringAttribute(key, value);
}

void AStringValue::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    ASettingValue::Decode(decoder);
    decoder->DecodeString(AQVString("value"), value_);
    // The base has just put the code name in as user name; the decoded text replaces it. A stored
    // user name is left alone.
    if (IsUserNameDerived()) {
        SetUserName(value_);
    }
}

void AStringValue::CopyFrom(ISettingValue const* source)
{
    ASettingValue::CopyFrom(source);
    if (auto const* value = dynamic_cast<AStringValue const*>(source)) {
        value_ = value->value_;
    }
}

void AStringValue::SetAttributes(ADictionary const& attributes)
{
    AQVString value;
    // With "StrValue" and neither name given, the names are made from the text. If a name is given
    // too, each entry is set on its own, so the names can differ from the text.
    if (value_text::ReadValueOnly(attributes, "StrValue", value)) {
        SetValue(value);
        return;
    }
    ASettingValue::SetAttributes(attributes);
}

void AStringValue::ParseStringRepresentation(AQVString const& text)
{
    std::vector<AQVString> const parts = value_text::SplitAtPlus(text);
    // A text that only repeats the code name changes nothing, which keeps a user name copied from
    // a found value. With code name "a" and first part "b", all three texts become "b".
    if (!parts.empty() && parts[0] != GetCodeName()) {
        SetValue(parts[0]);
    }
}

void AStringValue::SetValue(AQVString const& value)
{
    value_ = value;
    SetCodeName(value);
    SetUserName(value);
    // Lets Encode leave out the user name, which Decode restores from the value.
    SetUserNameDerived(true);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
