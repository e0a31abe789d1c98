/*
 * Stores the statements of one keyword as pairs of word and value, writes them as lines and checks
 * them against the symbol rules. Write and Validate take the same path through the default, the
 * main entries and the param entries, and both pass over empty ones, so a check covers what would
 * be written. Neither changes the recorder, and Write does not ask whether Validate has run.
 */
#include <ppdmodel/AKeyWordRecorder.h>

#include <ppdmodel/PPDChecks.h>

#include "PPDSyntax.h"

namespace PPD {

namespace {

std::unique_ptr<ABaseValue> CloneOf(ABaseValue const* value)
{
    // An entry that was moved from has no value, so copying it must cope with null.
    return value != nullptr ? value->Clone() : nullptr;
}

}  // namespace

AKeyWordRecorder::Entry::Entry(Entry const& other) : fWord(other.fWord), fValue(CloneOf(other.fValue.get())) {}

AKeyWordRecorder::Entry& AKeyWordRecorder::Entry::operator=(Entry const& other)
{
    if (this != &other) {
        // Cloned before anything is assigned, so an exception from Clone leaves the entry
        // unchanged.
        std::unique_ptr<ABaseValue> value = CloneOf(other.fValue.get());
        fWord = other.fWord;
        fValue = std::move(value);
    }
    return *this;
}

bool AKeyWordRecorder::Entry::IsEmpty() const
{
    return (fValue == nullptr || fValue->IsEmpty()) && fWord.IsEmpty();
}

bool AKeyWordRecorder::Entry::Validate(IStatusReporter& reporter) const
{
    if (!fWord.Validate(reporter))
        return false;
    // A missing value fails here without a message of its own.
    return fValue != nullptr && fValue->Validate(reporter);
}

std::ostream& AKeyWordRecorder::Entry::Write(std::ostream& out, AQVString const& linePrefix,
                                             AQVString const& statementStart, AQVString const& keyword) const
{
    // No separators are added because the word writes its leading blank and the value its ": ".
    // Keyword K, word O and string value V give "*K O: V" as a main statement; with an empty word
    // it is "*K: V".
    out << linePrefix << statementStart << keyword << fWord;
    if (fValue != nullptr)
        fValue->Write(out);
    return EndLine(out);
}

AKeyWordRecorder::AKeyWordRecorder(char const* keyword) : AKeyWordRecorder(AQVString(keyword)) {}

AKeyWordRecorder::AKeyWordRecorder(AQVString const& keyword) : fKeyword(keyword), fDefault(AQVString(), AQVString(), 0)
{
}

AKeyWordRecorder::~AKeyWordRecorder()
{
    // Param words, then main words, as they were built up.
    fParamWords.clear();
    fMainWords.clear();
}

void AKeyWordRecorder::SetDefault(AWord const& word)
{
    fDefault = word;
}

void AKeyWordRecorder::AddMainWord(ABaseValue const& value, AWord const& word)
{
    fMainWords.emplace_back(value, word);
}

void AKeyWordRecorder::AddParamWord(ABaseValue const& value, AWord const& word)
{
    fParamWords.emplace_back(value, word);
}

std::ostream& AKeyWordRecorder::Write(std::ostream& out, AQVString const& linePrefix) const
{
    PPDSyntax const& syntax = PPDSyntax::Get();
    if (!fDefault.IsEmpty()) {
        // Takes just the word's value, so neither its translation nor the "*" of kind 2 appears in
        // the default statement.
        out << linePrefix << syntax.defaultPrefix << fKeyword << syntax.separator << fDefault.GetValue();
        EndLine(out);
    }
    for (MainWord const& entry : fMainWords) {
        if (!entry.IsEmpty())
            entry.Write(out, linePrefix, syntax.star, fKeyword);
    }
    for (ParamWord const& entry : fParamWords) {
        if (!entry.IsEmpty())
            entry.Write(out, linePrefix, syntax.paramPrefix, fKeyword);
    }
    return out;
}

namespace {

// One list's section: the keyword with the statement's prefix must fit, then
// every entry that is not empty must pass; the first failing entry ends it.
bool ValidateSection(IStatusReporter& reporter, char const* name, std::vector<AKeyWordRecorder::Entry> const& entries,
                     unsigned long prefixedLength)
{
    // The name becomes the innermost context: a finding on a main entry of K inside group G prints
    // with " for MainWord of KeyWordRecorder: K of Group: G" after its text.
    AStatusScope scope(reporter, AQVString(name));
    // The prefixed length matters only once the list has entries, though a list holding nothing
    // but empty entries is still measured.
    if (entries.empty())
        return true;
    if (!CheckLength(prefixedLength, &reporter))
        return false;
    for (AKeyWordRecorder::Entry const& entry : entries) {
        if (!entry.IsEmpty() && !entry.Validate(reporter))
            return false;
    }
    return true;
}

}  // namespace

bool AKeyWordRecorder::Validate(IStatusReporter& reporter) const
{
    AStatusScope scope(reporter, AQVString("KeyWordRecorder: ") + fKeyword);
    unsigned long const length = static_cast<unsigned long>(fKeyword.GetLength());
    // Both results are taken before the test, so a keyword that is too long and also holds a bad
    // character gets two messages.
    bool const lengthPasses = CheckLength(length, &reporter);
    bool const symbolPasses = CheckSymbol(fKeyword, &reporter);
    if (!lengthPasses || !symbolPasses)
        return false;

    PPDSyntax const& syntax = PPDSyntax::Get();
    {
        // The inner block closes this context before the main section opens its own; otherwise
        // later findings would be reported under the default as well.
        AStatusScope section(reporter, AQVString("DefaultKeyWord"));
        if (!fDefault.IsEmpty()) {
            unsigned long const prefixed = length + static_cast<unsigned long>(syntax.defaultPrefix.GetLength());
            if (!CheckLength(prefixed, &reporter) || !fDefault.Validate(reporter))
                return false;
        }
    }
    // A keyword of 40 characters passes the bare check above, but the star makes it 41, so it
    // fails here as soon as there is a main entry.
    if (!ValidateSection(reporter, "MainWord", fMainWords,
                         length + static_cast<unsigned long>(syntax.star.GetLength())))
        return false;
    return ValidateSection(reporter, "ParamWord", fParamWords,
                           length + static_cast<unsigned long>(syntax.paramPrefix.GetLength()));
}

}  // namespace PPD
