// The print dialog's disc panel: the inner and outer clipping diameters of
// the printable ring for one job, filled in from the printer's stored values,
// the PPD or the built-in ones, kept in order while edited, and given to the
// dialog as the custom choice of the clipping option on save.
#ifndef TRV_DISCSETTINGS_TRVDISKPRINTINGPDE_H
#define TRV_DISCSETTINGS_TRVDISKPRINTINGPDE_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DiscSettings/PPDError.h"
#include "DiscSettings/TRVCustomPPDOption.h"
#include "DiscSettings/TRVDiskPrintingView.h"
#include "PrintDialog/PDECallback.h"

namespace discsettings {

struct DMFToolLimits;

class TRVDiskPrintingPDE {
public:
    // Shows a critical alert modally (message, informative text).
    using AlertPresenter = std::function<void(const QString& message, const QString& information)>;

    // Null when the callback is missing or the PPD lacks the clipping
    // option with both numeric parameters. `alert` defaults to a modal alert.
    static std::unique_ptr<TRVDiskPrintingPDE> pdeWithPDECallback(TRVPPDOption::Callback callback,
                                                                  AlertPresenter alert = {});
    TRVDiskPrintingPDE(TRVPPDOption::Callback callback, std::shared_ptr<TRVCustomPPDOption> option,
                       AlertPresenter alert);
    ~TRVDiskPrintingPDE();

    const std::shared_ptr<TRVCustomPPDOption>& diametersOption() const { return diametersOption_; }
    static QStringList requiredPPDParameters();
    static QStringList supportedPPDOptionKeys();
    QString panelName() const;

    QVariant inner() const;
    QVariant outer() const;
    void setInner(const QVariant& value);
    void setOuter(const QVariant& value);
    // Refuses a value outside the parameter's limits (with `error`); an
    // inner value at or above outer becomes outer - 1, an outer value at or
    // below inner becomes inner + 1.
    bool validateInner(QVariant* value, PPDError* error) const;
    bool validateOuter(QVariant* value, PPDError* error) const;

    // The first source that gives values: the printer's stored ones (the DMF
    // info tool), the PPD's default attributes, the built-in constants.
    void revertToDefaults();
    bool restoreDiametersFromDMF();
    bool restoreDiametersFromPPDDefaults();
    // Defaults, then a custom choice the dialog has marked (unless 0 and 0).
    bool restoreValues();
    // Range checks, the order check, then the dialog's marking.
    bool saveValues();
    // Parameter text to value text, inner then outer.
    std::vector<std::pair<QString, QString>> summaryInfo() const;
    // Copies the values into the preview.
    void willShow();
    // The preview, made with the parameters' range.
    TRVDiskPrintingView* preview();

    // Where a trusted DMF info tool lives and how long and much it may run.
    void setDMFToolLimits(const DMFToolLimits& limits);

private:
    bool validate(const char* name, QVariant* value, PPDError* error) const;
    void updatePreview();

    TRVPPDOption::Callback callback_;
    std::shared_ptr<TRVCustomPPDOption> diametersOption_;
    AlertPresenter alert_;
    std::unique_ptr<DMFToolLimits> dmfLimits_;
    std::unique_ptr<TRVDiskPrintingView> preview_;
};

}  // namespace discsettings

#endif
