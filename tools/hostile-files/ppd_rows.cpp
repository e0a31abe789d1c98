// The PPD writer's row: the only part of a written PPD that outside input
// sizes is the list of languages a queue's PPD names; each language's
// translations are written once, however often the list names it.
#include "HostileRows.h"

#include <string>

namespace {

// A queue PPD whose language list names one language as often as a line
// holds.
std::string RepeatedLanguagePPD()
{
    std::string languages = "de";
    for (int k = 1; k < 78; ++k)
        languages += " de";
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"LANGS.PPD\"\n"
           "*Manufacturer: \"Varnholt\"\n*Product: \"(Quenby)\"\n*ModelName: \"Varnholt Quenby\"\n"
           "*ShortNickName: \"Quenby\"\n*NickName: \"Varnholt Quenby\"\n*PSVersion: \"(3010.000) 0\"\n"
           "*cupsVersion: 2.4\n*TRVProductName: \"Varnholt_Quenby\"\n*cupsLanguages: \"" +
        languages + "\"\n";
}

std::vector<Row> PPDRows()
{
    return {
        Row{"auto-setup of a queue PPD naming one language 78 times",
            "Platterline",
            {"file:///dev/null", "{}"},
            "languages.ppd",
            RepeatedLanguagePPD,
            0,
            "*cupsLanguages: \"de\"\n"},
    };
}

const RowTable ppdRows(PPDRows);

}  // namespace
