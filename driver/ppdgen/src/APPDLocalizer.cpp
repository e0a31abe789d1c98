// The localizer: strings tables per locale identifier, in loading order.
#include <ppdgen/IPPDLocalizer.h>

#include <trvutils/AArray.h>
#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>
#include <trvutils/AUrl.h>

#include <map>

namespace PPDGeneration {

using trvutils::AArray;
using trvutils::ABundle;
using trvutils::ADictionary;
using trvutils::AUrl;

namespace {

// PrintCore sits inside the ApplicationServices umbrella framework, hence the nested path.
char const* const kPrintFramework =
    "/System/Library/Frameworks/ApplicationServices.framework/Frameworks/PrintCore.framework";

// Files each table under a locale identifier and looks it up under one. Loading, selecting and
// translating all convert names with LanguageToLocaleIdentifier, so they must go on using the same
// conversion or lookups will miss.
class APPDLocalizer : public IPPDLocalizer {
public:
    explicit APPDLocalizer(PPDStringsBundles places) : places_(std::move(places)) {}

    AQVString Translate(AQVString const& key, AQVString const& language) override;
    void AddStringsTables(ABundle const& bundle, AQVString const& table) override;
    AQVString GetLanguage() override { return selected_; }
    void SetLanguage(AQVString const& language) override;
    void GetLanguages(std::vector<AQVString>& languages) override;
    void LoadDefaultStringsTables() override;

private:
    void LoadTable(AUrl const& url, AQVString const& identifier);

