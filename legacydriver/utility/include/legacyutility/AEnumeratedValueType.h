// Enumerated values of the older library: a named value that stands for one
// enumerator of E. Two are equal when their enumerators or their names are.
#ifndef LEGACYUTILITY_AENUMERATEDVALUETYPE_H
#define LEGACYUTILITY_AENUMERATEDVALUETYPE_H

#include <legacyutility/ATamselValueTypeUnique.h>

#include <cstdint>

namespace classic {

// Print quality modes (the description's "QVQualityMode").
enum PrintQualityMode : std::int32_t {
    kQVQualityDraft = -1,
    kQVQualityNormal = 0,
    kQVQualityBest = 1,
    kQVQualityMaxDPI = 2,
};

// Colour options (the description order of the colour modes).
enum ColorOptions : std::int32_t {
    kQVColorOptionColor = 0,
    kQVColorOptionGrayscale = 1,
    kQVColorOptionTrueBlack = 2,
};

// Installed pens (the description's pen-configuration "value").
enum InstalledPensType : std::int32_t {
    kQVNoPens = 0,
    kQVKPen = 1,
    kQVCMYPen = 2,
    kQVKCMYPens = 3,
    kQVPhotoPens = 4,
};

template <class E>
class AEnumeratedValueType : public ATamselValueTypeUnique {
public:
    AEnumeratedValueType() = default;
    AEnumeratedValueType(ISettingValue* value, std::int32_t identifier)
        : ATamselValueTypeUnique(value), identifier_(identifier)
    {
    }
    AEnumeratedValueType(AQVString const& codeName, AQVString const& userName, std::int32_t identifier)
        : ATamselValueTypeUnique(codeName, userName), identifier_(identifier)
    {
    }
    ~AEnumeratedValueType() override = default;

    std::int32_t GetIdentifier() const { return identifier_; }
    E GetValue() const { return static_cast<E>(identifier_); }

    bool operator==(AEnumeratedValueType const& other) const
    {
        return identifier_ == other.identifier_ || GetName().Compare(other.GetName(), 0) == kCFCompareEqualTo;
    }

private:
    std::int32_t identifier_ = 0;
};

}  // namespace classic

#endif
