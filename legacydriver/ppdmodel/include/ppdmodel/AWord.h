// The option part of a statement line: an option keyword with its
// translation, and a kind; kind 2 marks a reference to a main keyword and is
// written with a leading "*". An empty word (no keyword) writes nothing.
#ifndef PPDMODEL_AWORD_H
#define PPDMODEL_AWORD_H

#include <ppdmodel/PPDValues.h>

#include <cstdint>

namespace PPD {

class AWord : public ATranslationSupporter {
public:
    AWord(AQVString const& value, AQVString const& translation, std::uint32_t kind = 0);
    // A null pointer gives an empty value.
    AWord(char const* value, AQVString const& translation, std::uint32_t kind = 0);

    AQVString const& GetValue() const { return value_; }
    std::uint32_t GetKind() const { return kind_; }
    void SetKind(std::uint32_t kind) { kind_ = kind; }
    bool IsEmpty() const { return value_.IsEmpty(); }

    // Nothing for an empty word; else a blank, "*" for kind 2, the value and
    // the translation.
    std::ostream& Write(std::ostream& out) const;
    // Length, characters and translation, each reporting its own finding.
    bool Validate(IStatusReporter& reporter) const;

private:
    AQVString value_;
    std::uint32_t kind_;
};

std::ostream& operator<<(std::ostream& out, AWord const& word);

}  // namespace PPD

#endif
