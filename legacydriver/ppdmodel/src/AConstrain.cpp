/*
 * Builds one constraint as two value-only statements of a keyword recorder. Each constructor ends
 * in the AQVString one, which hands the constraint keyword to the base and then lets
 * AddConstraintPair append both directions. Writing and checking are inherited, so the pair comes
 * out in the order it was added.
 */
#include <ppdmodel/AConstrain.h>

#include "PPDSyntax.h"

namespace PPD {

namespace {

AQVString const& KeywordFor(bool nonUI)
{
    PPDSyntax const& syntax = PPDSyntax::Get();
    return nonUI ? syntax.nonUIConstraints : syntax.uiConstraints;
}

// "*" keyword, and a blank and the option when there is one.
AQVString Part(AQVString const& keyword, AQVString const& option)
{
    AQVString part = PPDSyntax::Get().star + keyword;
    // Without an option no blank is left behind: K1 alone against K2 with O2 gives "*K1 *K2 O2"
    // and "*K2 O2 *K1".
    if (!option.IsEmpty())
        part = part + " " + option;
    return part;
}

}  // namespace

AConstrain::AConstrain(AQVString const& keyword1, AQVString const& keyword2, AQVString const& option1,
                       AQVString const& option2, bool nonUI)
    : AKeyWordRecorder(KeywordFor(nonUI))
{
    AddConstraintPair(keyword1, keyword2, option1, option2);
}

AConstrain::AConstrain(char const* keyword1, char const* keyword2, char const* option1, char const* option2, bool nonUI)
    : AConstrain(AQVString(keyword1), AQVString(keyword2), AQVString(option1), AQVString(option2), nonUI)
{
}

AConstrain::AConstrain(char const* keyword1, char const* keyword2, AQVString const& option1, AQVString const& option2,
                       bool nonUI)
    : AConstrain(AQVString(keyword1), AQVString(keyword2), option1, option2, nonUI)
{
}

AConstrain::~AConstrain() = default;

void AConstrain::AddConstraintPair(AQVString const& keyword1, AQVString const& keyword2, AQVString const& option1,
                                   AQVString const& option2)
{
    AQVString const first = Part(keyword1, option1);
    AQVString const second = Part(keyword2, option2);
    // The word stays empty because it would be written ahead of the value's ": "; the value alone
    // keeps the entry from counting as empty.
    AWord const noWord(AQVString(), AQVString(), 0);
    AddMainWord(AStringValue(first + " " + second, AQVString()), noWord);
    AddMainWord(AStringValue(second + " " + first, AQVString()), noWord);
}

}  // namespace PPD
