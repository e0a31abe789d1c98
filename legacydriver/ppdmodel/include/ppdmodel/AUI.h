// One user-visible option: "*OpenUI *Key/Translation: <kind>", the order
// dependency, the default and choice statements and "*CloseUI: *Key",
// between two empty lines.
#ifndef PPDMODEL_AUI_H
#define PPDMODEL_AUI_H

#include <ppdmodel/AKeyWordRecorder.h>

#include <cstdint>

namespace PPD {

class AUI : public IWritable {
public:
    // kAutomatic is "Boolean" when the choices are True and False (or one of
    // them), else "PickOne"; any other number counts as kAutomatic.
    enum Kind : std::uint32_t { kAutomatic = 0, kPickOne = 1, kPickMany = 2, kBoolean = 3 };

    // The word's value is the main keyword, its translation the option's
    // display text. The block's own copy of the word gets kind 2; the
    // caller's word is not changed.
    AUI(AWord const& word, Kind kind);
    AUI(AUI const&) = default;
    AUI& operator=(AUI const&) = default;
    AUI(AUI&&) noexcept = default;
    AUI& operator=(AUI&&) noexcept = default;
    ~AUI() override;

    // Adds a choice; with the flag set it also becomes the default.
    void AddDefaultChoice(ABaseValue const& value, AWord const& word, bool makeDefault);
    void SetDefaultChoice(AWord const& word);

    AWord const& GetWord() const { return fWord; }
    Kind GetKind() const { return fKind; }
    AQVString const& GetKindText() const;
    AKeyWordRecorder const& GetRecorder() const { return fRecorder; }

    // The choices, the word and the kind text, each checked whatever the
    // others found.
    bool Validate(IStatusReporter& reporter) const;
    std::ostream& Write(std::ostream& out, AQVString const& linePrefix) const override;

private:
    bool IsTrueFalse() const;

    AWord fWord;
    Kind fKind;
    AKeyWordRecorder fRecorder;
};

}  // namespace PPD

#endif
