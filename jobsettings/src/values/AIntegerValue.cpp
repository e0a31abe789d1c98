/*
 * Holds a long long and an optional device ID as a setting value and adds both to what
 * ASettingValue reads, writes, codes and copies. SetValue changes the number and both names
 * together, whereas the integer attribute stores the number alone and Decode renews only a derived
 * user name. Numbers pass through Lower32 on their way into names, dictionaries and the coder.
 */
#include "values/AIntegerValue.h"

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::Lower32;
using value_text::ReadNamed;
using value_text::WriteNamed;

AIntegerValue::~AIntegerValue() = default;

AQVString AIntegerValue::GetClassName() const
{
    return AQVString("AIntegerValue");
}

bool AIntegerValue::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    return ReadNamed(key, {{"DeviceID", &deviceID_}}, out) || ASettingValue::GetStringAttribute(key, out);
}

bool AIntegerValue::GetIntegerAttribute(AQVString const& key, long long& out) const
{
    return ReadNamed(key, {{"IntValue", &value_}}, out) || ASettingValue::GetIntegerAttribute(key, out);
}

bool AIntegerValue::GetIntegerValue(long long& out) const
{
    out = value_;
    return true;
}

bool AIntegerValue::IsLessThan(ISettingValue const* other) const
{
    auto const* value = dynamic_cast<AIntegerValue const*>(other);
    // Null or an object of another class gives false, so such a pair has no order in either
    // direction.
    return value != nullptr && value_ < value->value_;
}

void AIntegerValue::WriteAttributes(ADictionary& attributes) const
{
    ASettingValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("IntValue"), Lower32(value_));
    attributes.SetData(AQVString("DeviceID"), deviceID_);
}

void AIntegerValue::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    ASettingValue::Encode(coder);
    coder->EncodeInteger(AQVString("value"), Lower32(value_));
    // An empty device ID is left out, so the coded form has an "ID" key only when there is
    // something to say.
    if (!deviceID_.IsEmpty()) {
        coder->EncodeString(AQVString("ID"), deviceID_);
    }
}

bool AIntegerValue::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    return WriteNamed(key, {{"DeviceID", &deviceID_}}, value) || ASettingValue::SetStringAttribute(key, value);
}

bool AIntegerValue::SetIntegerAttribute(AQVString const& key, long long const& value)
{
    // Changes the number only: the code name and user name keep their old text until SetValue is
    // called.
    return WriteNamed(key, {{"IntValue", &value_}}, value) || ASettingValue::SetIntegerAttribute(key, value);
}

void AIntegerValue::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    ASettingValue::Decode(decoder);
    int value = 0;
    // Static keys are built on the first call and reused by later ones.
    static value_text::FixedKey const kValueKey("value");
    static value_text::FixedKey const kIDKey("ID");
    // A missing or failed number becomes 0 and does not keep the former value.
    value_ = decoder->DecodeInteger(kValueKey, value) == kSettingValueCodeDone ? value : 0;
    decoder->DecodeString(kIDKey, deviceID_);
    // Only a derived name follows the decoded number; a name set on its own is preserved.
    if (IsUserNameDerived()) {
        SetUserName(value_text::Format("%d", Lower32(value_)));
    }
}

void AIntegerValue::CopyFrom(ISettingValue const* source)
{
    ASettingValue::CopyFrom(source);
    // A source of another class leaves the number and device ID untouched.
    if (auto const* value = dynamic_cast<AIntegerValue const*>(source)) {
        value_ = value->value_;
        deviceID_ = value->deviceID_;
    }
}

void AIntegerValue::SetAttributes(ADictionary const& attributes)
{
    int value = 0;
    // Here SetValue renews the names along with the number; in the other case the base handles the
    // dictionary.
    if (value_text::ReadValueOnly(attributes, "IntValue", value)) {
        SetValue(value);
        return;
    }
    ASettingValue::SetAttributes(attributes);
}

void AIntegerValue::ParseStringRepresentation(AQVString const& text)
{
    std::vector<AQVString> const parts = value_text::SplitAtPlus(text);
    // When the first part is already the code name there is nothing to change, and returning keeps
    // a user name that SetValue would overwrite.
    if (parts.empty() || parts[0] == GetCodeName()) {
        return;
    }
    AQVString const lower = value_text::Lowercased(parts[0]);
    int value = 0;
    // "I12+x" is cut to "I12", lowered to "i12" and read as 12. Text that does not scan leaves the
    // object as it was.
    if (value_text::ScanInteger(lower, "i", value)) {
        SetValue(value);
    }
}

void AIntegerValue::SetValue(long long value)
{
    value_ = value;
    // Both names come from the Lower32 form while value_ keeps the full number; -5 gives "i-5" and
    // "-5".
    SetCodeName(value_text::Format("i%d", Lower32(value)));
    SetUserName(value_text::Format("%d", Lower32(value)));
    SetUserNameDerived(true);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
