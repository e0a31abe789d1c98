/*
 * Limits text to a maximum number of characters, a negative maximum meaning no limit. A value to
 * be shown is cut to the limit, while typed text over it is refused whole. Both ways use the same
 * test, so a surrogate pair weighs one character in each.
 */
#include "KLDWidgets/KLDTextFormatter.h"

namespace kld {

namespace {

// Characters, a surrogate pair counting as one.
qsizetype CharacterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
}

// The first `count` characters.
QString LeadingCharacters(const QString& text, qsizetype count)
{
    qsizetype i = 0;
    for (; i < text.size() && count > 0; ++i, --count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    // left() counts UTF-16 units, so i has stepped over both halves of a pair: one character of a
    // pair followed by "a" is left(2).
    return text.left(i);
}

}  // namespace

bool KLDTextFormatter::fits(const QString& text) const
{
    return maxLength_ < 0 || CharacterCount(text) <= maxLength_;
}

QString KLDTextFormatter::stringForObjectValue(const QVariant& value) const
{
    const QString text = value.toString();
    return fits(text) ? text : LeadingCharacters(text, maxLength_);
}

bool KLDTextFormatter::getObjectValue(QVariant* value, const QString& text, QString* error) const
{
    if (!fits(text)) {
        if (error)
            *error = QStringLiteral("The text is longer than %1 characters.").arg(maxLength_);
        return false;
    }
    *value = text;
    return true;
}

bool KLDTextFormatter::isPartialStringValid(const QString& partial, QString*) const
{
    return fits(partial);
}

}  // namespace kld
