// The translations the repository server writes PPDs with: per language, the
// string dictionaries of its localisation roots ("X.lproj/Localizable.strings"
// folders), in load order, and the texts that are never translated.
#ifndef REPOSITORY_ASTRINGTABLE_H
#define REPOSITORY_ASTRINGTABLE_H

#include <legacyprinterinfo/IPrinterInformation.h>
#include <legacyutility/ClassicTypes.h>

#include <CoreFoundation/CFDictionary.h>

#include <map>
#include <set>
#include <vector>

namespace classic {

class AStringTable {
public:
    AStringTable();
    virtual ~AStringTable();
    AStringTable(AStringTable const&) = delete;
    AStringTable& operator=(AStringTable const&) = delete;

    // Reads "<table or Localizable>.strings" of every language folder of the
    // root; folders of regional variants (pt_BR, but not zh_CN) are skipped,
    // and so are folders without the file. Raises AQVException with the
    // system's code and "Unable to get file directory content." for a root
    // that cannot be listed, and code -1 "Unable to create property list."
    // for a file that is no dictionary of strings.
    void Load(char const* root, char const* table);
    // Adds the keys of a property-list dictionary; a file that cannot be
    // read or parsed changes nothing.
    void LoadNonLocalizableStrings(char const* path);

    // Selects the language of that name, or English.
    void SetLanguage(AQVString const& language);
    AQVString const& GetLanguage() const;
    std::set<AQVString, AQVStringLess> GetLanguages() const;
    bool IsLocalizable(AQVString const& text) const;
    // The first loaded translation in the selected language; the key itself
    // (and false through found) when there is none.
    AQVString GetString(AQVString const& key, bool* found) const;

private:
    using Dictionaries = std::vector<TRVCFOwner<CFDictionaryRef>>;
    std::map<AQVString, Dictionaries, AQVStringLess> tables_;
    std::map<AQVString, Dictionaries, AQVStringLess>::const_iterator current_;
    std::set<AQVString, AQVStringLess> nonLocalizable_;
};

}  // namespace classic

#endif
