/*
 * Routes each question about a job setting to a handler and supplies the stock handlers that
 * translate between stored items and setting values. Three tables, for reading, writing and
 * presence, are keyed by setting code name, with "*" as the fallback entry. A public query finds
 * the handler, the handler calls a reader or one of the key methods, and these reach the store
 * through GetValue, SetValue, RemoveValue and Contains. Handlers must be registered before the
 * first query. Values found in a setting are retained before they are returned.
 */
#include <printerdb/ASettingsContainerBase.h>

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/ISettingValueComparator.h>
#include <jobsettings/SettingCodeNames.h>
#include <jobsettings/SettingValueComparatorFactory.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/SettingValueFunctors.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/ICupsIccProfileSpecifier.h>
#include <trvutils/SystemVersion.h>

#include <memory>
#include <vector>

using namespace trvutils::codenames;
using trvutils::AQVString;
using trvutils::ISetting;
using trvutils::ISettingValue;

namespace {

AQVString const kAnySetting("*");

// Lookup of a handler: the setting's own entry, else "*".
template <class Map>
typename Map::mapped_type const* FindHandler(Map const& table, ISetting const& setting)
{
    // A specific entry replaces "*" entirely: if its handler returns null or false, the "*"
    // handler is not tried afterwards.
    auto found = table.find(setting.GetCodeName());
    if (found == table.end()) {
        found = table.find(kAnySetting);
    }
    return found != table.end() ? &found->second : nullptr;
}

template <class Map, class Callable>
bool Insert(Map& table, AQVString const& name, Callable callable)
{
    // emplace keeps an entry that is already there, so a second registration under the same name
    // returns false and the first handler stays in force. Replacing a handler takes a removal
    // first.
    return table.emplace(name, std::move(callable)).second;
}

ISetting& Mutable(ISetting const& setting)
{
    return const_cast<ISetting&>(setting);
}

// Adds the reference that the caller will release, as the lookups hand back a value held by the
// setting. Null passes through, so a lookup that may fail can be wrapped directly.
ISettingValue* Retained(ISettingValue* value)
{
    if (value != nullptr) {
        value->Retain();
    }
    return value;
}

ISettingValue* FindByCodeName(ISetting const& setting, char const* codeName)
{
    AQVString name(codeName);
    CFStringRef cf = name.GetCFString();
    return Retained(Mutable(setting).FindValueByCodeName(cf));
}

ISettingValue* FindWith(ISetting const& setting, trvutils::ISettingValueComparator* comparator)
{
    // Takes over the comparator, which is needed only during the lookup, and deletes it on every
    // path.
    std::unique_ptr<trvutils::ISettingValueComparator> owner(comparator);
    if (owner == nullptr) {
        return nullptr;
    }
    return Retained(Mutable(setting).FindValue(owner.get()));
}

}  // namespace

ASettingsContainerBase::~ASettingsContainerBase() = default;

bool ASettingsContainerBase::Contains(CFStringRef key) const
{
    return key != nullptr && GetValue(key) != nullptr;
}

bool ASettingsContainerBase::GetString(CFStringRef key, AQVString& text) const
{
    CFTypeRef item = key != nullptr ? GetValue(key) : nullptr;
    if (item == nullptr || CFGetTypeID(item) != CFStringGetTypeID()) {
        return false;
    }
    text = AQVString(static_cast<CFStringRef>(item));
    return true;
}

// Containers answer; they never raise to the job settings that ask them.
bool ASettingsContainerBase::ContainsSetting(ISetting const& setting) const
{
    try {
        PresenceTest const* test = FindHandler(presenceTests_, setting);
        return test != nullptr && (*test)(setting);
    } catch (...) {
        return false;
    }
}

