/*
 * Carries the state that setting values share: a code name, a user name, a flag for a user name
 * made from other data, and a hash of the code name. Values are filled through the InitFrom
 * functions, which hand the work to SetAttributes, Decode, CopyFrom and ParseStringRepresentation,
 * where a subclass such as AStringValue adds its own fields. SetAttributes in turn sends each
 * dictionary entry to the setter for its type. An empty code name means that no usable value came
 * out, and CloneWithAttributes relies on this to report failure.
 */
#include <jobsettings/ASettingValue.h>

#include "storage/ADictionaryValueCoder.h"
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValueDecoder.h>
#include <jobsettings/SettingValueFactory.h>
#include <trvutils/ADictionary.h>

#include "values/ValueText.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

ASettingValue::~ASettingValue() = default;

AQVString ASettingValue::GetClassName() const
{
    return AQVString("ASettingValue");
}

AQVString ASettingValue::GetCodeName() const
{
    return codeName_;
}

AQVString ASettingValue::GetUserName() const
{
    return userName_;
}

ISettingValue* ASettingValue::Clone() const
{
    // With null keys the attributes are passed on whole, and an empty dictionary makes
    // InitFromValue skip SetAttributes, so the result is a plain copy.
    return CloneWithAttributes(ADictionary(), nullptr, 0);
}

// Makes a new object by class name, copies this value into it and then applies attributes on top.
// Null `keys` applies them all; otherwise only the first `count` listed keys count. The caller
// takes over the reference that the factory gave, or gets null when no value could be made.
ISettingValue* ASettingValue::CloneWithAttributes(ADictionary const& attributes, AQVString const* keys,
                                                  unsigned long count) const
{
    ISettingValue* created = SettingValueFactory::Create(GetClassName());
    auto* clone = dynamic_cast<ASettingValue*>(created);
    if (clone == nullptr) {
        // The factory may have made an object of some other type; its reference has to be given
        // back before leaving.
        if (created != nullptr) {
            created->Release();
        }
        return nullptr;
    }
    try {
        if (keys == nullptr) {
            clone->InitFromValue(this, attributes);
        } else {
            ADictionary chosen;
            for (unsigned long i = 0; i < count; ++i) {
                // A listed key that the attributes lack is skipped, so the copied value keeps its
                // own data for it. If none is present, `chosen` stays empty and the clone is a
                // plain copy.
                if (attributes.ContainsKey(keys[i])) {
                    void const* item = nullptr;
                    attributes.GetDataAsCFType(keys[i], &item);
                    chosen.SetDataAsCFType(keys[i], item);
                }
            }
            clone->InitFromValue(this, chosen);
        }
    } catch (...) {
        // The setters may throw, and nobody else holds the new object yet, so its reference is
        // dropped before the exception travels on.
        clone->Release();
        throw;
    }
    // Checked after the attributes are applied, because they can replace the code name, also with
    // an empty one.
    if (clone->GetCodeName().IsEmpty()) {
        clone->Release();
        return nullptr;
    }
    return clone;
}

bool ASettingValue::GetStringAttribute(AQVString const& key, AQVString& out) const
{
    if (key == AQVString("CodeName")) {
        out = codeName_;
        return true;
    }
    if (key == AQVString("UserName")) {
        out = userName_;
        return true;
    }
    return false;
}

// The base has text attributes only, so the getters for other types, and the typed value getters
// below, answer false and leave the output as it was. A subclass overrides those it can serve.
bool ASettingValue::GetBoolAttribute(AQVString const&, bool&) const
{
    return false;
}

bool ASettingValue::GetIntegerAttribute(AQVString const&, long long&) const
{
    return false;
}

bool ASettingValue::GetDoubleAttribute(AQVString const&, double&) const
{
    return false;
}

bool ASettingValue::GetRectAttribute(AQVString const&, PMRect&) const
{
    return false;
}

bool ASettingValue::GetStringValue(AQVString&) const
{
    return false;
}

bool ASettingValue::GetBooleanValue(bool&) const
{
    return false;
}

bool ASettingValue::GetIntegerValue(long long&) const
{
    return false;
}

bool ASettingValue::GetDoubleValue(double&) const
{
    return false;
}

bool ASettingValue::GetRectValue(PMRect&) const
{
    return false;
}

