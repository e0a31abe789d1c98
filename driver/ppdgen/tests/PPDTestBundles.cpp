/*
 * Builds a throwaway tree of string bundles below the system's temporary folder and deletes it
 * again with the object. The constructor makes a unique root, lays out the bundle folders and then
 * fills one strings table per bundle and language. Places hands out only the framework and the
 * driver, since the dialog extension lies inside the driver. "Shared" has a different French text
 * in each bundle, so a test can tell which table answered.
 */
#include "PPDTestBundles.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

void PPDTestBundles::MakeBundle(fs::path const& folder)
{
    fs::create_directories(folder / "Contents" / "Resources");
    // The identifier ends in the folder name without its extension: "Driver.bundle" becomes
    // com.example.ppdtest.Driver. The unnamed stream closes the file at the end of the statement.
    std::ofstream(folder / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.ppdtest."
        << folder.stem().string() << "</string></dict></plist>\n";
}

void PPDTestBundles::WriteStrings(fs::path const& file, std::vector<std::pair<std::string, std::string>> const& entries,
                                  bool utf16)
{
    fs::create_directories(file.parent_path());
    std::string text = "/* test strings */\n";
    // Keys and values are written unescaped, so they must not contain double quotes or
    // backslashes.
    for (auto const& [key, value] : entries)
        text += "\"" + key + "\" = \"" + value + "\";\n";
    std::ofstream out(file, std::ios::binary);
    if (!utf16) {
        out << text;
        return;
    }
    // UTF-16 little endian with a byte-order mark (the texts here are BMP only).
    std::u16string units;
    // Decodes UTF-8 by hand. For "ö", bytes C3 B6, extra is 1, C3 & 1F gives 3, and 3 << 6 | 36
    // gives the unit 00F6.
    for (std::size_t k = 0; k < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        char32_t code = c;
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : 2;
        if (extra)
            code = c & (extra == 1 ? 0x1F : 0x0F);
        for (int e = 1; e <= extra; ++e)
            code = code << 6 | (static_cast<unsigned char>(text[k + e]) & 0x3F);
        units.push_back(static_cast<char16_t>(code));
        k += 1 + extra;
    }
    out.put(static_cast<char>(0xFF)).put(static_cast<char>(0xFE));
    // The low byte goes first, matching the FF FE mark: 00F6 is written as F6 00.
    for (char16_t u : units)
        out.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
}

PPDTestBundles::PPDTestBundles()
{
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "ppdtest-bundles-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::path framework = root_ / "PrintCore.framework";
    fs::path driver = root_ / "Driver.bundle";
    fs::path pde = driver / "Contents" / "PlugIns" / "PDE.plugin";
    for (fs::path const& b : {framework, driver, pde})
        MakeBundle(b);
    auto strings = [](fs::path const& bundle, char const* lproj) {
        return bundle / "Contents" / "Resources" / lproj / "Localizable.strings";
    };
    // A language folder without a table: its lookup must not borrow another language's.
    fs::create_directories(driver / "Contents" / "Resources" / "it.lproj");
    WriteStrings(strings(framework, "fr.lproj"), {{"Shared", "Partagé (système)"}});
    WriteStrings(strings(pde, "fr.lproj"), {{"Shared", "Partagé (dialogue)"}, {"Dialog", "Dialogue"}});
    // "Page Size" has an English text that differs from its key, which makes a translated title
    // distinguishable from an untranslated one.
    WriteStrings(strings(driver, "English.lproj"),
                 {{"Page Size", "Paper Size"}, {"Only English", "English text"}, {"Empty", ""}});
    WriteStrings(strings(driver, "fr.lproj"),
                 {{"Page Size", "Taille du papier"},
                  {"US Letter", "Lettre US"},
                  {"Media", "Support"},
                  {"Source", "Source"},
                  {"Disc Tray", "Plateau"},
                  {"Shared", "Partagé (pilote)"},
                  {"Letter", "Lettre"},
                  {"Print Quality", "Qualité"},
                  {"Draft", "Brouillon"},
                  {"Best", "Optimale"},
                  {"Quality", "Qualité"},
                  {"Advanced", "Avancé"}});
    WriteStrings(strings(driver, "de.lproj"),
                 {{"Page Size", "Papiergröße"},
                  {"US Letter", "US-Brief"},
                  {"Media", "Medium"},
                  {"Source", "Quelle"},
                  {"Disc Tray", "Schublade"},
                  {"Letter", "Brief"},
                  {"Print Quality", "Druckqualität"},
                  {"Draft", "Entwurf"},
                  {"Best", "Beste"},
                  {"Quality", "Qualität"},
                  {"Advanced", "Erweitert"}},
                 true);
}

PPDTestBundles::~PPDTestBundles()
{
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

PPDGeneration::PPDStringsBundles PPDTestBundles::Places() const
{
    return {trvutils::AQVString((root_ / "PrintCore.framework").c_str()),
            trvutils::AQVString((root_ / "Driver.bundle").c_str())};
}
