/*
 * Reads numbers out of variants holding a PPD value, as text, int or double. IsNumber is the
 * common gate: Int, Float and Double pass, while strings, bools and wider integers count as no
 * number and give empty text or 0.
 */
#include "DiscSettings/PPDNumber.h"

#include <QLocale>

#include <climits>
#include <cmath>

namespace discsettings {

bool IsNumber(const QVariant& number)
{
    const int type = number.typeId();
    return type == QMetaType::Int || type == QMetaType::Float || type == QMetaType::Double;
}

QString NumberText(const QVariant& number)
{
    if (!IsNumber(number))
        return {};
    if (number.typeId() == QMetaType::Int)
        return QString::number(number.toInt());
    const double value = number.toDouble();
    // Whole values lose their decimal point, so 120.0 becomes "120". Below 1e15 a double holds
    // integers exactly and the cast to long long cannot overflow.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    // A float's shortest text that reads back as the same float.
    return number.typeId() == QMetaType::Float ? QString::number(number.toFloat(), 'g', QLocale::FloatingPointShortest)
                                               : QString::number(value, 'g', QLocale::FloatingPointShortest);
}

int NumberIntValue(const QVariant& number)
{
    if (!IsNumber(number))
        return 0;
    const double value = number.toDouble();
    // NaN and out-of-range values must be caught before the cast, which is undefined for them.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

double NumberDoubleValue(const QVariant& number)
{
    return IsNumber(number) ? number.toDouble() : 0.0;
}

}  // namespace discsettings
