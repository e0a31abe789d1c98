// APPDStatement: the one builder and checker of a PPD statement line,
//   *MainKeyword OptionKeyword/Translation: Value/Translation
// within the limits of PPD format 4.3 (keywords of at most 40 characters,
// translation strings of at most 80, lines of at most 255 bytes). A
// statement that breaks a rule gives an empty text and writes the reason to
// standard error; the caller leaves the line out.
#ifndef PPDGEN_PPDSTATEMENT_H
#define PPDGEN_PPDSTATEMENT_H

#include <trvutils/AQVString.h>

#include <cstdint>

namespace PPDGeneration {

using trvutils::AQVString;

// How a value is written; stored and passed as a plain integer.
enum EPPDValueKind : std::int32_t {
    kInvocationValue = 0,  // "value", unchanged
    kQuotedValue = 1,      // "value", stray angle brackets hex-escaped
    kSymbolValue = 2,      // ^value
    kStringValue = 3,      // value, unquoted; an empty value writes no colon
};

class APPDStatement {
public:
    APPDStatement(AQVString const& mainKeyword, AQVString const& optionKeyword, AQVString const& optionTranslation,
                  AQVString const& value, std::int32_t valueKind, AQVString const& valueTranslation);
    virtual ~APPDStatement();

    AQVString GetMainKeyword() const { return mainKeyword_; }
    AQVString GetOptionKeyword() const { return optionKeyword_; }
    AQVString GetOptionTranslation() const { return optionTranslation_; }
    AQVString GetValue() const { return value_; }
    AQVString GetValueTranslation() const { return valueTranslation_; }
    std::int32_t GetValueKind() const { return valueKind_; }

    // Each setter empties the built text.
    void SetMainKeyword(AQVString const& keyword);
    void SetOptionKeyword(AQVString const& keyword);
    void SetOptionTranslation(AQVString const& translation);
    void SetValue(AQVString const& value);
    void SetValueTranslation(AQVString const& translation);
    void SetValueKind(std::int32_t kind);

    // The statement text (without a line end), or empty when a rule is
    // broken; every call runs every check and reports each failure again.
    AQVString ToString();

    // The UTF-8 form of text passes when every byte below minimum is a tab,
    // line feed, carriage return or blank, no byte is above maximum, and no
    // character of forbidden occurs.
    static bool CheckCharacters(AQVString const& text, unsigned char minimum, unsigned char maximum,
                                char const* forbidden);

private:
    bool Check() const;

    AQVString mainKeyword_;
    AQVString optionKeyword_;
    AQVString optionTranslation_;
    AQVString value_;
    AQVString valueTranslation_;
    std::int32_t valueKind_;
    AQVString text_;
};

}  // namespace PPDGeneration

#endif