ISettingValue* ASettingsContainerBase::GetSettingValue(ISetting const& setting) const
{
    try {
        Getter const* getter = FindHandler(getters_, setting);
        return getter != nullptr ? (*getter)(setting) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool ASettingsContainerBase::SetSettingValue(ISetting const& setting, ISettingValue const* value)
{
    try {
        Setter const* setter = FindHandler(setters_, setting);
        // With neither an own entry nor "*" the write counts as successful, whereas a missing
        // getter gives null and a missing presence test gives false.
        return setter == nullptr || (*setter)(setting, value);
    } catch (...) {
        return false;
    }
}

ISettingValue* ASettingsContainerBase::ReadValueForKey(ISetting const& setting, AQVString const& key) const
{
    AQVString text;
    if (!GetString(key.GetCFString(), text)) {
        return nullptr;
    }
    return trvutils::SettingValueFactory::CreateFromStringRepresentation(text, &setting, false);
}

bool ASettingsContainerBase::WriteValueForKey(ISetting const&, AQVString const& key, ISettingValue const* value)
{
    // A null value clears the setting, so the stored item is removed rather than written as empty
    // text.
    if (value == nullptr) {
        return RemoveValue(key.GetCFString());
    }
    AQVString text = value->GetStringRepresentation();
    return SetValue(key.GetCFString(), text.GetCFString());
}

bool ASettingsContainerBase::HasValueForKey(ISetting const&, AQVString const& key) const
{
    return Contains(key.GetCFString());
}

// Reports no mode by default, which makes both duplex readers return null. A container that knows
// the mode has to override this and fill in the number.
bool ASettingsContainerBase::GetDuplexMode(int&) const
{
    return false;
}

bool ASettingsContainerBase::IsSystemDuplexing() const
{
    bool const fromSystem = trvutils::GetSystemVersion() > 0x105F;
    AQVString text;
    AQVString key(kQVSystemDuplexing);
    // Stored text wins over the system version: "true" gives true and other text gives false.
    // Without text, version 0x105F gives false and 0x1060 gives true.
    if (Contains(key.GetCFString()) && GetString(key.GetCFString(), text)) {
        return text == AQVString("true");
    }
    return fromSystem;
}

void ASettingsContainerBase::RegisterHandlers()
{
    // The "*" handlers take the key from the setting at call time, so one entry serves all
    // settings that have none of their own. They go through the three key methods, so a derived
    // class can change the outcome by overriding those.
    AddHandlers(
        kAnySetting, [this](ISetting const& setting) { return ReadValueForKey(setting, setting.GetCodeName()); },
        [this](ISetting const& setting, ISettingValue const* value) {
            return WriteValueForKey(setting, setting.GetCodeName(), value);
        },
        [this](ISetting const& setting) { return HasValueForKey(setting, setting.GetCodeName()); });
}

void ASettingsContainerBase::UnregisterHandlers()
{
    RemoveHandlers(kAnySetting);
}

bool ASettingsContainerBase::AddHandlers(AQVString const& name, Getter getter, Setter setter, PresenceTest test)
{
    // The results are stored before they are combined; with the calls inside the && expression, a
    // first failure would skip the remaining tables. If a name is already in one table, the other
    // two still receive their handlers.
    bool const getterAdded = AddGetter(name, std::move(getter));
    bool const setterAdded = AddSetter(name, std::move(setter));
    bool const testAdded = AddPresenceTest(name, std::move(test));
    return getterAdded && setterAdded && testAdded;
}

bool ASettingsContainerBase::AddGetter(AQVString const& name, Getter getter)
{
    return Insert(getters_, name, std::move(getter));
}

bool ASettingsContainerBase::AddSetter(AQVString const& name, Setter setter)
{
    return Insert(setters_, name, std::move(setter));
}

bool ASettingsContainerBase::AddPresenceTest(AQVString const& name, PresenceTest test)
{
    return Insert(presenceTests_, name, std::move(test));
}

bool ASettingsContainerBase::RemoveHandlers(AQVString const& name)
{
    bool const getterRemoved = RemoveGetter(name);
    bool const setterRemoved = RemoveSetter(name);
    bool const testRemoved = RemovePresenceTest(name);
    return getterRemoved && setterRemoved && testRemoved;
}

bool ASettingsContainerBase::RemoveGetter(AQVString const& name)
{
    return getters_.erase(name) != 0;
}

bool ASettingsContainerBase::RemoveSetter(AQVString const& name)
{
    return setters_.erase(name) != 0;
}

bool ASettingsContainerBase::RemovePresenceTest(AQVString const& name)
{
    return presenceTests_.erase(name) != 0;
}

bool ASettingsContainerBase::AddKeyHandlers(AQVString const& name, AQVString const& key)
{
    // Here name selects the handler and key selects the stored item, so the two may differ. The
    // lambdas copy key because the reference parameter may be gone by the time they run.
    return AddHandlers(
        name, [this, key](ISetting const& setting) { return ReadValueForKey(setting, key); },
        [this, key](ISetting const& setting, ISettingValue const* value) {
            return WriteValueForKey(setting, key, value);
        },
        BindPresence(key));
}

ASettingsContainerBase::Getter ASettingsContainerBase::BindReader(KeyReader reader, AQVString const& key) const
{
    // The closure keeps a copy of key but a bare this pointer, so it must not be called after the
    // container is destroyed.
    return [this, reader, key](ISetting const& setting) { return (this->*reader)(setting, key); };
}

ASettingsContainerBase::Setter ASettingsContainerBase::BindIgnoreWrite(AQVString const& key)
{
    return
        [this, key](ISetting const& setting, ISettingValue const* value) { return IgnoreWrite(setting, key, value); };
}

ASettingsContainerBase::PresenceTest ASettingsContainerBase::BindPresence(AQVString const& key) const
{
    return [this, key](ISetting const& setting) { return HasValueForKey(setting, key); };
}

bool ASettingsContainerBase::IgnoreWrite(ISetting const&, AQVString const&, ISettingValue const*)
{
    return false;
}

ISettingValue* ASettingsContainerBase::ReadDuplexTumbleValue(ISetting const& setting, AQVString const&) const
{
    int mode = 1;
    if (!GetDuplexMode(mode)) {
        return nullptr;
    }
    char const* codeName = "simplex";
    switch (mode) {
    // Mode 1 and numbers outside 2 to 4 keep the initial choice; for instance, 7 reads as simplex.
    case 3:
        codeName = "duplex-tumble";
        break;
    case 4:
        codeName = "simplex-tumble";
        break;
    case 2:
        codeName = "duplex";
        break;
    default:
        break;
    }
    ISettingValue* result = FindByCodeName(setting, codeName);
    trvutils::IJobSettings* job = setting.GetJobSettings();
    ISetting* tumble = job != nullptr ? job->SettingFromCodeName(AQVString(kQVTumbleMode)) : nullptr;
    // Reading has a side effect here: under system duplexing the tumble setting of the same job
    // gets weight 10000, even when the lookup above found no value.
    if (tumble != nullptr && IsSystemDuplexing()) {
        tumble->SetWeight(10000);
    }
    return result;
}

ISettingValue* ASettingsContainerBase::ReadDuplexValue(ISetting const& setting, AQVString const&) const
{
    int mode = 1;
    if (!GetDuplexMode(mode)) {
        return nullptr;
    }
    // Modes 2 and 3 give true, while 4, the tumbled simplex, gives false just like 1.
    return FindByCodeName(setting, mode == 2 || mode == 3 ? "true" : "false");
}

ISettingValue* ASettingsContainerBase::ReadColorMatchingValue(ISetting const& setting, AQVString const& key) const
{
    AQVString text;
    GetString(key.GetCFString(), text);  // a missing or non-text item reads as empty
    char const* codeName = "AP_Unsupported";
    // Stored text and code name differ for ColorSync only: AP_ColorSyncColorMatching becomes
    // AP_ColorSyncMatching, while the other two keep their names. Unknown or empty text stays at
    // AP_Unsupported.
    if (text == AQVString("AP_ColorSyncColorMatching")) {
        codeName = "AP_ColorSyncMatching";
    } else if (text == AQVString("AP_VendorColorMatching")) {
        codeName = "AP_VendorColorMatching";
    } else if (text == AQVString("AP_ApplicationColorMatching")) {
        codeName = "AP_ApplicationColorMatching";
    }
    return FindByCodeName(setting, codeName);
}

ISettingValue* ASettingsContainerBase::ReadMediaTypeValue(ISetting const& setting, AQVString const& key) const
{
    CFTypeRef item = GetValue(key.GetCFString());
    if (item == nullptr) {
        return nullptr;
    }
    AQVString text;
    if (!GetString(key.GetCFString(), text)) {
        return nullptr;
    }
    // The word "custom" is only a marker: the real text is in CustomMediaType and overwrites it.
    // Without that second item there is nothing to build a value from.
    if (text == AQVString("custom") && !GetString(AQVString("CustomMediaType").GetCFString(), text)) {
        return nullptr;
    }
    ASharedObjectPtr<ISettingValue> value(
        trvutils::SettingValueFactory::CreateFromStringRepresentation(text, &setting, true), false);
    if (value.Get() == nullptr) {
        return nullptr;
    }
    ISetting& target = Mutable(setting);
    std::vector<ISettingValue*> const& all = target.GetAllValues(true).values;
    bool member = false;
    // A value equal to one in the list can be returned as it is. When the list is empty, it is
    // enough that the setting has a current value.
    if (!all.empty()) {
        trvutils::ASettingValueEqual equal;
        for (ISettingValue* candidate : all) {
            if (equal(candidate, value.Get())) {
                member = true;
                break;
            }
        }
    } else {
        member = target.GetValue() != nullptr;
    }
    if (member) {
        return Retained(value.Get());
    }
    AQVString deviceID;
    AQVString dummyName;
    AQVString originalName;
    value->GetStringAttribute(AQVString("DeviceID"), deviceID);
    value->GetStringAttribute(AQVString("DummyMediaName"), dummyName);
    value->GetStringAttribute(AQVString("OriginalMediaName"), originalName);
    // An unlisted value must describe itself before it can be added. It needs all three
    // attributes, and the two media it names must already be among the setting's values; otherwise
    // the result is null.
    if (deviceID.IsEmpty() || dummyName.IsEmpty() || originalName.IsEmpty()) {
        return nullptr;
    }
    CFStringRef dummyCF = dummyName.GetCFString();
    CFStringRef originalCF = originalName.GetCFString();
    ISettingValue* like = target.FindValueByCodeName(dummyCF);
    ISettingValue* alternative = target.FindValueByCodeName(originalCF);
    ASharedObjectPtr<trvutils::ISettingConstructor> constructor(target.GetConstructor(), false);
    if (like == nullptr || alternative == nullptr || constructor.Get() == nullptr) {
        return nullptr;
    }
    // Despite the const parameter, this read changes the setting, since the new value is added
    // through its constructor object.
    constructor->AddValueLike(value.Get(), like, alternative, {AQVString(kQVColorSyncProfile)});
    return Retained(value.Get());
}

ISettingValue* ASettingsContainerBase::ReadMirrorValue(ISetting const& setting, AQVString const& key) const
{
    // Only the presence of the mirror item counts; its content is not read. Version 0x104F or
    // lower then looks for the true value, and a higher one for the false value.
    if (Contains(AQVString("mirror").GetCFString())) {
        bool const olderThan105 = trvutils::GetSystemVersion() <= 0x104F;
        return FindWith(setting, trvutils::SettingValueComparatorFactory::CreateBoolCmp(olderThan105));
    }
    return ReadValueForKey(setting, key);
}

ISettingValue* ASettingsContainerBase::ReadColorProfileValue(ISetting const& setting, AQVString const& key) const
{
    ASharedObjectPtr<ISettingValue> value(ReadValueForKey(setting, key), false);
    if (value.Get() == nullptr) {
        return nullptr;
    }
    bool isCustom = false;
    // A value without the IsCustom attribute is dropped, a custom one is final, and only a
    // non-custom one goes on to the profile keys below.
    if (!value->GetBoolAttribute(AQVString("IsCustom"), isCustom)) {
        return nullptr;
    }
    if (isCustom) {
        return Retained(value.Get());
    }

    AQVString text;
    ASharedObjectPtr<trvutils::ICupsIccProfileSpecifierFactory> factory;
    // Leaves text and factory set for the steps below. "None" in any letter case clears text,
    // which lets the next key be tried, and an absent key changes nothing.
    auto takeProfileKey = [&](char const* profileKey, trvutils::ICupsIccProfileSpecifierFactory* (*make)()) {
        AQVString name(profileKey);
        if (!Contains(name.GetCFString())) {
            return;
        }
        text.Clear();
        GetString(name.GetCFString(), text);
        if (text.Compare("None", kCFCompareCaseInsensitive) != kCFCompareEqualTo) {
            factory = ASharedObjectPtr<trvutils::ICupsIccProfileSpecifierFactory>(make(), false);
        } else {
            text.Clear();
        }
    };
    takeProfileKey("TRVICCProfileId2", &trvutils::ICupsIccProfileSpecifierFactory::CreateFactoryV2);
    // The second key is used only if the first was absent, "None" or empty. With TRVICCProfileId2
    // set to "none" and text under the other key, the V1 factory reads that text.
    if (text.IsEmpty()) {
        takeProfileKey(kQVICCProfileId, &trvutils::ICupsIccProfileSpecifierFactory::CreateFactoryV1);
    }

    if (factory.Get() != nullptr) {
        try {
            ASharedObjectPtr<trvutils::ICupsIccProfileSpecifier> specifier(factory->CreateSpecifier(text), false);
            if (specifier.Get() != nullptr) {
                long long const id = specifier->GetProfileID();
                value = ASharedObjectPtr<ISettingValue>(
                    FindWith(setting, trvutils::SettingValueComparatorFactory::CreateProfileIDCmp(id)), false);
            }
        } catch (...) {
            // An unreadable profile text leaves the value as read.
        }
    }
    // Null here means that a profile ID was read but the lookup by that ID gave no value, so the
    // setting's default takes its place.
    if (value.Get() == nullptr) {
        return Retained(Mutable(setting).GetDefaultValue());
    }
    return Retained(value.Get());
}
