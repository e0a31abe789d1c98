/*
 * Builds the comment blocks and translated lines that PPD objects put into their text. An option
 * or paper size asks GetDocumentLanguages for the base and further languages, takes its main text
 * from GetTranslation, and has LocalizedLines call GetTranslation again for each further language.
 * Stored translations and the localizer meet in GetTranslation, where a stored one wins.
 */
#include "APPDObjectBases.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDLocalizer.h>
#include <ppdgen/PPDStatement.h>

#include "PPDReport.h"

namespace PPDGeneration {

StringList LocalizedLines(APPDLocalizable& object, StringList const& languages, AQVString const& main,
                          AQVString const& keyword)
{
    StringList lines;
    APPDStatement line(AQVString(), keyword, AQVString(), AQVString(), kInvocationValue, AQVString());
    for (AQVString const& language : languages) {
        line.SetMainKeyword(language + "." + main);
        line.SetOptionTranslation(object.GetTranslation(language));
        AQVString localized = line.ToString();
        if (!localized.IsEmpty())
            lines.push_back(localized);
    }
    return lines;
}

AQVString APPDCommentable::ToString()
{
    AQVString block;
    if (comment_.IsEmpty())
        return block;
    StringList lines;
    comment_.ParseDelimitedString(static_cast<unsigned short>('\n'), lines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        AQVString line = lines[k];
        line.TrimWhitespace();
        if (line.GetLength() >= 253) {
            ReportPPDProblem(std::string("ERROR: Comment contains too long line:") + line.GetUTF8String() + "\n");
            return AQVString();
        }
        // The break goes before each line but the first, so the block ends without one and callers
        // add their own.
        if (k > 0)
            block.Append("\n");
        block.Append("*% ");
        block.Append(line);
    }
    return block;
}

void APPDLocalizable::SetTranslation(AQVString const& text, AQVString const& language)
{
    // The key is used as given, but GetTranslation looks up LanguageToLocaleIdentifier(language),
    // so pass that identifier here.
    translations_[language] = text;
}

AQVString APPDLocalizable::GetTranslation(AQVString const& language)
{
    AQVString result;
    StringList texts;
    GetLocalizableTexts(texts);
    IPPDLocalizer* localizer = GetLocalizer();
    for (AQVString const& text : texts) {
        // Without a localizer the text goes in unchanged, and stored translations are not
        // consulted.
        if (localizer == nullptr) {
            result.Append(text);
            continue;
        }
        auto stored = translations_.find(LanguageToLocaleIdentifier(language));
        result.Append(stored != translations_.end() ? stored->second : localizer->Translate(text, language));
    }
    return result;
}

void GetDocumentLanguages(IPPD* document, AQVString& base, StringList& languages)
{
    // Cleared before the null test, so no old values survive a call without a document.
    base.Clear();
    languages.clear();
    if (document == nullptr)
        return;
    base = document->GetLanguageVersion();
    document->GetLanguages(languages);
}

}  // namespace PPDGeneration
