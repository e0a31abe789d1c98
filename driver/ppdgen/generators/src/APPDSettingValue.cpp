/*
 * Wraps job-settings values behind the IPPDSettingValue interface and picks the wrapper class for
 * a setting by its name. The generic class forwards each query to a retained job-settings value
 * and answers empty or false without one. Colour models and resolutions build their names and
 * their own integer attributes from stored numbers, passing other integer keys to the generic
 * class. Creators are registered under setting names during static initialisation;
 * CreateSettingValue then looks one up, falls back to the generic entry, and calls it with the
 * job-settings value.
 */
#include "APPDSettingValue.h"

#include <ppdgen/PPDSettingValues.h>

#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingCodeNames.h>
#include <trvutils/ACreatorRegistry.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/UTF8Text.h>

#include <string>

namespace PPDGeneration {

using namespace trvutils::codenames;

APPDSettingValue::APPDSettingValue(trvutils::ISettingValue* value) : value_(value)
{
    if (value_ != nullptr) {
        value_->Retain();
    }
}

APPDSettingValue::~APPDSettingValue()
{
    if (value_ != nullptr) {
        value_->Release();
    }
}

void APPDSettingValue::SetSettingValue(trvutils::ISettingValue* value)
{
    // The new value is retained before the old one is released. If both are the same object and
    // this holder has its last reference, the opposite order would destroy it before it is stored
    // again. Passing null just drops the current value.
    if (value != nullptr) {
        value->Retain();
    }
    if (value_ != nullptr) {
        value_->Release();
    }
    value_ = value;
}

AQVString APPDSettingValue::GetCodeName()
{
    return value_ != nullptr ? value_->GetCodeName() : AQVString();
}
AQVString APPDSettingValue::GetUserName()
{
    return value_ != nullptr ? value_->GetUserName() : AQVString();
}

void APPDSettingValue::WriteAttributes(trvutils::ADictionary* attributes)
{
    if (value_ != nullptr && attributes != nullptr) {
        value_->WriteAttributes(*attributes);
    }
}

bool APPDSettingValue::GetStringAttribute(AQVString const& key, AQVString& out)
{
    return value_ != nullptr && value_->GetStringAttribute(key, out);
}

bool APPDSettingValue::GetBoolAttribute(AQVString const& key, bool& out)
{
    return value_ != nullptr && value_->GetBoolAttribute(key, out);
}

bool APPDSettingValue::GetIntAttribute(AQVString const& key, std::int64_t& out)
{
    // The local receives the result first, so the caller's `out` stays untouched when there is no
    // value or the key is not found.
    long long value = 0;
    if (value_ == nullptr || !value_->GetIntegerAttribute(key, value)) {
        return false;
    }
    out = value;
    return true;
}

bool APPDSettingValue::GetFloatAttribute(AQVString const& key, double& out)
{
    return value_ != nullptr && value_->GetDoubleAttribute(key, out);
}

bool APPDSettingValue::GetRectAttribute(AQVString const& key, PMRect& out)
{
    return value_ != nullptr && value_->GetRectAttribute(key, out);
}

IPPDSettingValue* APPDICCProfileValue::Create(trvutils::ISettingValue* value) noexcept
{
    return ASharedObject<APPDICCProfileValue>::Create(value);
}

namespace {

struct ColorModelName {
    std::int64_t bits;
    int colorSpace;
    char const* codeName;
    char const* userName;
};

// Both the bits and the colour space must match an entry. Colour space 17 with 16 bits gives
// "RGBW64" and "Advanced Color + W"; colour space 3 with 16 bits has no entry, so the lookup
// returns null.
constexpr ColorModelName kColorModelNames[] = {
    {8, 3, "Gray", "Gray"},
    {8, 1, "RGB", "Color"},
    {8, 17, "RGBW", "Color + W"},
    {16, 1, "RGB48", "Advanced Color"},
    {16, 17, "RGBW64", "Advanced Color + W"},
};

ColorModelName const* FindColorModelName(int colorSpace, std::int64_t bits)
{
    for (auto const& name : kColorModelNames) {
        if (name.colorSpace == colorSpace && name.bits == bits) {
            return &name;
        }
    }
    return nullptr;
}

}  // namespace

APPDColorModelValue::APPDColorModelValue(int colorSpace, std::int64_t bitsPerColor, int colorOrder,
                                         AQVString const& codeName, AQVString const& userName)
    : colorSpace_(colorSpace),
      bitsPerColor_(bitsPerColor),
      colorOrder_(colorOrder),
      codeName_(codeName),
      userName_(userName)
{
}

IPPDSettingValue* APPDColorModelValue::Create(int colorSpace, std::int64_t bitsPerColor, int colorOrder,
                                              AQVString const& codeName, AQVString const& userName) noexcept
{
    return ASharedObject<APPDColorModelValue>::Create(colorSpace, bitsPerColor, colorOrder, codeName, userName);
}

AQVString APPDColorModelValue::GetCodeName()
{
    // A code name passed to the constructor wins. Otherwise the table name is looked up on first
    // use and kept in the member; a pair outside the table leaves the name empty, and the next
    // call searches again.
    if (codeName_.IsEmpty()) {
        if (auto const* name = FindColorModelName(colorSpace_, bitsPerColor_)) {
            codeName_ = AQVString(name->codeName);
        }
    }
    return codeName_;
}

AQVString APPDColorModelValue::GetUserName()
{
    if (userName_.IsEmpty()) {
        if (auto const* name = FindColorModelName(colorSpace_, bitsPerColor_)) {
            userName_ = AQVString(name->userName);
        }
    }
    return userName_;
}

bool APPDColorModelValue::GetIntAttribute(AQVString const& key, std::int64_t& out)
{
    if (key == AQVString("cupsColorOrder")) {
        out = colorOrder_;
    } else if (key == AQVString("cupsColorSpace")) {
        out = colorSpace_;
    } else if (key == AQVString("cupsBitsPerColor")) {
        out = bitsPerColor_;
    } else {
        // Reached for keys other than the three above. The base class has no job-settings value
        // unless SetSettingValue supplied one, so this normally reports false.
        return APPDSettingValue::GetIntAttribute(key, out);
    }
    return true;
}

namespace {

// Truncated towards zero; resolutions beyond the integer range are clamped.
int Dots(double resolution)
{
    // The negated comparison also catches NaN, which compares false with everything and becomes 0.
    // Limits are tested before the cast because converting a double outside the int range is
    // undefined. So 599.9 gives 599, -0.5 gives 0 and 3e9 gives 2147483647.
    if (!(resolution > -2147483648.0)) {
        return resolution != resolution ? 0 : -2147483647 - 1;
    }
    if (resolution >= 2147483647.0) {
        return 2147483647;
    }
    return static_cast<int>(resolution);
}

}  // namespace

IPPDSettingValue* APPDResolutionValue::Create(PMResolution const& resolution) noexcept
{
    return ASharedObject<APPDResolutionValue>::Create(resolution);
}

AQVString APPDResolutionValue::GetCodeName()
{
    // Both numbers go through Dots, so the name agrees with the integer attributes below: 600.9 by
    // 300 gives "600x300dpi".
    std::string text = std::to_string(Dots(resolution_.hRes)) + "x" + std::to_string(Dots(resolution_.vRes)) + "dpi";
    return AQVString(text.c_str());
}

AQVString APPDResolutionValue::GetUserName()
{
    std::string text = std::to_string(Dots(resolution_.hRes)) + " x " + std::to_string(Dots(resolution_.vRes)) + " dpi";
    return AQVString(text.c_str());
}

bool APPDResolutionValue::GetIntAttribute(AQVString const& key, std::int64_t& out)
{
    if (key == AQVString("horizontal-resolution")) {
        out = Dots(resolution_.hRes);
    } else if (key == AQVString("vertical-resolution")) {
        out = Dots(resolution_.vRes);
    } else {
        return APPDSettingValue::GetIntAttribute(key, out);
    }
    return true;
}

// The registry ------------------------------------------------------------

namespace {

ACreatorRegistry<SettingValueCreator>& Registry()
{
    // A function-local static is built on the first call, so a registration made during another
    // source file's static initialisation still finds a constructed registry.
    static ACreatorRegistry<SettingValueCreator> registry;
    return registry;
}

template <class T>
IPPDSettingValue* CreateValue(trvutils::ISettingValue* value)
{
    return ASharedObject<T>::Create(value);
}

// The initialiser exists for its side effect: the lambda registers the creators before normal
// lookups start. The last entry is the one CreateSettingValue falls back to, so its string must
// stay the same in both places.
[[maybe_unused]] bool const kAPPDSettingValueRegistered = [] {
    RegisterSettingValueCreator(AQVString(kQVPaperInfo), &CreateValue<APPDPaperSizeValue>);
    RegisterSettingValueCreator(AQVString(kTRVPaperSource), &CreateValue<APPDPaperSourceValue>);
    RegisterSettingValueCreator(AQVString(kQVPaperType), &CreateValue<APPDPaperTypeValue>);
    RegisterSettingValueCreator(AQVString("PPDSettingValueGenericID"), &CreateValue<APPDSettingValue>);
    return true;
}();

}  // namespace

bool RegisterSettingValueCreator(AQVString const& settingName, SettingValueCreator creator)
{
    return Registry().Register(UTF8Text(settingName), creator);
}

IPPDSettingValue* CreateSettingValue(AQVString const& settingName, trvutils::ISettingValue* value)
{
    auto const& registry = Registry();
    SettingValueCreator creator = registry.Find(UTF8Text(settingName));
    // A setting without its own creator, such as one outside the three paper settings, gets the
    // generic wrapper. The exception below is left for the case where even that entry is absent.
    if (creator == nullptr) {
        creator = registry.Find("PPDSettingValueGenericID");
    }
    if (creator == nullptr) {
        throw trvutils::AQVNotFoundException();
    }
    return creator(value);
}

IPPDSettingValue* CreateColorModelValue(int colorSpace, std::int64_t bitsPerColor, int colorOrder,
                                        AQVString const& codeName, AQVString const& userName) noexcept
{
    return APPDColorModelValue::Create(colorSpace, bitsPerColor, colorOrder, codeName, userName);
}

IPPDSettingValue* CreateResolutionValue(PMResolution const& resolution) noexcept
{
    return APPDResolutionValue::Create(resolution);
}

IPPDSettingValue* CreateICCProfileValue(trvutils::ISettingValue* value) noexcept
{
    return APPDICCProfileValue::Create(value);
}

}  // namespace PPDGeneration
