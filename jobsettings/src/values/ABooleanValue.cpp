/*
 * Carries one bool through attributes, coding, comparison and copying, and leaves the rest of each
 * operation to ASettingValue. SetValue keeps the bool and both names in step, while Decode and
 * CopyFrom store the bool directly after the base has done its part.
 */
#include "values/ABooleanValue.h"

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::ReadNamed;

namespace {

AQVString UserNameOf(bool value)
{
    return AQVString(value ? "On" : "Off");
}

}  // namespace

ABooleanValue::~ABooleanValue() = default;

AQVString ABooleanValue::GetClassName() const
{
    return AQVString("ABooleanValue");
}

bool ABooleanValue::GetBoolAttribute(AQVString const& key, bool& out) const
{
    return ReadNamed(key, {{"BoolValue", &value_}}, out) || ASettingValue::GetBoolAttribute(key, out);
}

bool ABooleanValue::GetBooleanValue(bool& out) const
{
    out = value_;
    return true;
}

// Off sorts before on: the result is true only for false against true. Equal values, null and
// objects of another class give false.
bool ABooleanValue::IsLessThan(ISettingValue const* other) const
{
    auto const* value = dynamic_cast<ABooleanValue const*>(other);
    return value != nullptr && !value_ && value->value_;
}

void ABooleanValue::WriteAttributes(ADictionary& attributes) const
{
    ASettingValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("BoolValue"), value_);
}

void ABooleanValue::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    ASettingValue::Encode(coder);
    coder->EncodeBool(AQVString("value"), value_);
}

void ABooleanValue::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    ASettingValue::Decode(decoder);
    bool value = false;
    // A failed read keeps the former value_, unlike AIntegerValue::Decode, which falls back to 0.
    if (decoder->DecodeBool(AQVString("value"), value) == kSettingValueCodeDone) {
        value_ = value;
    }
    // The base has run by now and value_ may have changed, so a derived name is worked out again;
    // a name that is not derived stays as it is.
    if (IsUserNameDerived()) {
        SetUserName(UserNameOf(value_));
    }
}

void ABooleanValue::CopyFrom(ISettingValue const* source)
{
    ASettingValue::CopyFrom(source);
    // A source of another class hands over its base part only.
    if (auto const* value = dynamic_cast<ABooleanValue const*>(source)) {
        value_ = value->value_;
    }
}

void ABooleanValue::SetAttributes(ADictionary const& attributes)
{
    bool value = false;
    // On this path SetValue renews both names from the bool; otherwise the base reads the whole
    // dictionary.
    if (value_text::ReadValueOnly(attributes, "BoolValue", value)) {
        SetValue(value);
        return;
    }
    ASettingValue::SetAttributes(attributes);
}

AQVString ABooleanValue::ParseCodeName(AQVString const& text) const
{
    // SetValue writes its code names in lower case, so "TRUE" must reach the base as "true" to
    // match them.
    return ASettingValue::ParseCodeName(value_text::Lowercased(text));
}

void ABooleanValue::SetValue(bool value)
{
    value_ = value;
    SetCodeName(AQVString(value ? "true" : "false"));
    SetUserName(UserNameOf(value));
    SetUserNameDerived(true);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
