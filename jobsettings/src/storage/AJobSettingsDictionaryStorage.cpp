/*
 * Saves a whole IJobSettings to one property-list file and rebuilds it from there. Saving asks
 * ASettingDictionaryStorage for a dictionary per setting, adds the heuristics as an ordered list
 * and writes the result in one go. Loading works in phases: it creates every stored setting by
 * name, decodes each one, then adds the heuristics, because the later phases look settings up by
 * name. The graph is opened for changes before the first phase and closed after the last. Both
 * public methods run their bodies through RunPlain, so AQVException types leave in one plain form.
 */
#include "storage/AJobSettingsDictionaryStorage.h"

#include "storage/SettingStoredForms.h"

#include <jobsettings/ASettingDictionaryStorage.h>
#include <jobsettings/IGraphConstructor.h>
#include <jobsettings/IJSHeuristic.h>
#include <jobsettings/IJobSettings.h>
#include <jobsettings/ISetting.h>
#include <jobsettings/ISettingConstructor.h>
#include <jobsettings/SettingsEnumerators.h>
#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/FilePathUtil.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <utility>
#include <vector>

namespace com_trv_cups_disc_printer_util_1_0_0 {

IJobSettingsStorage::~IJobSettingsStorage() = default;

// The concrete class is named only inside this function, so callers need nothing but the
// interface.
IJobSettingsStorage* IJobSettingsStorage::Create(AUrl const& url) noexcept
{
    return ASharedObject<AJobSettingsDictionaryStorage>::Create(url);
}

namespace {

// These two names are the file's root keys and are shared by SaveBody and LoadBody. Changing one
// makes files already written unreadable in that part.
constexpr char const* kSettingsKey = "Settings";
constexpr char const* kHeuristicsKey = "Heuristics";
// The leading zero makes this octal: read and write for the owner, read for everyone else.
constexpr int kFileMode = 0644;

// Callers see the base class only: the family's exceptions leave as plain
// AQVException with the same code, message, line and file.
template <class Body>
void RunPlain(Body body)
{
    try {
        body();
    } catch (AQVException const& failure) {
        // Building a new AQVException cuts the object down to the base type; a bare throw would
        // pass the derived type on. Exceptions outside that family are not caught and leave
        // unchanged.
        throw AQVException(failure);
    }
}

void SaveBody(IJobSettings* jobSettings, AUrl const& url)
{
    ADictionary root;
    root.Create();

    ASharedObjectPtr<ISettingsEnumerator> settings(jobSettings->CreateSettingsEnumerator(), false);
    if (settings) {
        ADictionary settingsDictionary;
        settingsDictionary.Create();
        while (ISetting* setting = settings->Next()) {
            // A fresh storage per setting keeps the dictionaries apart, since Encode replaces the
            // storage's contents only when it completes.
            ASettingDictionaryStorage storage;
            storage.Encode(setting);
            settingsDictionary.SetData(setting->GetCodeName(), storage.GetDictionary());
        }
        root.SetData(AQVString(kSettingsKey), settingsDictionary);
    }

    // Without a graph constructor, or below without a heuristics enumerator, the save ends before
    // the file is touched, so an existing file keeps its contents.
    ASharedObjectPtr<IGraphConstructor> graph(jobSettings->GetGraphConstructor(), false);
    if (!graph) {
        return;
    }
    ASharedObjectPtr<ISetValueHeuristicsEnumerator> heuristics(graph->CreateSetValueHeuristicsEnumerator(), false);
    if (!heuristics) {
        return;
    }
    // The pairs are collected first so that the list can be created with the right size. They also
    // keep the names and dictionaries alive while the loop below passes on their raw CF
    // references.
    std::vector<std::pair<AQVString, ADictionary>> pairs;
    while (IJSSVHeuristic* heuristic = heuristics->Next()) {
        ADictionary data = heuristic->ToDictionary();
        pairs.emplace_back(heuristic->GetSettingName(), std::move(data));
    }
    AArray list(pairs.size());
    for (auto const& [name, data] : pairs) {
        // Each entry is a two-item array, name first and data second, which LoadBody reads back by
        // position. An array keeps the order and lets one setting name occur several times, which
        // a dictionary keyed by name could not.
        AArray element(2);
        element.Append(name.GetCFString());
        element.Append(data.Get());
        list.Append(element.Get());
    }
    root.SetData(AQVString(kHeuristicsKey), list);

    TRVCFOwner<CFDataRef> bytes = root.GetPropertyList(kCFPropertyListBinaryFormat_v1_0);
    // A failed conversion to bytes and a failed write are reported alike. The null test comes
    // first so that the file function never receives null data.
    if (bytes.get() == nullptr || !FilePathUtil::CreateFileAtURL(url, true, kFileMode, bytes.get())) {
        throw AQVException(kTamselNotFoundError, "The job-settings cache file cannot be written", __LINE__, __FILE__);
    }
}

// Keys of the settings dictionary, each checked to be a string.
std::vector<AQVString> SettingNames(ADictionary const& settings)
{
    CFDictionaryRef dictionary = settings.Get();
    CFIndex const count = CFDictionaryGetCount(dictionary);
    std::vector<void const*> keys(static_cast<std::size_t>(count));
    if (count > 0) {
        // Passing null for the values asks for the keys alone. CFDictionary promises no order for
        // them, so the names come out in an arbitrary sequence and callers must not depend on it.
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    }
    std::vector<AQVString> names;
    names.reserve(keys.size());
    for (void const* key : keys) {
        names.push_back(stored::StringItem(key));
    }
    return names;
}

void LoadBody(IJobSettings* jobSettings, AUrl const& url)
{
    ASharedObjectPtr<IGraphConstructor> graph(jobSettings->GetGraphConstructor(), false);
    if (!graph) {
        return;
    }
    // Opens the graph for AddSetting and AddSetValueHeuristic; the matching SetImmutable is the
    // last step of this function.
    graph->SetMutable();

    // An empty URL is not asked for data and ends in the same error as a file that cannot be read.
    TRVCFOwner<CFDataRef> bytes(url.IsEmpty() ? nullptr : url.CreateData());
    if (bytes.get() == nullptr) {
        throw AQVException(kTamselNotFoundError, "The job-settings cache file cannot be read", __LINE__, __FILE__);
    }
    ADictionary root;
    // The flag joins two outcomes, a parser exception and a parse that leaves no dictionary, into
    // the single error below.
    bool read = false;
    try {
        root.FromPropertyList(bytes.get());
        read = root.Get() != nullptr;
    } catch (AQVException const&) {
        read = false;
    }
    if (!read) {
        throw AQVBadParameterException("The job-settings cache file is not a property list with a dictionary at "
                                       "its root",
                                       __LINE__, __FILE__);
    }

    ADictionary const settings = stored::DictionaryItemToRead(stored::Lookup(root, kSettingsKey));

    // Every setting exists before the first decode: decoding resolves names.
    for (AQVString const& name : SettingNames(settings)) {
        ISetting* setting = ISetting::Create();
        if (setting == nullptr) {
            throw AQVBadParameterException();
        }
        ASharedObjectPtr<ISettingConstructor> constructor(setting->GetConstructor(), false);
        if (!constructor) {
            // The new setting is held by a plain pointer, so its creation reference has to be
            // given back by hand before leaving.
            setting->Release();
            throw AQVBadParameterException();
        }
        // Until AddSetting has returned, the reference still belongs to this loop, so a failure in
        // either call must release it. After success it must not be released here.
        try {
            constructor->SetCodeName(name);
            graph->AddSetting(setting);  // takes over the creation reference
        } catch (...) {
            setting->Release();
            throw;
        }
    }

    ASharedObjectPtr<ISettingsEnumerator> enumerator(jobSettings->CreateSettingsEnumerator(), false);
    if (enumerator) {
        // Walks the settings of the job settings and not the file's names, so each stored
        // dictionary is matched through the code name.
        while (ISetting* setting = enumerator->Next()) {
            AQVString const name = setting->GetCodeName();
            if (!settings.ContainsKey(name)) {
                continue;  // made by another setting's decode, not stored itself
            }
            ASettingDictionaryStorage storage(stored::DictionaryItemToRead(stored::Lookup(settings, name)));
            storage.Decode(setting);
        }
    }

    AArray list(stored::ArrayItem(stored::Lookup(root, kHeuristicsKey)));
    // Every entry is unpacked and type-checked before the first heuristic is added, so a malformed
    // entry anywhere in the list means none of them is added.
    std::vector<std::pair<AQVString, ADictionary>> pairs;
    for (unsigned long long i = 0; i < list.GetCount(); ++i) {
        AArray element(stored::ArrayItem(list.GetValue(i)));
        AQVString name = stored::StringItem(element.GetValue(0));
        pairs.emplace_back(std::move(name), stored::DictionaryItem(element.GetValue(1)));
    }
    for (auto const& [name, data] : pairs) {
        graph->AddSetValueHeuristic(data, name);
    }
    // Reached only when all phases went through, since a failure leaves the function earlier.
    graph->SetImmutable();
}

}  // namespace

AJobSettingsDictionaryStorage::AJobSettingsDictionaryStorage() = default;

AJobSettingsDictionaryStorage::AJobSettingsDictionaryStorage(AUrl const& url) : url_(url) {}

AJobSettingsDictionaryStorage::~AJobSettingsDictionaryStorage() = default;

void AJobSettingsDictionaryStorage::Save(IJobSettings* jobSettings)
{
    // A null argument is ignored without an error, and no file is touched.
    if (jobSettings == nullptr) {
        return;
    }
    RunPlain([&] { SaveBody(jobSettings, url_); });
}

void AJobSettingsDictionaryStorage::Load(IJobSettings* jobSettings)
{
    if (jobSettings == nullptr) {
        return;
    }
    RunPlain([&] { LoadBody(jobSettings, url_); });
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
