/*
 * Writes a word with a leading space and an optional translation, and validates it under its own
 * "Option: " context.
 */
#include <ppdmodel/AWord.h>

#include <ppdmodel/PPDChecks.h>

#include "PPDSyntax.h"

namespace PPD {

AWord::AWord(AQVString const& value, AQVString const& translation, std::uint32_t kind)
    : ATranslationSupporter(translation), value_(value), kind_(kind)
{
}

AWord::AWord(char const* value, AQVString const& translation, std::uint32_t kind)
    : ATranslationSupporter(translation), value_(value), kind_(kind)
{
}

std::ostream& AWord::Write(std::ostream& out) const
{
    // Skips the space and the translation too, so a keyword followed by an empty word stays bare.
    if (IsEmpty())
        return out;
    out << " ";
    if (kind_ == 2)
        out << PPDSyntax::Get().star;
    out << value_;
    return WriteTranslation(out);
}

std::ostream& operator<<(std::ostream& out, AWord const& word)
{
    return word.Write(out);
}

bool AWord::Validate(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, AQVString("Option: ") + value_);
    // Kept in separate variables so that a word both too long and wrongly spelled reports both
    // problems.
    bool const length = CheckLength(static_cast<unsigned long>(value_.GetLength()), &reporter);
    bool const symbol = CheckSymbol(value_, &reporter);
    bool const translation = ValidateTranslation(reporter);
    return length && symbol && translation;
}

}  // namespace PPD
