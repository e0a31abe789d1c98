/*
 * Builds the text of a reason statement, with one line for the document's base language and one
 * for each further language. ToString gets the languages from the document and calls ReasonValue
 * for each, which fetches the translation, escapes it and splits it if needed. The escape list is
 * prepared once in the constructor and copied along by Clone.
 */
#include "APPDIPPReason.h"

#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

namespace PPDGeneration {

namespace {

// What a reason's text may not hold as it is: the percent sign first, so
// that no escape is escaped again.
constexpr unsigned short kEscaped[] = {0x25, 0x3B, 0x2F, 0x3F, 0x3A, 0x40, 0x26, 0x3D, 0x2B, 0x24, 0x2C, 0x3C, 0x3E,
                                       0x23, 0x20, 0x22, 0x0D, 0x0A, 0x09, 0x5B, 0x5D, 0x2A, 0x21, 0x27, 0x28, 0x29};

// Counted in UTF-8 bytes after escaping, with "text:" included: 60 spaces become 180 bytes plus 5
// and stay whole, 61 make 188 and are split.
constexpr unsigned long long kMaximumPiece = 186;

}  // namespace

APPDIPPReason::APPDIPPReason(AQVString const& name, AQVString const& spec, AQVString const& userText,
                             std::vector<AQVString> const& messages, AQVString const& comment)
    : APPDAttribute(name, spec, userText, AQVString(), kInvocationValue, comment), messages_(messages)
{
    // Keeps the order of the table, on which the escaping depends.
    for (unsigned short character : kEscaped) {
        AQVString one;
        one.Append(character);
        escaped_.push_back(one);
    }
}

IPPDAttribute* APPDIPPReason::Create(AQVString const& name, AQVString const& spec, AQVString const& userText,
                                     std::vector<AQVString> const& messages, AQVString const& comment) noexcept
{
    return ASharedObject<APPDIPPReason>::Create(name, spec, userText, messages, comment);
}

IPPDAttribute* APPDIPPReason::Clone()
{
    return ASharedObject<APPDIPPReason>::Create(*this);
}

void APPDIPPReason::GetLocalizableTexts(StringList& texts)
{
    // Replaces whatever the caller's list held.
    texts.clear();
    texts.insert(texts.end(), messages_.begin(), messages_.end());
}

AQVString APPDIPPReason::ReasonValue(AQVString const& language)
{
    AQVString text = GetTranslation(language);
    // Without a translation the value stays empty, with no bare "text:".
    if (text.IsEmpty()) {
        return text;
    }
    text.EscapeCharacters(escaped_);
    AQVString value = AQVString("text:") + text;
    if (value.BytesForEncoding(kCFStringEncodingUTF8) <= kMaximumPiece) {
        return value;
    }
    std::vector<AQVString> const pieces = value.SplitByBufferSize(kMaximumPiece, kCFStringEncodingUTF8);
    AQVString joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The first piece already starts with the prefix added above; the others need their own.
        if (i != 0) {
            joined.Append("\ntext:");
        }
        joined.Append(pieces[i]);
    }
    return joined;
}

AQVString APPDIPPReason::ToString()
{
    AQVString base;
    StringList languages;
    GetDocumentLanguages(GetDocument(), base, languages);
    AQVString const main =
        APPDStatement(GetName(), GetSpec(), AQVString(), ReasonValue(base), kInvocationValue, AQVString()).ToString();
    // Without a main line no translated lines are written either.
    if (main.IsEmpty()) {
        return main;
    }
    AQVString text = APPDCommentable::ToString();
    AppendLine(text, main);
    for (AQVString const& language : languages) {
        // For the language "de" the keyword is "de." followed by the name.
        AQVString const line = APPDStatement(language + "." + GetName(), GetSpec(), AQVString(), ReasonValue(language),
                                             kInvocationValue, AQVString())
                                   .ToString();
        if (!line.IsEmpty()) {
            text.Append("\n");
            text.Append(line);
        }
    }
    return text;
}

}  // namespace PPDGeneration
