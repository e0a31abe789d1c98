/*
 * Holds a keyword, a kind and a recorder of choices, and writes them as one block from *OpenUI to
 * *CloseUI. The kind text is worked out at the time of writing or validating, so an automatic
 * block reflects the choices it has by then.
 */
#include <ppdmodel/AUI.h>

#include "PPDSyntax.h"

namespace PPD {

AUI::AUI(AWord const& word, Kind kind) : fWord(word), fKind(kind), fRecorder(word.GetValue())
{
    // Kind 2 makes the word write a star before its text, as *OpenUI needs.
    fWord.SetKind(2);
}

AUI::~AUI() = default;

void AUI::AddDefaultChoice(ABaseValue const& value, AWord const& word, bool makeDefault)
{
    fRecorder.AddMainWord(value, word);
    if (makeDefault)
        fRecorder.SetDefault(word);
}

void AUI::SetDefaultChoice(AWord const& word)
{
    fRecorder.SetDefault(word);
}

AQVString const& AUI::GetKindText() const
{
    PPDSyntax const& syntax = PPDSyntax::Get();
    switch (fKind) {
    case kPickOne:
        return syntax.pickOne;
    case kPickMany:
        return syntax.pickMany;
    case kBoolean:
        return syntax.boolean;
    default:
        return IsTrueFalse() ? syntax.boolean : syntax.pickOne;
    }
}

bool AUI::IsTrueFalse() const
{
    // Up to two choices qualify, and a block without choices does too, so it is written as
    // Boolean.
    if (fRecorder.GetMainWordCount() > 2)
        return false;
    for (AKeyWordRecorder::MainWord const& choice : fRecorder.GetMainWords()) {
        AQVString const& name = choice.GetWord().GetValue();
        if (name != AQVString("True") && name != AQVString("False"))
            return false;
    }
    return true;
}

bool AUI::Validate(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, AQVString("UI: ") + fWord.GetValue());
    // The three checks run before their results are joined, so a failure in one does not suppress
    // the messages of the others.
    bool const choices = fRecorder.Validate(reporter);
    bool const word = fWord.Validate(reporter);
    bool const kind = AStringValue(GetKindText(), AQVString()).Validate(reporter);
    return choices && word && kind;
}

std::ostream& AUI::Write(std::ostream& out, AQVString const& linePrefix) const
{
    AQVString const& keyword = fWord.GetValue();
    EndLine(out);
    out << linePrefix << "*OpenUI" << fWord << AStringValue(GetKindText(), AQVString());
    EndLine(out);
    out << linePrefix << "*OrderDependency: 10.0 AnySetup *" << keyword;
    EndLine(out);
    fRecorder.Write(out, linePrefix);
    out << linePrefix << "*CloseUI: *" << keyword;
    EndLine(out);
    return EndLine(out);
}

}  // namespace PPD
