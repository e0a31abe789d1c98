// A choice of a UI option.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDChoice.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "APPDObjectBases.h"
#include "PPDLibcupsText.h"

#include <cups/ppd.h>

namespace PPDGeneration {

namespace {

// Keeps no document pointer of its own. The languages and the localizer are reached through the
// option and its group, so a choice that is not yet attached has neither.
class APPDChoice : public APPDTranslatedObject<IPPDChoice> {
public:
    APPDChoice(AQVString const& keyword, AQVString const& userText, AQVString const& code, AQVString const& comment)
        : APPDTranslatedObject(userText), keyword_(keyword), code_(code)
    {
        SetComment(comment);
    }
    // The option pointer is not copied: a clone is detached until SetOption links it to an option.
    APPDChoice(APPDChoice const& other) : APPDTranslatedObject(other), keyword_(other.keyword_), code_(other.code_) {}

    IPPDChoice* Clone() override { return ASharedObject<APPDChoice>::Create(*this); }
    AQVString ToString() override;

    AQVString GetKeyword() const override { return keyword_; }
    void SetKeyword(AQVString const& keyword) override { keyword_ = keyword; }
    AQVString GetCode() const override { return code_; }
    void SetCode(AQVString const& code) override { code_ = code; }
    IPPDOption* GetOption() const override { return option_; }
    // A plain back pointer without a Retain; it must be cleared or replaced before the option is
    // destroyed.
    void SetOption(IPPDOption* option) override { option_ = option; }
    bool IsEqual(IPPDChoice const* other) const override
    {
        // The owning option, the comment and the translations are ignored, so equal choices of two
        // different options compare as equal.
        return other != nullptr && keyword_ == other->GetKeyword() && userText_ == other->GetUserText() &&
            code_ == other->GetCode();
    }
    bool IsNotEqual(IPPDChoice const* other) const override { return !IsEqual(other); }

    IPPDLocalizer* GetLocalizer() override
    {
        IPPD* document = Document();
        return document ? document->GetLocalizer() : nullptr;
    }

private:
    // Walks from option to group to document and gives null at the first missing link. As nothing
    // is cached, moving the option to another group takes effect at the next call.
    IPPD* Document() const
    {
        IPPDGroup* group = option_ ? option_->GetGroup() : nullptr;
        return group ? group->GetDocument() : nullptr;
    }

    AQVString keyword_;
    AQVString code_;
    IPPDOption* option_ = nullptr;
};

AQVString APPDChoice::ToString()
{
    AQVString base;
    StringList languages;
    GetDocumentLanguages(Document(), base, languages);
    // The placeholder keeps an unattached choice printable, for example while it is being
    // inspected; the real keyword appears once the option is set.
    AQVString option = option_ ? option_->GetKeyword() : AQVString("DummySettingName");
    AQVString translation = GetTranslation(base);
    // A translation outside printable ASCII goes to a localized line of the base language.
    if (!languages.empty() && !APPDStatement::CheckCharacters(translation, 32, 126, "\n\r:")) {
        // The main statement then carries no translation, and the base language becomes the first
        // of the localized lines. With "en" as the base identifier and "de" as the further
        // language, the list becomes "en", "de". A text holding a character such as code 233,
        // above the limit of 126, takes this path. Without further languages the test is skipped
        // and the text stays in the statement.
        translation.Clear();
        languages.insert(languages.begin(), LanguageToLocaleIdentifier(base));
    }
    // The code is written as an invocation value. If the statement comes back empty, the choice
    // yields nothing at all, not even its comment.
    AQVString text = APPDStatement(option, keyword_, translation, code_, kInvocationValue, AQVString()).ToString();
    if (text.IsEmpty())
        return text;
    AQVString comment = APPDCommentable::ToString();
    if (!comment.IsEmpty())
        text = comment + "\n" + text;
    // A choice without user text has nothing to translate, so no localized lines follow, even when
    // the base language was added to the list above.
    if (!userText_.IsEmpty() && !languages.empty()) {
        for (AQVString const& localized : LocalizedLines(*this, languages, option, keyword_))
            text.Append("\n").Append(localized);
    }
    return text;
}

}  // namespace

IPPDChoice* IPPDChoice::Create(AQVString const& keyword, AQVString const& userText, AQVString const& code,
                               AQVString const& comment)
{
    return ASharedObject<APPDChoice>::Create(keyword, userText, code, comment);
}

IPPDChoice* IPPDChoice::Create(ppd_choice_s const* choice)
{
    if (choice == nullptr)
        return nullptr;
    try {
        // Only the title goes through TitleFromLibcups; keyword and code use the plain conversion.
        // The new choice has no option yet, so whoever adds it must link it.
        return Create(TextFromLibcups(choice->choice, choice->choice), TitleFromLibcups(choice->text, choice->choice),
                      TextFromLibcups(choice->code, choice->choice), AQVString());
    } catch (...) {
        // Exceptions from the conversions stop here and become the same null that a null record
        // gives.
        return nullptr;
    }
}

}  // namespace PPDGeneration
