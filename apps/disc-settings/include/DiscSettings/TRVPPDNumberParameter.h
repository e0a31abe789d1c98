// A numeric parameter of a PPD custom option (curve, int, inverse curve,
// points, real): its limits and the value the panel holds.
#ifndef TRV_DISCSETTINGS_TRVPPDNUMBERPARAMETER_H
#define TRV_DISCSETTINGS_TRVPPDNUMBERPARAMETER_H

#include <cups/ppd.h>

#include <QString>
#include <QVariant>

#include <memory>

#include "DiscSettings/PPDError.h"

namespace discsettings {

class TRVPPDNumberParameter {
public:
    // Null for a null record or one of a non-numeric type.
    static std::shared_ptr<TRVPPDNumberParameter> parameterWithPPDParameter(ppd_cparam_t* parameter);
    explicit TRVPPDNumberParameter(ppd_cparam_t* parameter);

    ppd_cparam_t* ppdParameter() const { return parameter_; }
    QString parameterName() const;
    QString parameterText() const;
    QVariant minimum() const { return numberWithPPDCpLimit(parameter_->type, parameter_->minimum); }
    QVariant maximum() const { return numberWithPPDCpLimit(parameter_->type, parameter_->maximum); }
    // The held value; the record's current value until one is set.
    QVariant currentValue();
    void setCurrentValue(const QVariant& value) { current_ = value; }
    void restoreCurrentValueFromPPD() { current_ = numberWithPPDCpValue(parameter_->type, parameter_->current); }
    // "name=value" with the value's own text.
    QString choiceElement();
    // Whether the proposed number lies within the limits (inclusive; no
    // number counts as inside). Otherwise `error` (when given) names the
    // parameter and the limits as integers.
    bool validateCurrentValue(const QVariant* value, PPDError* error) const;

    // An int for the int and the text types' limits, a float for the real
    // ones; none for an unknown type.
    static QVariant numberWithPPDCpLimit(ppd_cptype_t type, const ppd_cplimit_t& limit);
    // An int for int, a float for the real types; none for the text types.
    static QVariant numberWithPPDCpValue(ppd_cptype_t type, const ppd_cpvalue_t& value);

private:
    ppd_cparam_t* parameter_;
    QVariant current_;
};

}  // namespace discsettings

#endif