bool ASettingValue::IsEqual(ISettingValue const* other) const
{
    // Only code names are compared. Two values with the same code name are equal even if their
    // user names, classes or other fields differ.
    return other != nullptr && codeName_ == other->GetCodeName();
}

bool ASettingValue::IsLessThan(ISettingValue const* other) const
{
    return other != nullptr && codeName_ < other->GetCodeName();
}

void ASettingValue::WriteAttributes(ADictionary& attributes) const
{
    attributes.SetData(AQVString("CodeName"), codeName_);
    attributes.SetData(AQVString("UserName"), userName_);
}

void ASettingValue::Encode(ISettingValueCoder* coder) const
{
    if (coder == nullptr) {
        return;
    }
    coder->EncodeString(AQVString("code-name"), codeName_);
    // A derived user name is left out, since Decode can make it again; its absence is what tells
    // Decode to set the derived flag.
    if (!userNameDerived_) {
        coder->EncodeString(AQVString("user-name"), userName_);
    }
}

AQVString ASettingValue::GetStringRepresentation() const
{
    return codeName_;
}

CFDictionaryRef ASettingValue::CopyCFRepresentation() const
{
    // Goes through the virtual Encode, so fields that a subclass encodes appear in the dictionary
    // too.
    ADictionary dictionary;
    ADictionaryValueCoder coder(&dictionary);
    Encode(&coder);
    return dictionary.Release();
}

std::uint64_t ASettingValue::GetHash() const
{
    return hash_;
}

void ASettingValue::InitWithAttributes(ADictionary const& attributes)
{
    SetAttributes(attributes);
}

// Looks the text up in the setting first, so that a known value brings its full data, and falls
// back to the bare text only when `allowCustom` permits. Without a setting, nothing can be found
// and only the fallback remains.
void ASettingValue::InitFromStringRepresentation(AQVString const& text, ISetting const* setting, bool allowCustom)
{
    AQVString const name = ParseCodeName(text);
    ISettingValue* found = nullptr;
    if (setting != nullptr) {
        // Looking values up may fill the setting's caches.
        auto* mutableSetting = const_cast<ISetting*>(setting);
        if (mutableSetting->GetAllValues(true).values.empty()) {
            // With no list to search, the setting's own value serves as the starting point,
            // whatever its code name.
            found = mutableSetting->GetValue();
        } else {
            found = FindNamedValue(mutableSetting, name);
        }
    }
    if (found != nullptr) {
        CopyFrom(found);
        // Parsed after the copy, so that what the text says wins over the copied data.
        ParseStringRepresentation(text);
    } else if (allowCustom) {
        ParseStringRepresentation(text);
    } else {
        // The empty code name marks the failure, as this function returns nothing.
        SetCodeName(AQVString());
    }
}

ISettingValue* ASettingValue::FindNamedValue(ISetting* setting, AQVString const& name) const
{
    return setting->FindValueByCodeName(name.GetCFString());
}

void ASettingValue::InitFromDecoder(ISettingValueDecoder const* decoder)
{
    Decode(decoder);
}

void ASettingValue::InitFromValue(ISettingValue const* source, ADictionary const& attributes)
{
    // The copy must come first; done second, it would overwrite what the attributes set.
    CopyFrom(source);
    if (attributes.GetCount() > 0) {
        SetAttributes(attributes);
    }
}

void ASettingValue::SetCodeName(AQVString const& codeName)
{
    codeName_ = codeName;
    // The hash has to change with the code name, so code names are set through here. Equal code
    // names give equal hashes, in line with IsEqual, and an empty one gives 0.
    hash_ = codeName_.IsEmpty() ? 0 : static_cast<std::uint64_t>(CFHash(codeName_.GetCFString()));
}

void ASettingValue::SetUserName(AQVString const& userName)
{
    userName_ = userName;
}

bool ASettingValue::SetStringAttribute(AQVString const& key, AQVString const& value)
{
    if (key == AQVString("CodeName")) {
        SetCodeName(value);
        return true;
    }
    if (key == AQVString("UserName")) {
        SetUserName(value);
        return true;
    }
    // False tells the caller that the key is not known here. Subclasses try their own keys first
    // and then call this.
    return false;
}

