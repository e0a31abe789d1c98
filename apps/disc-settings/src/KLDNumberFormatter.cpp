/*
 * Converts between numbers and text for an entry field and judges a text while it is still being
 * typed. The factories and setFormatterType choose integer or decimal mode and the permitted
 * characters. The filter method then takes a proposed text through sign, length, character and
 * range checks and answers accepted, rewritten or refused, which both isPartialStringValid
 * overloads reduce to a bool. LeadingDouble and LeadingInt read a number off the front of
 * unfinished text, so "12." already has a value to compare.
 */
#include "DiscSettings/KLDNumberFormatter.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>

#include <algorithm>

#include <climits>
#include <cmath>

namespace discsettings {

namespace {

const QString kSignedDigitCharacters = QStringLiteral("-1234567890");
const QString kDecimalCharacters = QStringLiteral("1234567890.");
const QString kDigitCharacters = QStringLiteral("1234567890");

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number a text begins with (blanks skipped; a sign, digits, a point and
// digits, an exponent), 0 when it begins with none: the value of a partly
// typed text.
double LeadingDouble(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    // A lone sign or point has no digits and counts as 0, so "-" can be judged before its first
    // digit is typed.
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    // The exponent counts only when a digit follows it: "12.5e" and "12.5e+" both read as 12.5,
    // while "12.5e1" reads as 125.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toLatin1().toDouble(&ok);
    // A number too large for a double fails to convert and also becomes 0.
    return ok ? value : 0.0;
}

// The integer a text begins with, clamped to the int range.
int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Stopping just past the int range keeps the accumulator from overflowing on long input.
        // The extra 1 lets "-2147483648" through exactly, while the same digits without a sign are
        // clamped to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// "%d" of a double's integer part, clamped to the int range.
QString IntegerText(double value)
{
    // NaN would pass through the clamp unchanged, and casting it to int is undefined, so it is
    // handled first.
    if (std::isnan(value))
        return QStringLiteral("0");
    return QString::number(static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX))));
}

}  // namespace

KLDNumberFormatter KLDNumberFormatter::integerNumberFormatterWithCharsetString(const QString& characters)
{
    KLDNumberFormatter formatter;
    formatter.integer_ = true;
    formatter.characters_ = characters;
    return formatter;
}

KLDNumberFormatter KLDNumberFormatter::floatNumberFormatterWithCharsetString(const QString& characters)
{
    KLDNumberFormatter formatter;
    formatter.integer_ = false;
    // -1 means no limit on the digits after or before the point.
    formatter.maximumFractionDigits_ = -1;
    formatter.maximumIntegerDigits_ = -1;
    formatter.characters_ = characters;
    return formatter;
}

KLDNumberFormatter KLDNumberFormatter::integerNumberFormater()
{
    return integerNumberFormatterWithCharsetString(kSignedDigitCharacters);
}

KLDNumberFormatter KLDNumberFormatter::floatNumberFormater()
{
    return floatNumberFormatterWithCharsetString(kDecimalCharacters);
}

// Changes only the mode and the character set; digit limits and the value range stay as they were.
// An unknown type leaves the formatter untouched.
void KLDNumberFormatter::setFormatterType(int type)
{
    switch (type) {
    case kSignedInteger:
        integer_ = true;
        characters_ = kSignedDigitCharacters;
        break;
    case kDecimal:
        integer_ = false;
        characters_ = kDecimalCharacters;
        break;
    case kDigits:
        integer_ = true;
        characters_ = kDigitCharacters;
        break;
    default:
        break;
    }
}

QString KLDNumberFormatter::stringForObjectValue(const QVariant& value) const
{
    // A string that fits the digit limits is returned exactly as typed. In integer mode the check
    // passes for any string, so strings are reformatted only in decimal mode: with two fraction
    // digits allowed, "3.14159" fails the check and comes out as "3.14".
    if (value.typeId() == QMetaType::QString && checkNumberOfDigitsInFloatValue(value.toString()))
        return value.toString();
    const double number = value.typeId() == QMetaType::QString ? LeadingDouble(value.toString()) : value.toDouble();
    if (integer_)
        return IntegerText(number);
    if (maximumFractionDigits_ < 0)
        return QString::asprintf("%f", number);
    const int digits = static_cast<int>(std::min<int64_t>(maximumFractionDigits_, 64));
    return QString::asprintf("%.*f", digits, number);
}

bool KLDNumberFormatter::getObjectValue(QVariant* value, const QString& text, QString* /*error*/) const
{
    if (value)
        *value = QVariant(LeadingInt(text));
    return true;
}

bool KLDNumberFormatter::checkNumberOfDigitsInFloatValue(const QString& text) const
{
    if (integer_)
        return true;
    const QStringList parts = text.split(u'.');
    // Two or more points cannot form a number. Splitting an empty text still gives one empty part,
    // so parts[0] exists.
    if (parts.size() > 2)
        return false;
    // A leading minus is counted here as part of the integer length: "-12.5" has integer length 3
    // and fraction length 1.
    const qsizetype integerLength = parts[0].size();
    const qsizetype fractionLength = parts.size() > 1 ? parts[1].size() : 0;
    return (maximumFractionDigits_ == -1 || maximumFractionDigits_ >= fractionLength) &&
        (maximumIntegerDigits_ == -1 || maximumIntegerDigits_ >= integerLength);
}

