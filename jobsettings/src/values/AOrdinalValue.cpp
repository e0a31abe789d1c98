/*
 * Adds an ordinal to a setting value and uses it as the sort key. The number goes by "XMLOrder" in
 * attribute dictionaries and by "ordinal" in the coded form, and each operation lets ASettingValue
 * handle its own share.
 */
#include <jobsettings/AOrdinalValue.h>

#include "storage/ISettingValueCoder.h"
#include <jobsettings/ISettingValueDecoder.h>
#include <trvutils/ADictionary.h>

#include "values/NamedFields.h"
#include "values/ValueText.h"

namespace com_trv_cups_disc_printer_util_1_0_0 {

using value_text::Lower32;
using value_text::ReadNamed;
using value_text::WriteNamed;

AOrdinalValue::~AOrdinalValue() = default;

AQVString AOrdinalValue::GetClassName() const
{
    return AQVString("AOrdinalValue");
}

bool AOrdinalValue::GetIntegerAttribute(AQVString const& key, long long& out) const
{
    return ReadNamed(key, {{"XMLOrder", &ordinal_}}, out) || ASettingValue::GetIntegerAttribute(key, out);
}

bool AOrdinalValue::IsLessThan(ISettingValue const* other) const
{
    auto const* value = dynamic_cast<AOrdinalValue const*>(other);
    // Objects of derived classes compare with each other too, by ordinal only. Equal ordinals give
    // false both ways, as a strict order requires; so does null or a value without an ordinal.
    return value != nullptr && ordinal_ < value->ordinal_;
}

void AOrdinalValue::WriteAttributes(ADictionary& attributes) const
{
    ASettingValue::WriteAttributes(attributes);
    attributes.SetData(AQVString("XMLOrder"), Lower32(ordinal_));
}

void AOrdinalValue::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    ASettingValue::Encode(coder);
    coder->EncodeInteger(AQVString("ordinal"), Lower32(ordinal_));
}

bool AOrdinalValue::SetIntegerAttribute(AQVString const& key, long long const& value)
{
    // The base sees the key only when it is not XMLOrder.
    return WriteNamed(key, {{"XMLOrder", &ordinal_}}, value) || ASettingValue::SetIntegerAttribute(key, value);
}

void AOrdinalValue::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    ASettingValue::Decode(decoder);
    int ordinal = 0;
    static value_text::FixedKey const kOrdinalKey("ordinal");
    // A missing or failed ordinal becomes 0, so a reused object does not keep its former place.
    ordinal_ = decoder->DecodeInteger(kOrdinalKey, ordinal) == kSettingValueCodeDone ? ordinal : 0;
}

void AOrdinalValue::CopyFrom(ISettingValue const* source)
{
    ASettingValue::CopyFrom(source);
    // A source without an ordinal leaves the present one in place.
    if (auto const* value = dynamic_cast<AOrdinalValue const*>(source)) {
        ordinal_ = value->ordinal_;
    }
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
