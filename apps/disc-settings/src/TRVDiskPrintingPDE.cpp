/*
 * Runs a print panel that edits a disc's inner and outer diameters. The factory binds both to a
 * custom PPD option, and the setters pass new values to its parameters and refresh the preview.
 * restoreValues lays the defaults first and the marked PPD choice over them; saveValues checks the
 * pair and hands the finished choice text to the callback. The validators are separate from the
 * setters, so a caller has to run them before storing a value.
 */
#include "DiscSettings/TRVDiskPrintingPDE.h"

#include <AppKit/BundleResources.h>
#include <AppKit/NSAlert.h>

#include <cups/cups.h>

#include "DMFInfoTool.h"
#include "DiscSettings/DiscConstants.h"
#include "DiscSettings/DiscImages.h"
#include "DiscSettings/PPDNumber.h"

namespace discsettings {

namespace {

// The value of a PPD attribute; empty for none.
QByteArray AttributeValue(ppd_file_t* ppd, const char* name)
{
    ppd_attr_t* attribute = ppd ? ppdFindAttr(ppd, name, nullptr) : nullptr;
    return attribute && attribute->value ? QByteArray(attribute->value) : QByteArray();
}

void ShowModalAlert(const QString& message, const QString& information)
{
    appkit::NSAlert alert(message, information, {});
    alert.setAlertStyle(appkit::NSCriticalAlertStyle);
    alert.runModal();
}

}  // namespace

std::unique_ptr<TRVDiskPrintingPDE> TRVDiskPrintingPDE::pdeWithPDECallback(TRVPPDOption::Callback callback,
                                                                           AlertPresenter alert)
{
    if (!callback)
        return nullptr;
    // Fails when the PPD lacks the option or either diameter. This is what lets the accessors
    // below use parameterForName without a null check.
    auto option = TRVCustomPPDOption::PPDCustomOptionWithName(QString::fromLatin1(kClippingDiametersName),
                                                              requiredPPDParameters(), callback);
    if (!option)
        return nullptr;
    return std::make_unique<TRVDiskPrintingPDE>(std::move(callback), std::move(option), std::move(alert));
}

TRVDiskPrintingPDE::TRVDiskPrintingPDE(TRVPPDOption::Callback callback, std::shared_ptr<TRVCustomPPDOption> option,
                                       AlertPresenter alert)
    : callback_(std::move(callback)),
      diametersOption_(std::move(option)),
      alert_(alert ? std::move(alert) : AlertPresenter(ShowModalAlert)),
      dmfLimits_(std::make_unique<DMFToolLimits>())
{
}

// Defined here, where DMFToolLimits is a complete type, as its unique_ptr needs to delete it.
TRVDiskPrintingPDE::~TRVDiskPrintingPDE() = default;

QStringList TRVDiskPrintingPDE::requiredPPDParameters()
{
    return {QString::fromLatin1(kInnerDiameterName), QString::fromLatin1(kOuterDiameterName)};
}

QStringList TRVDiskPrintingPDE::supportedPPDOptionKeys()
{
    return {QString::fromLatin1(kClippingDiametersName)};
}

QString TRVDiskPrintingPDE::panelName() const
{
    return appkit::LocalizedString(QStringLiteral("Disc Printing"));
}

void TRVDiskPrintingPDE::setDMFToolLimits(const DMFToolLimits& limits)
{
    *dmfLimits_ = limits;
}

QVariant TRVDiskPrintingPDE::inner() const
{
    return diametersOption_->parameterForName(QString::fromLatin1(kInnerDiameterName))->currentValue();
}

QVariant TRVDiskPrintingPDE::outer() const
{
    return diametersOption_->parameterForName(QString::fromLatin1(kOuterDiameterName))->currentValue();
}

// Stores the value without a range check or a comparison with the outer diameter; validateInner
// does both.
void TRVDiskPrintingPDE::setInner(const QVariant& value)
{
    diametersOption_->parameterForName(QString::fromLatin1(kInnerDiameterName))->setCurrentValue(value);
    updatePreview();
}

void TRVDiskPrintingPDE::setOuter(const QVariant& value)
{
    diametersOption_->parameterForName(QString::fromLatin1(kOuterDiameterName))->setCurrentValue(value);
    updatePreview();
}

bool TRVDiskPrintingPDE::validate(const char* name, QVariant* value, PPDError* error) const
{
    if (!value)
        return false;
    auto parameter = diametersOption_->parameterForName(QString::fromLatin1(name));
    return parameter && parameter->validateCurrentValue(value, error);
}

// A value outside the parameter's limits is rejected, but one that merely reaches the outer
// diameter is corrected and accepted: with outer at 118, a proposed 120 becomes 117.
bool TRVDiskPrintingPDE::validateInner(QVariant* value, PPDError* error) const
{
    if (!validate(kInnerDiameterName, value, error))
        return false;
    // The negated comparison also catches equal values and NaN.
    if (!(NumberDoubleValue(*value) < NumberDoubleValue(outer())))
        *value = QVariant(NumberIntValue(outer()) - 1);
    return true;
}

// Mirrors validateInner: with inner at 22, a proposed 20 becomes 23.
bool TRVDiskPrintingPDE::validateOuter(QVariant* value, PPDError* error) const
{
    if (!validate(kOuterDiameterName, value, error))
        return false;
    if (!(NumberDoubleValue(*value) > NumberDoubleValue(inner())))
        *value = QVariant(NumberIntValue(inner()) + 1);
    return true;
}

bool TRVDiskPrintingPDE::restoreDiametersFromDMF()
{
    const QByteArray tool = AttributeValue(callback_->ppdFile(), kDMFInfoToolPath);
    const cups_dest_t* printer = callback_->PMPrinter();
    const char* uri = printer ? cupsGetOption("device-uri", printer->num_options, printer->options) : nullptr;
    // Both the tool path from the PPD and the printer's device URI are needed. Each failure
    // returns before a setter runs, so the next source of defaults starts from unchanged
    // diameters.
    if (tool.isEmpty() || !uri)
        return false;
    const auto diameters = QueryDMFDiameters(tool.toStdString(), uri, *dmfLimits_);
    if (!diameters)
        return false;
    setInner(diameters->inner);
    setOuter(diameters->outer);
    return true;
}

bool TRVDiskPrintingPDE::restoreDiametersFromPPDDefaults()
{
    ppd_file_t* ppd = callback_->ppdFile();
    if (!ppd)
        return false;
    // Presence is tested apart from the value, because atoi gives 0 for an empty or non-numeric
    // attribute as well as for a real 0.
    const bool hasInner = ppdFindAttr(ppd, kDefaultInnerDiameterName, nullptr) != nullptr;
    const bool hasOuter = ppdFindAttr(ppd, kDefaultOuterDiameterName, nullptr) != nullptr;
    if (hasInner)
        setInner(QVariant(atoi(AttributeValue(ppd, kDefaultInnerDiameterName).constData())));
    if (hasOuter)
        setOuter(QVariant(atoi(AttributeValue(ppd, kDefaultOuterDiameterName).constData())));
    // With just one default present it is already stored, but the false result makes
    // revertToDefaults overwrite both with the constants, so the pair comes from one source.
    return hasInner && hasOuter;
}

void TRVDiskPrintingPDE::revertToDefaults()
{
    // The sources are tried in order of preference, and the first that supplies both diameters
    // ends the search.
    if (restoreDiametersFromDMF() || restoreDiametersFromPPDDefaults())
        return;
    setInner(QVariant(kInnerDefault));
    setOuter(QVariant(kOuterDefault));
}

bool TRVDiskPrintingPDE::restoreValues()
{
    // Defaults go first because the PPD step changes nothing unless a custom choice is marked.
    revertToDefaults();
    diametersOption_->restoreParametersFromPPD();
    // The PPD step changes the parameters directly, not through the setters, so the preview has to
    // be refreshed here.
    updatePreview();
    // Two zeros are taken as no stored setting and bring the defaults back; a single zero is kept.
    // Fractions are cut off, so 0.5 counts as zero too.
    if (NumberIntValue(inner()) == 0 && NumberIntValue(outer()) == 0)
        revertToDefaults();
    return true;
}

bool TRVDiskPrintingPDE::saveValues()
{
    // Each diameter is checked against its own limits before the pair is compared. The first
    // failure shows its alert and ends the save, leaving the PPD option unchanged.
    for (const char* name : {kInnerDiameterName, kOuterDiameterName}) {
        auto parameter = diametersOption_->parameterForName(QString::fromLatin1(name));
        const QVariant value = parameter ? parameter->currentValue() : QVariant();
        PPDError error;
        if (!parameter)
            return false;
        if (!parameter->validateCurrentValue(&value, &error)) {
            alert_(error.localizedDescription, error.localizedRecoverySuggestion);
            return false;
        }
    }
    // Equal diameters are refused too, since they leave no ring to print on. Past this point the
    // callback's answer is the result.
    if (NumberDoubleValue(inner()) < NumberDoubleValue(outer()))
        return callback_->willChangePPDOptionKeyValue(kClippingDiametersName,
                                                      diametersOption_->currentChoice().toStdString());
    alert_(appkit::LocalizedString(QStringLiteral("Outer/Inner Diameters value is incorrect.")),
           appkit::LocalizedString(QStringLiteral("Inner diameter must be less than outer.")));
    return false;
}

std::vector<std::pair<QString, QString>> TRVDiskPrintingPDE::summaryInfo() const
{
    std::vector<std::pair<QString, QString>> summary;
    for (const auto& [name, parameter] : diametersOption_->parameters())
        summary.emplace_back(parameter->parameterText(), NumberText(parameter->currentValue()));
    return summary;
}

// Creates the view on first use and keeps ownership, so the caller must not delete the returned
// pointer. The scale runs from the smallest inner to the largest outer diameter and is read only
// once.
TRVDiskPrintingView* TRVDiskPrintingPDE::preview()
{
    if (!preview_) {
        preview_ = std::make_unique<TRVDiskPrintingView>();
        preview_->setMinDiameter(
            NumberDoubleValue(diametersOption_->parameterForName(QString::fromLatin1(kInnerDiameterName))->minimum()));
        preview_->setMaxDiameter(
            NumberDoubleValue(diametersOption_->parameterForName(QString::fromLatin1(kOuterDiameterName))->maximum()));
        preview_->setBackground(DiscPreviewImage(QStringLiteral("Disc.png")));
        preview_->setPattern(DiscPreviewImage(QStringLiteral("Pattern.png")));
        // Has to follow the assignment to preview_, since updatePreview does nothing without a
        // view.
        updatePreview();
    }
    return preview_.get();
}

void TRVDiskPrintingPDE::willShow()
{
    updatePreview();
}

void TRVDiskPrintingPDE::updatePreview()
{
    // The setters also run before a preview exists, for instance while values are being restored.
    if (!preview_)
        return;
    preview_->setInnerDiameter(NumberDoubleValue(inner()));
    preview_->setOuterDiameter(NumberDoubleValue(outer()));
    preview_->update();
}

}  // namespace discsettings
