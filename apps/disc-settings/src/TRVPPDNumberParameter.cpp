/*
 * Presents one numeric parameter of a custom PPD option: its names, its current value, its limits
 * and its part of the choice text. The factory admits only numeric types, so the rest can treat
 * the value as a number. The value is read from the PPD on first use and then cached, and
 * validation compares a proposed value with the limits and fills in a message for the user.
 */
#include "DiscSettings/TRVPPDNumberParameter.h"

#include <AppKit/BundleResources.h>

#include "DiscSettings/PPDNumber.h"
#include "DiscSettings/TRVPPDChoice.h"

#include <initializer_list>

namespace discsettings {

namespace {

// Passcode, password and string parameters are left out, as their values are text.
bool IsNumeric(ppd_cptype_t type)
{
    switch (type) {
    case PPD_CUSTOM_CURVE:
    case PPD_CUSTOM_INT:
    case PPD_CUSTOM_INVCURVE:
    case PPD_CUSTOM_POINTS:
    case PPD_CUSTOM_REAL:
        return true;
    default:
        return false;
    }
}

// The format's placeholders ("%@", "%d") in turn replaced by the values.
QString FillIn(const QString& format, std::initializer_list<QString> values)
{
    QString text;
    auto value = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'@' || format[i + 1] == u'd') &&
            value != values.end()) {
            text += *value++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

}  // namespace

// A null result for a missing or non-numeric parameter makes the whole custom option fail to
// build.
std::shared_ptr<TRVPPDNumberParameter> TRVPPDNumberParameter::parameterWithPPDParameter(ppd_cparam_t* parameter)
{
    return parameter && IsNumeric(parameter->type) ? std::make_shared<TRVPPDNumberParameter>(parameter) : nullptr;
}

TRVPPDNumberParameter::TRVPPDNumberParameter(ppd_cparam_t* parameter) : parameter_(parameter) {}

QString TRVPPDNumberParameter::parameterName() const
{
    return ASCIIField(parameter_->name, sizeof parameter_->name);
}

QString TRVPPDNumberParameter::parameterText() const
{
    return UTF8Field(parameter_->text, sizeof parameter_->text);
}

QVariant TRVPPDNumberParameter::currentValue()
{
    // An invalid variant marks the value as not yet read. Once filled, the cache hides later
    // changes to the PPD's own field.
    if (!current_.isValid())
        current_ = numberWithPPDCpValue(parameter_->type, parameter_->current);
    return current_;
}

QString TRVPPDNumberParameter::choiceElement()
{
    // Both texts go into one arg call, so a "%2" inside the name is not taken for a placeholder.
    return QStringLiteral("%1=%2").arg(parameterName(), NumberText(currentValue()));
}

bool TRVPPDNumberParameter::validateCurrentValue(const QVariant* value, PPDError* error) const
{
    // No value or a non-number passes, as there is nothing to compare; callers that need a number
    // must check for one themselves.
    if (!value || !IsNumber(*value))
        return true;
    const double proposed = NumberDoubleValue(*value);
    const QVariant low = minimum();
    const QVariant high = maximum();
    // Both limits are inclusive: with limits 20 and 120, 20 and 120 pass and 121 fails.
    if (!(proposed > NumberDoubleValue(high)) && !(proposed < NumberDoubleValue(low)))
        return true;
    // The caller may pass null when only the verdict matters.
    if (error) {
        error->domain = kPOSIXErrorDomain;
        error->code = 1;
        // The message says "Diameter" itself; a parameter whose text ends
        // in that word already ("Inner Diameter", as the driver's PPD names
        // it) takes the message without it, so that it is not said twice.
        const bool named = parameterText().endsWith(QStringLiteral(" diameter"), Qt::CaseInsensitive);
        error->localizedDescription =
            FillIn(appkit::LocalizedString(named ? QStringLiteral("%@ value is incorrect.")
                                                 : QStringLiteral("%@ Diameter value is incorrect.")),
                   {parameterText()});
        error->localizedRecoverySuggestion =
            FillIn(appkit::LocalizedString(QStringLiteral("The value must be between %d and %d.")),
                   {QString::number(NumberIntValue(low)), QString::number(NumberIntValue(high))});
    }
    return false;
}

// The limit is a union, so the type decides which member may be read. For passcodes, passwords and
// strings the limit is an integer length, which is why they appear here but not in
// numberWithPPDCpValue.
QVariant TRVPPDNumberParameter::numberWithPPDCpLimit(ppd_cptype_t type, const ppd_cplimit_t& limit)
{
    switch (type) {
    case PPD_CUSTOM_INT:
        return QVariant(limit.custom_int);
    case PPD_CUSTOM_PASSCODE:
        return QVariant(limit.custom_passcode);
    case PPD_CUSTOM_PASSWORD:
        return QVariant(limit.custom_password);
    case PPD_CUSTOM_STRING:
        return QVariant(limit.custom_string);
    case PPD_CUSTOM_CURVE:
        return QVariant(limit.custom_curve);
    case PPD_CUSTOM_INVCURVE:
        return QVariant(limit.custom_invcurve);
    case PPD_CUSTOM_POINTS:
        return QVariant(limit.custom_points);
    case PPD_CUSTOM_REAL:
        return QVariant(limit.custom_real);
    default:
        return {};
    }
}

// Reads the union member that matches the type. Text types hold character pointers here and give
// an invalid variant.
QVariant TRVPPDNumberParameter::numberWithPPDCpValue(ppd_cptype_t type, const ppd_cpvalue_t& value)
{
    switch (type) {
    case PPD_CUSTOM_INT:
        return QVariant(value.custom_int);
    case PPD_CUSTOM_CURVE:
        return QVariant(value.custom_curve);
    case PPD_CUSTOM_INVCURVE:
        return QVariant(value.custom_invcurve);
    case PPD_CUSTOM_POINTS:
        return QVariant(value.custom_points);
    case PPD_CUSTOM_REAL:
        return QVariant(value.custom_real);
    default:
        return {};
    }
}

}  // namespace discsettings
