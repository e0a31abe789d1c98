// The string tables over the fixture roots: which folders count, the
// language names, the order dictionaries win in, and the start-up failures.
#include <repository/AStringTable.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace classic;

namespace {

// The path of a fixture. With TRV_SOURCE_DIR unset, the path starts at the current folder, so the
// tests must then be run from the top of the source tree.
std::string Data(char const* name)
{
    char const* source = std::getenv("TRV_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/legacydriver/repository/tests/data/" + name;
}

std::string Text(AQVString const& text)
{
    return text.GetUTF8String();
}

// Keeps the order the table gives, so the comparisons below check the order of the languages as
// well as their names.
std::vector<std::string> Languages(AStringTable const& table)
{
    std::vector<std::string> names;
    for (AQVString const& name : table.GetLanguages())
        names.push_back(Text(name));
    return names;
}

// Selects the language first, and the table stays in it after the call. The flag found may be null
// when a test cares about the text alone.
std::string Lookup(AStringTable& table, char const* language, char const* key, bool* found = nullptr)
{
    table.SetLanguage(AQVString(language));
    return Text(table.GetString(AQVString(key), found));
}

TEST(StringTable, WithoutRootsOnlyEnglishAndKeysComeBack)
{
    AStringTable table;
    EXPECT_EQ(Languages(table), std::vector<std::string>{"English"});
    // Starts as true so that the check for false below proves that the lookup set it.
    bool found = true;
    EXPECT_EQ(Lookup(table, "English", "Plain Paper", &found), "Plain Paper");
    EXPECT_FALSE(found);
    EXPECT_TRUE(table.IsLocalizable(AQVString("Plain Paper")));
}

TEST(StringTable, FoldersEncodingsAndLanguageNames)
{
    AStringTable table;
    table.Load(Data("localization").c_str(), nullptr);
    // zh_TW and pt_BR hold files that would not parse: regional variants are
    // skipped. e_x has no Localizable.strings.
    EXPECT_EQ(Languages(table), (std::vector<std::string>{"Chinese", "English", "French", "German", "ab"}));
    // The text and the flag are checked apart, because a lookup that finds nothing gives back the
    // key. "Glossy Paper" comes back unchanged for German and for English, and the flag alone
    // tells a miss from a hit.
    struct Case {
        char const* language;
        char const* key;
        char const* text;
        bool found;
    } const cases[] = {
        {"French", "Plain Paper", "Papier ordinaire", true},                       // UTF-16 with a byte-order mark
        {"German", "Plain Paper", "Normalpapier", true},                           // XML property list
        {"Chinese", "Plain Paper", "\xE6\x99\xAE\xE9\x80\x9A\xE7\xBA\xB8", true},  // UTF-8 text
        {"ab", "Plain Paper", "ab plain", true},
        {"German", "Glossy Paper", "Glossy Paper", false},  // no fall-back to English
        {"fr", "Plain Paper", "Plain Paper", true},         // a code selects English
        {"french", "Glossy Paper", "Glossy Paper", true},
    };
    for (Case const& c : cases) {
        // Starts as the opposite of what is expected, so a lookup that leaves the flag untouched
        // fails the case.
        bool found = !c.found;
        EXPECT_EQ(Lookup(table, c.language, c.key, &found), c.text) << c.language << " " << c.key;
        EXPECT_EQ(found, c.found) << c.language << " " << c.key;
    }
    // A language code is not one of the names the table knows, so the selection falls to English
    // and GetLanguage says so.
    table.SetLanguage(AQVString("fr"));
    EXPECT_EQ(Text(table.GetLanguage()), "English");
}

TEST(StringTable, TheFirstLoadedDictionaryWinsAndNonLocalizableKeysStayAsTheyAre)
{
    AStringTable table;
    table.Load(Data("localization").c_str(), nullptr);
    table.Load(Data("localization-more").c_str(), nullptr);  // French.lproj: a second French dictionary
    // Both lookups follow the second load. The first shows that the earlier text was not replaced,
    // the second that a key can still be found with two French dictionaries loaded.
    EXPECT_EQ(Lookup(table, "French", "Plain Paper"), "Papier ordinaire");
    EXPECT_EQ(Lookup(table, "French", "Matte Paper"), "Papier mat");

    table.LoadNonLocalizableStrings(Data("non-localizable.plist").c_str());
    // A missing file and, on the next line, one that does not parse must pass without an
    // exception, which would end the test here. Load is stricter and raises for both, as the last
    // test shows.
    table.LoadNonLocalizableStrings(Data("no-such-file.plist").c_str());
    table.LoadNonLocalizableStrings(Data("localization-bad/fr.lproj/Localizable.strings").c_str());
    EXPECT_FALSE(table.IsLocalizable(AQVString("Glossy Paper")));
    EXPECT_TRUE(table.IsLocalizable(AQVString("Plain Paper")));
    // The table itself still translates it; the callers ask first.
    EXPECT_EQ(Lookup(table, "French", "Glossy Paper"), "Papier brillant");
}

TEST(StringTable, AMissingRootOrAnUnparsableFileRaises)
{
    struct Case {
        char const* root;
        char const* message;
    } const cases[] = {
        {"no-such-root", "Unable to get file directory content. (code -43)"},
        {"localization-bad", "Unable to create property list. (code -1)"},
    };
    for (Case const& c : cases) {
        // A new table for each case, so a failed load leaves nothing behind for the next one.
        AStringTable table;
        try {
            table.Load(Data(c.root).c_str(), nullptr);
            // Reached when Load returns normally, which is itself the failure; without this line,
            // a load that raised nothing would pass unnoticed.
            ADD_FAILURE() << c.root;
        } catch (AQVException const& error) {
            // The whole message is compared, code included, so rewording an error changes this
            // test's outcome.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
