// The number objects the PPD wrappers and the panels pass around: a QVariant
// holding an int (a PPD int parameter, a value typed in a field) or a float
// (the other numeric parameter types, the built-in defaults). An invalid
// QVariant is no number.
#ifndef TRV_DISCSETTINGS_PPDNUMBER_H
#define TRV_DISCSETTINGS_PPDNUMBER_H

#include <QString>
#include <QVariant>

namespace discsettings {

bool IsNumber(const QVariant& number);
// The number's own text: an int's digits; a float's shortest text, without
// a fraction when it is integral ("360" for 360.0).
QString NumberText(const QVariant& number);
// Truncated toward zero, clamped to the int range; 0 for no number.
int NumberIntValue(const QVariant& number);
double NumberDoubleValue(const QVariant& number);

}  // namespace discsettings

#endif
