// A constraint between two options or choices.
#include <ppdgen/IPPDConstraint.h>
#include <ppdgen/PPDStatement.h>

#include <trvutils/ASharedObject.h>

#include "APPDObjectBases.h"
#include "PPDLibcupsText.h"

#include <cups/ppd.h>

namespace PPDGeneration {

namespace {

// Pairs two sides, each an option with an optional choice. The order of the sides has no meaning:
// IsEqual accepts either order, and ToString writes both directions when a choice is named.
class APPDConstraint : public IPPDConstraint, public APPDCommentable {
public:
    APPDConstraint(AQVString const& option1, AQVString const& option2, AQVString const& choice1,
                   AQVString const& choice2, bool nonUI)
        : option1_(option1), option2_(option2), choice1_(choice1), choice2_(choice2), nonUI_(nonUI)
    {
    }
    // The document is not copied, so a clone starts outside any document.
    APPDConstraint(APPDConstraint const& other)
        : IPPDConstraint(),
          APPDCommentable(other),
          option1_(other.option1_),
          option2_(other.option2_),
          choice1_(other.choice1_),
          choice2_(other.choice2_),
          nonUI_(other.nonUI_)
    {
    }

    IPPDConstraint* Clone() override { return ASharedObject<APPDConstraint>::Create(*this); }
    IPPDCommentable* GetCommentable() override
    {
        // The caller receives a reference of its own and has to release it.
        static_cast<IPPDObject*>(this)->Retain();
        return this;
    }
    // A constraint has no user text, so there is nothing to translate.
    IPPDLocalizable* GetLocalizable() override { return nullptr; }
    AQVString ToString() override;

    AQVString GetOption1() const override { return option1_; }
    void SetOption1(AQVString const& option) override { option1_ = option; }
    AQVString GetChoice1() const override { return choice1_; }
    void SetChoice1(AQVString const& choice) override { choice1_ = choice; }
    AQVString GetOption2() const override { return option2_; }
    void SetOption2(AQVString const& option) override { option2_ = option; }
    AQVString GetChoice2() const override { return choice2_; }
    void SetChoice2(AQVString const& choice) override { choice2_ = choice; }
    bool IsNonUI() const override { return nonUI_; }
    void SetNonUI(bool nonUI) override { nonUI_ = nonUI; }
    IPPD* GetDocument() const override { return document_; }
    void SetDocument(IPPD* document) override { document_ = document; }
    bool IsEqual(IPPDConstraint const* other) const override
    {
        if (other == nullptr || nonUI_ != other->IsNonUI())
            return false;
        AQVString o1 = other->GetOption1(), c1 = other->GetChoice1(), o2 = other->GetOption2(),
                  c2 = other->GetChoice2();
        // Sides may be swapped, but a choice stays with its option. PageSize A4 against Duplex
        // None equals Duplex None against PageSize A4, while PageSize None against Duplex A4 does
        // not. The comment and the document are not compared.
        return (option1_ == o1 && choice1_ == c1 && option2_ == o2 && choice2_ == c2) ||
            (option1_ == o2 && choice1_ == c2 && option2_ == o1 && choice2_ == c1);
    }
    bool IsNotEqual(IPPDConstraint const* other) const override { return !IsEqual(other); }

private:
    static AQVString Side(AQVString const& option, AQVString const& choice)
    {
        // Gives "*PageSize A4" for an option with a choice and "*PageSize" when the choice is
        // empty, which makes the side stand for the option as a whole.
        AQVString side = AQVString("*") + option;
        if (!choice.IsEmpty())
            side.Append(" ").Append(choice);
        return side;
    }

    AQVString option1_;
    AQVString option2_;
    AQVString choice1_;
    AQVString choice2_;
    bool nonUI_;
    IPPD* document_ = nullptr;
};

AQVString APPDConstraint::ToString()
{
    // Both options are required; a choice may be missing on either side.
    if (option1_.IsEmpty() || option2_.IsEmpty())
        return AQVString();
    // libcups reads each side's words into 40 bytes, the option's "*" with
    // it: a longer word comes back cut in two.
    for (AQVString const* s : {&option1_, &option2_}) {
        // With its star, an option of 39 characters makes a word of 40 and fits; one of 40
        // characters would make 41, so the whole constraint is left out of the text.
        if (s->GetLength() > 39)
            return AQVString();
    }
    for (AQVString const* s : {&choice1_, &choice2_}) {
        // A choice is written without a star, so it may use all 40 characters.
        if (s->GetLength() > 40)
            return AQVString();
    }
    AQVString keyword(nonUI_ ? "NonUIConstraints" : "UIConstraints");
    APPDStatement statement(keyword, AQVString(), AQVString(),
                            Side(option1_, choice1_) + " " + Side(option2_, choice2_), kStringValue, AQVString());
    AQVString text = statement.ToString();
    if (text.IsEmpty())
        return text;
    // Writes the second direction, so "*PageSize A4 *Duplex None" is followed by "*Duplex None
    // *PageSize A4". A pair of bare options gets a single line.
    if (!choice1_.IsEmpty() || !choice2_.IsEmpty()) {
        // The same statement is used again with a new value, which keeps the keyword and the value
        // kind identical in both lines.
        statement.SetValue(Side(option2_, choice2_) + " " + Side(option1_, choice1_));
        AQVString reverse = statement.ToString();
        if (!reverse.IsEmpty())
            text.Append("\n").Append(reverse);
    }
    // Added last, so that one comment stands above the pair of lines and is not repeated between
    // them.
    AQVString comment = APPDCommentable::ToString();
    if (!comment.IsEmpty())
        text = comment + "\n" + text;
    return text;
}

// "CustomPageSize" with the choice "True": a custom-size parameter, no UI option.
bool IsCustomSide(AQVString const& option, AQVString const& choice)
{
    // The length test rejects the bare word "Custom", which has 6 characters, and the match must
    // be at position 0, so a name with "Custom" further in does not count. "CustomPageSize" passes
    // with its 14 characters, provided the choice is exactly "True".
    return option.GetLength() > 6 && option.Find("Custom", 0ULL, true, false) == 0 && choice == AQVString("True");
}

}  // namespace

IPPDConstraint* IPPDConstraint::Create(AQVString const& option1, AQVString const& option2, AQVString const& choice1,
                                       AQVString const& choice2, bool nonUI, AQVString const& comment)
{
    // The constructor takes no comment, so it is attached afterwards.
    IPPDConstraint* constraint = ASharedObject<APPDConstraint>::Create(option1, option2, choice1, choice2, nonUI);
    return WithComment(constraint, comment);
}

IPPDConstraint* IPPDConstraint::Create(ppd_const_s const* record)
{
    if (record == nullptr)
        return nullptr;
    try {
        // Each choice is converted together with the name of its own option, so the pairs must not
        // be mixed up when these lines are changed.
        AQVString option1 = TextFromLibcups(record->option1, record->option1);
        AQVString choice1 = TextFromLibcups(record->choice1, record->option1);
        AQVString option2 = TextFromLibcups(record->option2, record->option2);
        AQVString choice2 = TextFromLibcups(record->choice2, record->option2);
        // The libcups record does not tell which keyword its line had, so this is worked out from
        // the sides; one custom side is enough. The result decides whether ToString writes
        // NonUIConstraints or UIConstraints.
        bool nonUI = IsCustomSide(option1, choice1) || IsCustomSide(option2, choice2);
        return Create(option1, option2, choice1, choice2, nonUI, AQVString());
    } catch (...) {
        return nullptr;
    }
}

}  // namespace PPDGeneration