QString KLDNumberFormatter::minimumText() const
{
    return integer_ ? IntegerText(minValue_) : QString::asprintf("%f", minValue_);
}

void KLDNumberFormatter::beep() const
{
    QApplication::beep();
}

// Order matters: sign and length are checked on the text as typed, the character set may then
// shorten it, and the range is checked on what is left. The two early refusals leave the text and
// selection as passed in, while the last one puts the original text back.
KLDNumberFormatter::Verdict KLDNumberFormatter::filter(QString* partial, TextRange* proposedSelection,
                                                       const QString& original, TextRange originalSelection,
                                                       QString* error) const
{
    QString& text = *partial;
    qsizetype location = originalSelection.location;
    qsizetype length = originalSelection.length;
    bool accept = true;

    // The minus does not use up a digit: with a maximum of 3, "-123" passes but "1234" does not. A
    // decimal point does count.
    const uint64_t limit = maximumDigits_ + (text.startsWith(u'-') ? 1 : 0);
    // The last minus must be at index 0, which rejects both "1-2" and "--5".
    if (text.contains(u'-') && text.lastIndexOf(u'-') != 0) {
        beep();
        return Verdict::kRefused;
    }
    if (static_cast<uint64_t>(text.size()) > limit) {
        beep();
        return Verdict::kRefused;
    }
    if (characters_) {
        const auto outside = [&](QChar c) { return !characters_->contains(c); };
        if (std::any_of(text.begin(), text.end(), outside)) {
            // The caret moves past a kept character, not past a dropped one.
            qsizetype step = 1;
            // Nothing was inserted when the proposed caret stands where a non-empty selection
            // began, so there is no new character to step over.
            if (proposedSelection->location == location && length != 0)
                step = 0;
            else if (location >= 0 && location < text.size() && outside(text[location]))
                step = 0;
            QString kept;
            const qsizetype oldLocation = location;
            // Each dropped character in front of the old caret pulls it back by one. For "1a23"
            // with the old caret at 3, the "a" is dropped, the location becomes 2, and the step
            // over the kept "3" puts the caret at 3, the end of "123".
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (!outside(text[i]))
                    kept += text[i];
                else if (i < oldLocation)
                    --location;
            }
            text = kept;
            *proposedSelection = TextRange{location + step, 0};
            length = 0;
            if (error)
                error->clear();
            accept = false;
        }
        if (text.isEmpty()) {
            // Clearing the field counts as a rewrite even when the result is still empty, so the
            // caller gets kRewritten rather than kAccepted if the range checks pass.
            text = useMinValueForEmptyString_ ? minimumText() : QString();
            accept = false;
        }
    }

    const double value = LeadingDouble(text);
    bool maximumHolds = false;
    bool minimumHolds = false;
    if (integer_) {
        // A maximum of -1 and a minimum of 0 mean no bound. The length comparison also stops
        // padding with zeros: against a maximum of 50, "007" has a small enough value but is
        // longer than "50" and is refused.
        maximumHolds = maxValue_ == -1.0 || (value <= maxValue_ && text.size() <= IntegerText(maxValue_).size());
        minimumHolds = minValue_ == 0.0 || (value >= minValue_ && text.size() >= IntegerText(minValue_).size());
    } else {
        maximumHolds = (maxValue_ == -1.0 || value <= maxValue_) && checkNumberOfDigitsInFloatValue(text);
        minimumHolds = minValue_ == 0.0 || value >= minValue_;
    }
    if (maximumHolds && minimumHolds) {
        if (!accept)
            beep();
        return accept ? Verdict::kAccepted : Verdict::kRewritten;
    }
    text = original;
    *proposedSelection = TextRange{location, length};
    if (error)
        error->clear();
    beep();
    return Verdict::kRefused;
}

bool KLDNumberFormatter::isPartialStringValid(QString* partial, TextRange* proposedSelection, const QString& original,
                                              TextRange originalSelection, QString* error) const
{
    // A rewrite and a refusal both give false; the caller tells them apart by what is now in
    // partial.
    return filter(partial, proposedSelection, original, originalSelection, error) == Verdict::kAccepted;
}

bool KLDNumberFormatter::isPartialStringValid(const QString& partial, QString* replacement) const
{
    // The field keeps its own text on a refusal; where the caret goes is the
    // field's business.
    QString text = partial;
    TextRange selection{partial.size(), 0};
    // The restored original would be thrown away here, so an empty one is passed. The replacement
    // is written only for a rewrite and stays untouched otherwise.
    const Verdict verdict = filter(&text, &selection, QString(), TextRange{partial.size(), 0}, nullptr);
    if (verdict == Verdict::kRewritten && replacement)
        *replacement = text;
    return verdict == Verdict::kAccepted;
}

}  // namespace discsettings
