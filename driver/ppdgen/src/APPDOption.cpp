// A UI option with its choices.
#include <ppdgen/IPPD.h>
#include <ppdgen/IPPDOption.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "APPDObjectBases.h"
#include "PPDHeldList.h"
#include "PPDLibcupsText.h"
#include "PPDReport.h"

#include <cups/ppd.h>

#include <algorithm>
#include <new>
#include <string>

namespace PPDGeneration {

namespace {

// Indexed by uiType_, so the order must follow the values from kUIBoolean to kUIPickMany; ToString
// checks that range before it reads the table.
char const* const kUITypeNames[] = {"Boolean", "PickOne", "PickMany"};

// The choice list calls back into the option so that a choice it holds knows its option. The group
// is a bare back pointer set from outside, and the only way to the document's languages and
// localizer.
class APPDOption : public APPDTranslatedObject<IPPDOption> {
public:
    APPDOption(AQVString const& keyword, AQVString const& userText, AQVString const& defaultChoice, std::int32_t uiType)
        : APPDTranslatedObject(userText), keyword_(keyword), default_(defaultChoice), uiType_(uiType)
    {
    }
    // The copy belongs to no group, as group_ keeps its null initializer. choices_ is left out of
    // the initializer list on purpose: its default initializer captures the new this, so the
    // copied choices are tied to the copy and not to the other option.
    APPDOption(APPDOption const& other)
        : APPDTranslatedObject(other), keyword_(other.keyword_), default_(other.default_), uiType_(other.uiType_)
    {
        if (!choices_.AddCopies(other.choices_))
            throw std::bad_alloc();
    }

    IPPDOption* Clone() override { return ASharedObject<APPDOption>::Create(*this); }
    AQVString ToString() override;

    AQVString GetKeyword() const override { return keyword_; }
    void SetKeyword(AQVString const& keyword) override { keyword_ = keyword; }
    // An empty default means the first choice: with the choices Off and On and no default set,
    // this gives Off. A default that is set comes back even if no choice has that keyword.
    AQVString GetDefaultChoice() const override
    {
        if (default_.IsEmpty() && !choices_.empty())
            return choices_.Items().front()->GetKeyword();
        return default_;
    }
    void SetDefaultChoice(AQVString const& keyword) override { default_ = keyword; }
    std::int32_t GetUIType() const override { return uiType_; }
    void SetUIType(std::int32_t type) override { uiType_ = type; }
    ChoiceList const& GetChoices() const override { return choices_.Items(); }
    // The same keyword is replaced (after taking the new one, which may be it).
    IPPDChoice* AddChoice(IPPDChoice* choice, bool copy) override { return choices_.Add(choice, copy); }
    void RemoveChoice(IPPDChoice* choice) override { choices_.Remove(choice); }
    void RemoveChoice(AQVString const& keyword) override { choices_.Remove(keyword); }
    IPPDChoice* FindChoice(AQVString const& keyword) const override { return choices_.Find(keyword); }
    IPPDGroup* GetGroup() const override { return group_; }
    // Stored without a Retain, so it does not keep the group alive; pass null before the group
    // goes away.
    void SetGroup(IPPDGroup* group) override { group_ = group; }
    bool IsEqual(IPPDOption const* other) const override;
    bool IsNotEqual(IPPDOption const* other) const override { return !IsEqual(other); }