    PPDStringsBundles places_;
    // The order inside a list is the order of precedence: the table loaded first wins. A key
    // exists just for languages with at least one table that could be read.
    std::map<AQVString, std::vector<ADictionary>> tables_;
    AQVString selected_;  // a key of tables_, or empty
};

// An empty path or one that does not exist gives an empty bundle, which AddStringsTables ignores,
// so callers need no test.
ABundle BundleAt(AQVString const& path)
{
    if (path.IsEmpty())
        return ABundle();
    AUrl url(path, true, kCFURLPOSIXPathStyle);
    return url.Exists() ? ABundle(url) : ABundle();
}

AQVString Translated(ADictionary const& table, AQVString const& key)
{
    CFDictionaryRef dictionary = table.Get();
    // A missing key gives null, which must be ruled out before CFGetTypeID is called. A value that
    // is not a string counts as no translation.
    CFTypeRef value = dictionary ? CFDictionaryGetValue(dictionary, key.GetCFString()) : nullptr;
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        return AQVString();
    return AQVString(static_cast<CFStringRef>(value));
}

AQVString APPDLocalizer::Translate(AQVString const& key, AQVString const& language)
{
    try {
        // An empty language argument stands for the one chosen with SetLanguage.
        AQVString id = LanguageToLocaleIdentifier(language.IsEmpty() ? GetLanguage() : language);
        // Uses find and not the index operator, which would create an empty entry for an unknown
        // language and make GetLanguages report it.
        auto found = tables_.find(id);
        if (found == tables_.end())
            return key;
        for (ADictionary const& table : found->second) {
            // The first table that has the key settles the result. If its entry is empty or no
            // string, the key itself is returned and later tables are not asked.
            if (table.ContainsKey(key)) {
                AQVString text = Translated(table, key);
                return text.IsEmpty() ? key : text;
            }
        }
    } catch (...) {
    }
    // Also reached after an exception, so a failed lookup shows the untranslated key and never
    // raises an error.
    return key;
}

// The bundle lookup falls back to the folders of other languages; a table
// counts only from the localization's own folder or from the bundle's
// unlocalized resources.
void APPDLocalizer::AddStringsTables(ABundle const& bundle, AQVString const& table)
{
    if (bundle.GetCFBundle() == nullptr)
        return;
    AQVString name = table.IsEmpty() ? AQVString("Localizable") : table;
    AArray localizations = bundle.GetLocalizationNames();
    std::vector<std::pair<AQVString, AQVString>> wanted;  // localization, identifier
    // A bundle that lists no localizations is treated as English, for the lookup as well as for
    // the identifier.
    if (localizations.GetCount() == 0) {
        wanted.emplace_back(AQVString("en"), AQVString("en"));
    } else {
        for (unsigned long long k = 0; k < localizations.GetCount(); ++k) {
            CFTypeRef value = static_cast<CFTypeRef>(localizations.GetValue(k));
            if (CFGetTypeID(value) != CFStringGetTypeID())
                continue;
            AQVString localization(static_cast<CFStringRef>(value));
            // Both forms are needed: the bundle's own spelling finds the folder, the identifier
            // becomes the key of the table.
            wanted.emplace_back(localization, LanguageToLocaleIdentifier(localization));
        }
    }
    for (auto const& [localization, identifier] : wanted) {
        AUrl url = bundle.GetResourceForLocalization(name, AQVString("strings"), localization);
        if (url.IsEmpty())
            continue;
        AUrl folder(url);
        folder.DeleteLastComponent();
        AQVString folderName = folder.GetLastComponent();
        AQVString const suffix(".lproj");
        // Tests for a name ending in ".lproj". For "de.lproj", 8 characters long, the search
        // starts at 8 - 6 = 2 and succeeds; "Resources" fails and counts as unlocalized. The
        // length test comes first so that the start position cannot fall below zero.
        bool languageFolder = folderName.GetLength() > suffix.GetLength() &&
            folderName.Find(suffix, folderName.GetLength() - suffix.GetLength(), true, false) >= 0;
        // If "fr" was asked for and the file lies in "en.lproj", it is skipped; otherwise English
        // texts would be filed as French.
        if (languageFolder && folderName != localization + ".lproj")
            continue;
        LoadTable(url, identifier);
    }
}

void APPDLocalizer::LoadTable(AUrl const& url, AQVString const& identifier)
{
    // The owner takes the created data and releases it on every way out of the function.
    TRVCFOwner<CFDataRef> data(url.CreateData());
    if (data.get() == nullptr)
        return;
    try {
        ADictionary table;
        table.FromXML(data.get());
        // Runs after the parsing, so a table that fails to parse creates no entry for its
        // language.
        tables_[identifier].push_back(table);
    } catch (...) {
        // An unreadable table is skipped.
    }
}

void APPDLocalizer::SetLanguage(AQVString const& language)
{
    // Falls back from the wanted language to "en" and then to no selection. It can choose only
    // among loaded tables, so it has to run after they are loaded.
    AQVString id = LanguageToLocaleIdentifier(language);
    if (tables_.count(id) != 0)
        selected_ = id;
    else if (tables_.count(AQVString("en")) != 0)
        selected_ = AQVString("en");
    else
        selected_.Clear();
}

void APPDLocalizer::GetLanguages(std::vector<AQVString>& languages)
{
    languages.clear();
    // The map is sorted, so the languages come out in key order and not in the order of loading.
    for (auto const& entry : tables_)
        languages.push_back(entry.first);
}

void APPDLocalizer::LoadDefaultStringsTables()
{
    // The order of these calls decides which text wins for a key found in several places: the
    // print framework, then the PDE plug-in, then the driver itself.
    AddStringsTables(BundleAt(places_.printFramework), AQVString());
    // An empty driver path means the main bundle of the running process.
    ABundle driver = places_.driver.IsEmpty() ? ABundle::MainBundle() : BundleAt(places_.driver);
    AQVString driverPath = driver.GetUrl().GetSystemPath(kCFURLPOSIXPathStyle);
    // Without a path for the driver there is nothing to build the plug-in path from, so this step
    // is left out.
    if (!driverPath.IsEmpty())
        AddStringsTables(BundleAt(driverPath + "/Contents/PlugIns/PDE.plugin"), AQVString());
    AddStringsTables(driver, AQVString());
}

}  // namespace

PPDStringsBundles DefaultStringsBundles()
{
    return PPDStringsBundles{AQVString(kPrintFramework), AQVString()};
}

IPPDLocalizer* IPPDLocalizer::Create()
{
    return Create(DefaultStringsBundles());
}

IPPDLocalizer* IPPDLocalizer::Create(PPDStringsBundles const& places)
{
    try {
        IPPDLocalizer* localizer = ASharedObject<APPDLocalizer>::Create(places);
        if (localizer == nullptr)
            return nullptr;
        try {
            // Loading must come first, because SetLanguage accepts just a language that already
            // has a table.
            localizer->LoadDefaultStringsTables();
            localizer->SetLanguage(AQVString("en"));
        } catch (...) {
            // The object already exists at this point, so its reference is given back before the
            // failure is reported as null.
            localizer->Release();
            return nullptr;
        }
        return localizer;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace PPDGeneration
