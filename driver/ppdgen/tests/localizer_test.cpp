// The localizer's tables, their precedence and the language-name table.
#include <ppdgen/IPPDLocalizer.h>

#include "PPDTestBundles.h"
#include "PPDTestSupport.h"

using namespace PPDGeneration;
namespace fs = std::filesystem;

namespace {

TEST(Localizer, ThreeBundlesInPrecedenceWithoutFallback)
{
    PPDTestBundles bundles;
    Held<IPPDLocalizer> localizer(IPPDLocalizer::Create(bundles.Places()));
    ASSERT_NE(localizer.get(), nullptr);
    std::vector<AQVString> languages;
    localizer->GetLanguages(languages);
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(S(languages[0]), "de");
    EXPECT_EQ(S(languages[1]), "en");  // from "English.lproj"
    EXPECT_EQ(S(languages[2]), "fr");
    EXPECT_EQ(S(localizer->GetLanguage()), "en");

    struct Row {
        char const* key;
        char const* language;
        char const* expected;
    } const rows[] = {
        {"Shared", "fr", "Partagé (système)"},  // the print framework first
        {"Dialog", "fr", "Dialogue"},           // then the dialog extension
        {"Page Size", "fr", "Taille du papier"},
        {"Page Size", "French", "Taille du papier"},
        {"Page Size", "de", "Papiergröße"},  // the UTF-16 table
        {"Page Size", "German", "Papiergröße"},
        {"Only English", "de", "Only English"},  // no fallback to English
        {"Page Size", "ja", "Page Size"},        // no tables at all
        {"Page Size", "it", "Page Size"},        // a folder without a table
        {"Empty", "en", "Empty"},                // an empty text gives the key
        {"Unknown", "fr", "Unknown"},
        {"Page Size", "", "Paper Size"},  // the selected language
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " " + r.language);
        EXPECT_EQ(S(localizer->Translate(Q(r.key), Q(r.language))), r.expected);
    }

    localizer->SetLanguage(Q("French"));
    EXPECT_EQ(S(localizer->GetLanguage()), "fr");
    EXPECT_EQ(S(localizer->Translate(Q("Page Size"), AQVString())), "Taille du papier");
    localizer->SetLanguage(Q("Japanese"));  // no ja tables: back to "en"
    EXPECT_EQ(S(localizer->GetLanguage()), "en");
    EXPECT_EQ(S(localizer->Translate(Q("Page Size"), AQVString())), "Paper Size");
}

TEST(Localizer, BundleWithoutLocalizationsGivesItsEnglishTable)
{
    PPDTestBundles bundles;
    fs::path flat = bundles.Root() / "Flat.bundle";
    PPDTestBundles::MakeBundle(flat);
    PPDTestBundles::WriteStrings(flat / "Contents" / "Resources" / "Localizable.strings", {{"Key", "Value"}});
    fs::path none = bundles.Root() / "None.bundle";
    PPDTestBundles::MakeBundle(none);

    // No print framework, no dialog extension: only the flat bundle's table.
    Held<IPPDLocalizer> localizer(IPPDLocalizer::Create({AQVString(), Q(flat.string())}));
    ASSERT_NE(localizer.get(), nullptr);
    std::vector<AQVString> languages;
    localizer->GetLanguages(languages);
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(S(languages[0]), "en");
    EXPECT_EQ(S(localizer->Translate(Q("Key"), Q("en"))), "Value");

    // Missing and empty bundles are skipped; with no table nothing is selected.
    Held<IPPDLocalizer> empty(IPPDLocalizer::Create({Q((bundles.Root() / "Missing").string()), Q(none.string())}));
    ASSERT_NE(empty.get(), nullptr);
    empty->GetLanguages(languages);
    EXPECT_TRUE(languages.empty());
    EXPECT_EQ(S(empty->GetLanguage()), "");
    EXPECT_EQ(S(empty->Translate(Q("Key"), AQVString())), "Key");
}

TEST(Localizer, LanguageNamesAndIdentifiers)
{
    struct Row {
        char const* language;
        char const* identifier;
    } const toIdentifier[] = {
        {"Chinese_Simplified", "zh_CN"},
        {"Chinese_Traditional", "zh_TW"},
        {"English", "en"},
        {"German", "de"},
        {"French", "fr"},
        {"Japanese", "ja"},
        {"fr", "fr"},
        {"zh_CN", "zh_CN"},
        {"pt-br", "pt_BR"},
        {"", "en"},
        {"no such language", "en"},
        {"chinese_traditional", "en"},  // not the exact name: left to the locale service, which knows none
    };
    for (Row const& r : toIdentifier)
        EXPECT_EQ(S(LanguageToLocaleIdentifier(Q(r.language))), r.identifier) << r.language;

    Row const toLanguage[] = {
        {"Chinese_Simplified", "zh_CN"},
        {"Chinese_Traditional", "zh_TW"},
        {"German", "de"},
        {"French", "fr"},
        {"English", "en"},
        {"Japanese", "ja"},
        {"English", "xx"},
        {"English", ""},
    };
    for (Row const& r : toLanguage)
        EXPECT_EQ(S(LocaleIdentifierToLanguage(Q(r.identifier))), r.language) << r.identifier;
}

}  // namespace