bool ASettingValue::SetBoolAttribute(AQVString const&, bool const&)
{
    return false;
}

bool ASettingValue::SetIntegerAttribute(AQVString const&, long long const&)
{
    return false;
}

bool ASettingValue::SetDoubleAttribute(AQVString const&, double const&)
{
    return false;
}

bool ASettingValue::SetRectAttribute(AQVString const&, PMRect const&)
{
    return false;
}

void ASettingValue::Decode(ISettingValueDecoder const* decoder)
{
    if (decoder == nullptr) {
        return;
    }
    AQVString codeName;
    static value_text::FixedKey const kCodeNameKey("code-name");
    static value_text::FixedKey const kUserNameKey("user-name");
    if (decoder->DecodeString(kCodeNameKey, codeName) == kSettingValueCodeDone) {
        // When the decoder has no code name, the present one is kept.
        SetCodeName(codeName);
    }
    AQVString userName;
    if (decoder->DecodeString(kUserNameKey, userName) == kSettingValueCodeDone) {
        userName_ = userName;
    } else {
        // With no stored user name, the code name stands in for it. The flag lets a subclass put a
        // better text there afterwards, as AStringValue does with its value.
        userNameDerived_ = true;
        userName_ = codeName_;
    }
}

void ASettingValue::CopyFrom(ISettingValue const* source)
{
    auto const* value = dynamic_cast<ASettingValue const*>(source);
    // A null source, a source of a foreign class or the value itself changes nothing.
    if (value == nullptr || value == this) {
        return;
    }
    codeName_ = value->codeName_;
    // Copied along with the code name, which is assigned directly here and not through
    // SetCodeName.
    hash_ = value->hash_;
    userName_ = value->userName_;
    userNameDerived_ = value->userNameDerived_;
}

void ASettingValue::SetAttributes(ADictionary const& attributes)
{
    CFDictionaryRef const dictionary = attributes.Get();
    if (dictionary == nullptr) {
        return;
    }
    CFIndex const count = CFDictionaryGetCount(dictionary);
    if (count <= 0) {
        return;
    }
    std::vector<void const*> keys(static_cast<std::size_t>(count));
    std::vector<void const*> values(static_cast<std::size_t>(count));
    // The dictionary gives its entries in no set order, so a setter must not depend on another key
    // having been set before it.
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        void const* rawKey = keys[static_cast<std::size_t>(i)];
        void const* value = values[static_cast<std::size_t>(i)];
        if (rawKey == nullptr || value == nullptr || CFGetTypeID(rawKey) != CFStringGetTypeID()) {
            continue;
        }
        AQVString const key(static_cast<CFStringRef>(rawKey));
        CFTypeID const type = CFGetTypeID(value);
        if (type == CFNumberGetTypeID()) {
            auto const number = static_cast<CFNumberRef>(value);
            // How the number is stored picks the setter, not its size: a 2.0 stored as double goes
            // to SetDoubleAttribute, an integer 2 to SetIntegerAttribute.
            if (CFNumberIsFloatType(number)) {
                double real = 0;
                CFNumberGetValue(number, kCFNumberDoubleType, &real);
                SetDoubleAttribute(key, real);
            } else {
                SInt32 integer = 0;
                CFNumberGetValue(number, kCFNumberSInt32Type, &integer);
                SetIntegerAttribute(key, static_cast<long long>(integer));
            }
        } else if (type == CFBooleanGetTypeID()) {
            SetBoolAttribute(key, CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0);
        } else if (type == CFStringGetTypeID()) {
            SetStringAttribute(key, AQVString(static_cast<CFStringRef>(value)));
        }
    }
}

AQVString ASettingValue::ParseCodeName(AQVString const& text) const
{
    // The code name is the part before the plus: for "abc+1" the plus is at 3 and the result is
    // "abc". Text without a plus is returned whole, and "+1" gives an empty name.
    long long const plus = text.Find(AQVString("+"), 0ULL, true, false);
    if (plus < 0) {
        return text;
    }
    return text.GetSubString(0, static_cast<unsigned long long>(plus));
}

// The base takes nothing from the text, so a class that accepts custom text has to override this
// and set the code name itself.
void ASettingValue::ParseStringRepresentation(AQVString const&) {}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
