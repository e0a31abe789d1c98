// A PPD custom option with named numeric parameters, and the custom choice
// string that carries their values to the print dialog.
#ifndef TRV_DISCSETTINGS_TRVCUSTOMPPDOPTION_H
#define TRV_DISCSETTINGS_TRVCUSTOMPPDOPTION_H

#include <cups/ppd.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "DiscSettings/TRVPPDNumberParameter.h"
#include "DiscSettings/TRVPPDOption.h"

namespace discsettings {

class TRVCustomPPDOption {
public:
    using Parameters = std::vector<std::pair<QString, std::shared_ptr<TRVPPDNumberParameter>>>;
    // Null when the name or callback is missing, the dialog has no PPD, the
    // PPD has no custom option of that keyword (or it has no option record),
    // or any required parameter is missing or not numeric.
    static std::shared_ptr<TRVCustomPPDOption> PPDCustomOptionWithName(const QString& name,
                                                                       const QStringList& requiredParameters,
                                                                       TRVPPDOption::Callback callback);
    TRVCustomPPDOption(std::shared_ptr<TRVPPDOption> option, ppd_coption_t* customOption, Parameters parameters,
                       TRVPPDOption::Callback callback);

    QString optionName() const { return option_->optionName(); }
    QString optionText() const { return option_->optionText(); }
    const std::shared_ptr<TRVPPDOption>& ppdOption() const { return option_; }
    ppd_coption_t* ppdCustomOption() const { return customOption_; }
    // In the order they were required.
    const Parameters& parameters() const { return parameters_; }
    std::shared_ptr<TRVPPDNumberParameter> parameterForName(const QString& name) const;
    // "{ " and each parameter's "name=value " in the order required, then "}".
    QString currentChoice() const;
    // When the PPD's marked choice of the disc clipping option is a custom
    // one ("Custom..."), every parameter takes the PPD's current value.
    void restoreParametersFromPPD() const;

private:
    std::shared_ptr<TRVPPDOption> option_;
    ppd_coption_t* customOption_;
    Parameters parameters_;
    TRVPPDOption::Callback callback_;
};

}  // namespace discsettings

#endif
