/*
 * Turns one attribute of a document into its PPD lines and builds such attributes from separate
 * strings or from a libcups record. Both factories end in the same constructor, and the record's
 * texts are converted before they get there. For output the attribute asks its document for the
 * base language and the further ones, writes the main statement with the base translation, and
 * then adds the comment and the localized lines. The document pointer is therefore needed before
 * ToString can follow the document's languages.
 */
#include "APPDAttribute.h"

#include <ppdgen/IPPD.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "PPDLibcupsText.h"

#include <cups/ppd.h>

namespace PPDGeneration {

APPDAttribute::APPDAttribute(AQVString const& name, AQVString const& spec, AQVString const& userText,
                             AQVString const& value, std::int32_t valueKind, AQVString const& comment)
    : name_(name), spec_(spec), userText_(userText), value_(value), valueKind_(valueKind)
{
    SetComment(comment);
}

// The document pointer is left out on purpose of the list below: it keeps its null default, so a
// clone belongs to no document until SetDocument is called on it.
APPDAttribute::APPDAttribute(APPDAttribute const& other)
    : IPPDAttribute(),
      APPDCommentable(other),
      APPDLocalizable(other),
      name_(other.name_),
      spec_(other.spec_),
      userText_(other.userText_),
      value_(other.value_),
      valueKind_(other.valueKind_)
{
}

IPPDAttribute* APPDAttribute::Clone()
{
    return ASharedObject<APPDAttribute>::Create(*this);
}

IPPDCommentable* APPDAttribute::GetCommentable()
{
    // The returned interface is this same object with one more reference, which the caller has to
    // release.
    static_cast<IPPDObject*>(this)->Retain();
    return this;
}

IPPDLocalizable* APPDAttribute::GetLocalizable()
{
    static_cast<IPPDObject*>(this)->Retain();
    return this;
}

void APPDAttribute::SetUserText(AQVString const& text)
{
    userText_ = text;
    // Stored translations belong to the old text; kept, they could still be written beside the new
    // one.
    ClearTranslations();
}

bool APPDAttribute::IsEqual(IPPDAttribute const* other) const
{
    // The value kind, the comment and the translations take no part, so two attributes that differ
    // in those alone count as equal.
    return other != nullptr && name_ == other->GetName() && spec_ == other->GetSpec() &&
        userText_ == other->GetUserText() && value_ == other->GetValue();
}

void APPDAttribute::GetLocalizableTexts(StringList& texts)
{
    texts.clear();
    texts.push_back(userText_);
}

IPPDLocalizer* APPDAttribute::GetLocalizer()
{
    return document_ ? document_->GetLocalizer() : nullptr;
}

AQVString APPDAttribute::ToString()
{
    AQVString base;
    StringList languages;
    GetDocumentLanguages(document_, base, languages);
    // An empty result means there is no statement to write, and then the comment and the localized
    // lines are dropped as well, since they would stand alone.
    AQVString statement = APPDStatement(name_, spec_, GetTranslation(base), value_, valueKind_, AQVString()).ToString();
    if (statement.IsEmpty())
        return statement;
    // A PPD file has to begin with its PPD-Adobe line, so the comment of that one attribute goes
    // below the statement; for other names it goes above.
    AQVString comment = APPDCommentable::ToString();
    AQVString text;
    if (comment.IsEmpty())
        text = statement;
    else if (name_ == AQVString("PPD-Adobe"))
        text = statement + "\n" + comment;
    else
        text = comment + "\n" + statement;
    if (!userText_.IsEmpty() && !languages.empty()) {
        for (AQVString const& localized : LocalizedLines(*this, languages, name_, spec_))
            text.Append("\n").Append(localized);
    }
    return text;
}

IPPDAttribute* IPPDAttribute::Create(AQVString const& name, AQVString const& spec, AQVString const& userText,
                                     AQVString const& value, std::int32_t valueKind, AQVString const& comment)
{
    return ASharedObject<APPDAttribute>::Create(name, spec, userText, value, valueKind, comment);
}

IPPDAttribute* IPPDAttribute::Create(ppd_attr_s const* attribute)
{
    if (attribute == nullptr)
        return nullptr;
    try {
        // The libcups record has no field for the value kind, so it is derived from the converted
        // keyword.
        AQVString name = TextFromLibcups(attribute->name, attribute->name);
        return Create(name, TextFromLibcups(attribute->spec, attribute->name),
                      TextFromLibcups(attribute->text, attribute->name),
                      TextFromLibcups(attribute->value, attribute->name), ValueKindForKeyword(name), AQVString());
    } catch (...) {
        // A failed conversion ends like a null record, so callers have a single null test to make.
        return nullptr;
    }
}

}  // namespace PPDGeneration
