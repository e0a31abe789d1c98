// The number fields' formatter: filters keystrokes to a set of characters,
// limits the digits and keeps the value within optional bounds.
#ifndef TRV_DISCSETTINGS_KLDNUMBERFORMATTER_H
#define TRV_DISCSETTINGS_KLDNUMBERFORMATTER_H

#include <AppKit/NSFormatter.h>

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace discsettings {

// A text selection: where it starts and how many characters it holds.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class KLDNumberFormatter : public appkit::NSFormatter {
public:
    // The types of setFormatterType: 0 integers with a sign, 1 decimals, 2
    // digits only.
    enum FormatterType { kSignedInteger = 0, kDecimal = 1, kDigits = 2 };

    // No bounds, no filtering, decimal mode, an emptied field shows the
    // minimum, no fraction or integer digits, no length limit.
    KLDNumberFormatter() = default;
    static KLDNumberFormatter integerNumberFormater();
    static KLDNumberFormatter floatNumberFormater();
    static KLDNumberFormatter integerNumberFormatterWithCharsetString(const QString& characters);
    static KLDNumberFormatter floatNumberFormatterWithCharsetString(const QString& characters);

    // Any other type changes nothing.
    void setFormatterType(int type);
    void setCharacterSetWithString(const QString& characters) { characters_ = characters; }
    const std::optional<QString>& characterSet() const { return characters_; }
    // -1: no maximum.
    void setMaxValue(double value) { maxValue_ = value; }
    double maxValue() const { return maxValue_; }
    // 0: no minimum.
    void setMinValue(double value) { minValue_ = value; }
    double minValue() const { return minValue_; }
    // -1: no limit.
    void setMaximumFractionDigits(int64_t digits) { maximumFractionDigits_ = digits; }
    void setMaximumIntegerDigits(int64_t digits) { maximumIntegerDigits_ = digits; }
    // The longest text, a leading minus sign not counted.
    void setMaximumDigits(uint64_t digits) { maximumDigits_ = digits; }
    void setInteger(bool integer) { integer_ = integer; }
    bool isInteger() const { return integer_; }
    void setShouldUseMinValueForEmptyString(bool use) { useMinValueForEmptyString_ = use; }

    // A string that passes checkNumberOfDigitsInFloatValue as it is; else the
    // number as an integer (truncated) or a decimal.
    QString stringForObjectValue(const QVariant& value) const override;
    // The text's leading integer; always true.
    bool getObjectValue(QVariant* value, const QString& text, QString* error) const override;
    // Whether a decimal text keeps to the digit limits (always in integer
    // mode).
    bool checkNumberOfDigitsInFloatValue(const QString& text) const;

    // The keystroke filter: `partial` is the proposed text and
    // `proposedSelection` its selection, either rewritten on the way; false
    // when the edit is refused (the text is then the original one) or when
    // the text was rewritten.
    bool isPartialStringValid(QString* partial, TextRange* proposedSelection, const QString& original,
                              TextRange originalSelection, QString* error) const;
    // The same for a field that keeps its own text and caret: a refusal
    // keeps the field's text, a rewrite comes back in `replacement`.
    bool isPartialStringValid(const QString& partial, QString* replacement) const override;

protected:
    // The refusal's sound.
    virtual void beep() const;

private:
    enum class Verdict { kAccepted, kRewritten, kRefused };
    Verdict filter(QString* partial, TextRange* proposedSelection, const QString& original, TextRange originalSelection,
                   QString* error) const;
    QString minimumText() const;

    double maxValue_ = -1.0;
    double minValue_ = 0.0;
    std::optional<QString> characters_;
    bool integer_ = false;
    bool useMinValueForEmptyString_ = true;
    int64_t maximumFractionDigits_ = 0;
    int64_t maximumIntegerDigits_ = 0;
    uint64_t maximumDigits_ = 2147483647;
};

}  // namespace discsettings

#endif
