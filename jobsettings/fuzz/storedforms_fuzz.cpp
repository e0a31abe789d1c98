// Stored forms of setting values and value reference maps, as the job
// settings cache file holds them: the input is read as a property list; a
// dictionary is decoded as a value of every registered class and written
// and read once more, an array is decoded as a value reference map and
// written and read once more. Both round trips must agree.
#include "../tests/SettingStubs.h"

#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingValue.h>
#include <jobsettings/SettingValueFactory.h>
#include <jobsettings/ValueRefMap.h>
#include <trvutils/AArray.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;

namespace {

class Setting;

class JobSettings : public test_support::StubJobSettings {
public:
    long Retain() override { return 1; }
    long Release() override { return 1; }
    trv::ISetting* SettingFromCodeName(trv::AQVString const& codeName) noexcept override;

    std::map<std::string, Setting*> settings;
};

// Known to its job settings by its code name.
class Setting : public test_support::NamedStubSetting {
public:
    Setting(char const* name, JobSettings* jobSettings) : NamedStubSetting(name, jobSettings)
    {
        jobSettings->settings[name] = this;
    }
};

trv::ISetting* JobSettings::SettingFromCodeName(trv::AQVString const& codeName) noexcept
{
    auto it = settings.find(codeName.GetUTF8String());
    return it == settings.end() ? nullptr : it->second;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void ValuesFrom(CFDictionaryRef dictionary)
{
    std::vector<std::string> classes;
    trv::SettingValueFactory::GetRegisteredClassNames(classes);
    for (std::string const& name : classes) {
        trv::AQVString const className(name.c_str());
        ASharedObjectPtr<trv::ISettingValue> const value(
            trv::SettingValueFactory::CreateFromCFRepresentation(className, dictionary), false);
        if (!value) {
            continue;
        }
        TRVCFOwner<CFDictionaryRef> const coded(value->CopyCFRepresentation());
        ASharedObjectPtr<trv::ISettingValue> const again(
            trv::SettingValueFactory::CreateFromCFRepresentation(className, coded.get()), false);
        Check(again && again->IsEqual(value.Get()));
        TRVCFOwner<CFDictionaryRef> const recoded(again->CopyCFRepresentation());
        Check(CFEqual(coded.get(), recoded.get()));

        trv::ADictionary attributes;
        try {
            value->WriteAttributes(attributes);
        } catch (trv::AQVException const&) {
            continue;  // a colour profile ID without a qualifier
        }
        ASharedObjectPtr<trv::ISettingValue> const rebuilt(
            trv::SettingValueFactory::CreateWithAttributes(className, attributes), false);
        value->GetStringRepresentation();
    }
}

void MapFrom(CFArrayRef array)
{
    JobSettings jobSettings;
    Setting owner("QVQuality", &jobSettings);
    Setting color("QVColor", &jobSettings);
    Setting type("QVPaperType", &jobSettings);
    owner.dependencies = {&type, &color};

    trv::ValueRefMap map(&owner);
    try {
        map.Decode(trv::AArray(array));
    } catch (trv::AQVException const&) {
        return;
    }
    Check(map.IsConsistent(&jobSettings));
    trv::AArray encoded;
    map.Encode(encoded);
    trv::ValueRefMap again(&owner);
    again.Decode(encoded);
    Check(again == map);
    // Every path matches itself; a map without paths iterates once, with an
    // empty combination that matches nothing.
    for (auto const& combination : map) {
        Check(map.Matches(combination) == !combination.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    TRVCFOwner<CFDataRef> const bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
    if (bytes.get() == nullptr) {
        return 0;
    }
    TRVCFOwner<CFPropertyListRef> const plist(
        CFPropertyListCreateWithData(nullptr, bytes.get(), kCFPropertyListImmutable, nullptr, nullptr));
    if (plist.get() == nullptr) {
        return 0;
    }
    CFTypeID const type = CFGetTypeID(plist.get());
    if (type == CFDictionaryGetTypeID()) {
        ValuesFrom(static_cast<CFDictionaryRef>(plist.get()));
    } else if (type == CFArrayGetTypeID()) {
        MapFrom(static_cast<CFArrayRef>(plist.get()));
    }
    return 0;
}
