// The localizer of a PPD document: the "Localizable" strings tables of the
// print framework, the print dialog extension and the driver bundle, per
// locale identifier. A translation comes from the first table of the
// language that has the key; there is no fallback to another language.
#ifndef PPDGEN_IPPDLOCALIZER_H
#define PPDGEN_IPPDLOCALIZER_H

#include <trvutils/ABundle.h>
#include <trvutils/AQVString.h>

#include <vector>

namespace PPDGeneration {

using trvutils::AQVString;

// Where the three strings bundles are looked for. The dialog extension is
// the bundle "Contents/PlugIns/PDE.plugin" below the driver bundle.
struct PPDStringsBundles {
    AQVString printFramework;  // empty: none
    AQVString driver;          // empty: the main bundle
};

// The system's places: the print framework of the system and the main bundle.
PPDStringsBundles DefaultStringsBundles();

class IPPDLocalizer {
public:
    // A localizer with the tables of the default places (or of the given
    // ones) and the language "en" selected; null when it cannot be made.
    static IPPDLocalizer* Create();
    static IPPDLocalizer* Create(PPDStringsBundles const& places);

    virtual long Retain() = 0;
    virtual long Release() = 0;
    // The key's text in the language (empty: the selected language); the key
    // itself when no table of that language has a non-empty text for it.
    virtual AQVString Translate(AQVString const& key, AQVString const& language) = 0;
    // Loads the table (empty: "Localizable") of each of the bundle's
    // localizations, or its "en" table when it lists none.
    virtual void AddStringsTables(trvutils::ABundle const& bundle, AQVString const& table) = 0;
    // The selected locale identifier; empty when none is selected.
    virtual AQVString GetLanguage() = 0;
    // Selects the language's tables, else those of "en", else none.
    virtual void SetLanguage(AQVString const& language) = 0;
    // Every locale identifier with tables, in sorted order.
    virtual void GetLanguages(std::vector<AQVString>& languages) = 0;
    virtual ~IPPDLocalizer() = default;
    virtual void LoadDefaultStringsTables() = 0;
};

// "Chinese_Simplified" -> "zh_CN", "Chinese_Traditional" -> "zh_TW";
// otherwise the canonical locale identifier ("English" -> "en"), "en" when
// there is none.
AQVString LanguageToLocaleIdentifier(AQVString const& language);
// "zh_CN" -> "Chinese_Simplified", "zh_TW" -> "Chinese_Traditional";
// otherwise the English name of the identifier ("fr" -> "French"),
// "English" when there is none.
AQVString LocaleIdentifierToLanguage(AQVString const& identifier);
// A language code a PPD's "cupsLanguages" may name: "ll" or "ll_CC" (ASCII
// letters, the language in lower and the country in upper case) that is
// its own locale identifier, so that no two codes stand for one language.
bool IsPPDLanguageCode(AQVString const& code);

}  // namespace PPDGeneration

#endif