    IPPDLocalizer* GetLocalizer() override
    {
        IPPD* document = group_ ? group_->GetDocument() : nullptr;
        return document ? document->GetLocalizer() : nullptr;
    }

private:
    AQVString keyword_;
    AQVString default_;
    std::int32_t uiType_;
    IPPDGroup* group_ = nullptr;
    PPDKeyedList<IPPDChoice> choices_{
        &IPPDChoice::GetKeyword, [this](IPPDChoice* choice, bool held) { choice->SetOption(held ? this : nullptr); }};
};

// Choices match in any order, since the counts are equal and each one here needs an equal one
// there. Defaults are compared after the fallback to the first choice, so an empty default equals
// one that names the first choice. Group, comment and translations take no part.
bool APPDOption::IsEqual(IPPDOption const* other) const
{
    if (other == nullptr || keyword_ != other->GetKeyword() || userText_ != other->GetUserText() ||
        GetDefaultChoice() != other->GetDefaultChoice() || uiType_ != other->GetUIType() ||
        choices_.size() != other->GetChoices().size())
        return false;
    for (IPPDChoice* choice : choices_) {
        ChoiceList const& theirs = other->GetChoices();
        if (std::none_of(theirs.begin(), theirs.end(), [&](IPPDChoice* c) { return choice->IsEqual(c); }))
            return false;
    }
    return true;
}

AQVString APPDOption::ToString()
{
    if (choices_.empty())
        return AQVString();
    if (uiType_ < kUIBoolean || uiType_ > kUIPickMany) {
        ReportPPDProblem("Option UI type is not Boolean, PickOne or PickMany (" + std::to_string(uiType_) + "):\"" +
                         keyword_.GetUTF8String() + "\"\n");
        return AQVString();
    }
    AQVString base;
    StringList languages;
    GetDocumentLanguages(group_ ? group_->GetDocument() : nullptr, base, languages);
    AQVString translation = GetTranslation(base);
    // When there are further languages, a base text that fails this check is left out of the
    // OpenUI line and goes on a language line instead, by putting the base language at the front
    // of the list. Without further languages it stays in the OpenUI line.
    if (!languages.empty() && !APPDStatement::CheckCharacters(translation, 32, 126, "\n\r:")) {
        translation.Clear();
        languages.insert(languages.begin(), LanguageToLocaleIdentifier(base));
    }
    // For the keyword Duplex and the type PickOne, the frame is OpenUI for *Duplex with PickOne,
    // CloseUI with *Duplex, OrderDependency with 10.0 AnySetup *Duplex, and DefaultDuplex with the
    // default choice.
    AQVString open = APPDStatement(AQVString("OpenUI"), AQVString("*") + keyword_, translation,
                                   AQVString(kUITypeNames[uiType_]), kStringValue, AQVString())
                         .ToString();
    AQVString close = APPDStatement(AQVString("CloseUI"), AQVString(), AQVString(), AQVString("*") + keyword_,
                                    kStringValue, AQVString())
                          .ToString();
    AQVString order = APPDStatement(AQVString("OrderDependency"), AQVString(), AQVString(),
                                    AQVString("10.0 AnySetup *") + keyword_, kStringValue, AQVString())
                          .ToString();
    AQVString defaultLine = APPDStatement(AQVString("Default") + keyword_, AQVString(), AQVString(), GetDefaultChoice(),
                                          kStringValue, AQVString())
                                .ToString();
    // One frame line that cannot be written drops the whole option, so a block is never left open
    // or without its default.
    if (open.IsEmpty() || close.IsEmpty() || order.IsEmpty() || defaultLine.IsEmpty())
        return AQVString();
    AQVString text;
    // The qualified name is needed: a plain ToString() would call this method again.
    AQVString comment = APPDCommentable::ToString();
    if (!comment.IsEmpty())
        text = comment + "\n";
    text.Append(open).Append("\n");
    // Without a user text no language line is written, not even for a base language added above.
    if (!userText_.IsEmpty()) {
        for (AQVString const& localized : LocalizedLines(*this, languages, AQVString("Translation"), keyword_))
            text.Append(localized).Append("\n");
    }
    text.Append(order).Append("\n").Append(defaultLine).Append("\n");
    // A block without any choice line is no option (libcups reads it as one
    // without choices, which writes nothing): like an option without choices.
    bool anyChoice = false;
    for (IPPDChoice* choice : choices_) {
        AQVString choiceText = choice->ToString();
        anyChoice = anyChoice || !choiceText.IsEmpty();
        text.Append(choiceText).Append("\n");
    }
    return anyChoice ? text + close + "\n" : AQVString();
}

}  // namespace

// The option takes copies of the choices, so the caller keeps its own, and null entries are
// skipped. If one cannot be added, Filled releases the option and the null passes through
// WithComment.
IPPDOption* IPPDOption::Create(AQVString const& keyword, AQVString const& userText, AQVString const& defaultChoice,
                               std::int32_t uiType, ChoiceList const& choices, AQVString const& comment)
{
    IPPDOption* option =
        Filled(ASharedObject<APPDOption>::Create(keyword, userText, defaultChoice, uiType), [&](IPPDOption* made) {
            return AddCopies(choices, [made](IPPDChoice* choice) { return made->AddChoice(choice, true); });
        });
    return WithComment(option, comment);
}

// The option is made without choices first, then each choice record becomes a new object that is
// handed over without another copy. One failing record fails the whole option, and an exception
// ends here as null.
IPPDOption* IPPDOption::Create(ppd_option_s const* record)
{
    if (record == nullptr)
        return nullptr;
    try {
        IPPDOption* option =
            Create(TextFromLibcups(record->keyword, record->keyword), TitleFromLibcups(record->text, record->keyword),
                   TextFromLibcups(record->defchoice, record->keyword), static_cast<std::int32_t>(record->ui),
                   ChoiceList(), AQVString());
        return Filled(option, [record](IPPDOption* made) {
            return AddFromLibcups<IPPDChoice>(record->choices, record->num_choices,
                                              [made](IPPDChoice* choice) { return made->AddChoice(choice, false); });
        });
    } catch (...) {
        return nullptr;
    }
}

}  // namespace PPDGeneration
