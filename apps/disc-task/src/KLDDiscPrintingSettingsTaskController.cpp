/*
 * Builds the disc printing page and keeps four numbers, two offsets and two ring diameters, in
 * step between text fields, steppers and a preview. The text fields hold the values that are
 * checked and sent; a stepper click writes into its field, and typing sets the stepper. Limits,
 * defaults and base margins come from config_, which is picked by printer model in the constructor
 * and must be set before setupControls runs. Apply goes through the range checks, then the device
 * state check, then a transfer on a worker thread, and threadController_ is set while that
 * transfer runs.
 */
#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/DelayedPerform.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NSFormatter.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <DiscSettings/DiscImages.h>
#include <DiscSettings/KLDNumberFormatter.h>
#include <DiscSettings/TRVDiskPrintingView.h>

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "DiscTask/KLDDiscPrintingToolThread.h"
#include "DiscTask/KLDVarnholtPrinter.h"

namespace disctask {

namespace {

// Each stepper carries its tag as a dynamic property, and pushStepper maps it back to the field
// beside it. None may be 0, since a stepper without the property reads as 0 and must match no
// field.
enum : int { kTopStepperTag = 103, kLeftStepperTag = 104, kInnerStepperTag = 106, kOuterStepperTag = 108 };

QSpinBox* MakeStepper(QWidget* parent, int tag)
{
    auto* stepper = new QSpinBox(parent);
    stepper->setProperty("tag", tag);
    // Wide placeholder range; setupControls narrows it where the config has limits, so a missing
    // limit leaves the stepper practically free.
    stepper->setRange(-99999, 99999);
    stepper->setFixedWidth(22);
    stepper->setFocusPolicy(Qt::NoFocus);
    // Only its arrows show: the field beside it holds the value.
    QPalette palette = stepper->palette();
    for (const auto role : {QPalette::Text, QPalette::HighlightedText, QPalette::Highlight})
        palette.setColor(role, Qt::transparent);
    stepper->setPalette(palette);
    return stepper;
}

}  // namespace

KLDDiscPrintingSettingsTaskController::KLDDiscPrintingSettingsTaskController(KLDPrinterConnection* connection,
                                                                             QVariantMap description, QWidget* parent,
                                                                             Localizer localizer)
    : QWidget(parent),
      connection_(connection),
      description_(std::move(description)),
      topField_(new QLineEdit(this)),
      leftField_(new QLineEdit(this)),
      innerField_(new QLineEdit(this)),
      outerField_(new QLineEdit(this)),
      topStepper_(MakeStepper(this, kTopStepperTag)),
      leftStepper_(MakeStepper(this, kLeftStepperTag)),
      innerStepper_(MakeStepper(this, kInnerStepperTag)),
      outerStepper_(MakeStepper(this, kOuterStepperTag)),
      defaultsButton_(new QPushButton(this)),
      moreInfoButton_(new QPushButton(this)),
      applyButton_(new QPushButton(this)),
      taskNameField_(new QLabel(this)),
      moreInfoWindow_(new QWidget(this, Qt::Window)),
      preview_(new discsettings::TRVDiskPrintingView(this)),
      localize_(std::move(localizer))
{
    config_ = taskConfig();

    auto* title = taskNameField_;
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    preview_->setFixedSize(140, 140);

    auto* values = new QGridLayout;
    const struct {
        const char* label;
        QLineEdit* field;
        QSpinBox* stepper;
    } rows[] = {{"Top offset (0.1 mm):", topField_, topStepper_},
                {"Left offset (0.1 mm):", leftField_, leftStepper_},
                {"Inner diameter (0.1 mm):", innerField_, innerStepper_},
                {"Outer diameter (0.1 mm):", outerField_, outerStepper_}};
    int row = 0;
    for (const auto& entry : rows) {
        values->addWidget(new QLabel(localized(QString::fromLatin1(entry.label)), this), row, 0);
        entry.field->setFixedWidth(70);
        entry.field->setAlignment(Qt::AlignRight);
        values->addWidget(entry.field, row, 1);
        values->addWidget(entry.stepper, row, 2);
        // Connected before setupControls sets ranges and values, which is why that code blocks the
        // steppers' signals. The lambda keeps the stepper pointer, so one slot serves all four
        // rows.
        connect(entry.stepper, &QSpinBox::valueChanged, this,
                [this, stepper = entry.stepper] { pushStepper(stepper); });
        ++row;
    }
    defaultsButton_->setText(localized(QStringLiteral("Defaults")));
    moreInfoButton_->setText(localized(QStringLiteral("More Info...")));
    applyButton_->setText(localized(QStringLiteral("Apply")));
    connect(defaultsButton_, &QPushButton::clicked, this, [this] { pushDefaultsButton(); });
    connect(moreInfoButton_, &QPushButton::clicked, this, [this] { moreInfo(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { apply(); });

    auto* middle = new QHBoxLayout;
    middle->addWidget(preview_);
    middle->addSpacing(16);
    middle->addLayout(values);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultsButton_);
    buttons->addWidget(moreInfoButton_);
    buttons->addStretch();
    buttons->addWidget(applyButton_);
    auto* page = new QVBoxLayout(this);
    page->addWidget(title);
    page->addLayout(middle);
    page->addStretch();
    page->addLayout(buttons);

    auto* info = new QVBoxLayout(moreInfoWindow_);
    auto* infoText = new QLabel(localized(QStringLiteral("MoreInfoMessage")), moreInfoWindow_);
    infoText->setWordWrap(true);
    info->addWidget(infoText);
    moreInfoWindow_->setWindowTitle(localized(QStringLiteral("TaskName")));

    setupControls();
    taskNameField_->setText(taskName());
}

KLDDiscPrintingSettingsTaskController::~KLDDiscPrintingSettingsTaskController()
{
    // Delayed calls and the notification centre both hold this object's bare pointer, so they are
    // cut off before anything is torn down. The current and the retired transfer controllers go
    // next, while the widgets of the page still exist.
    appkit::CancelPreviousPerformRequests(this);
    if (observing_)
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    threadController_.reset();
    retiredController_.reset();
}

QString KLDDiscPrintingSettingsTaskController::localized(const QString& key) const
{
    return localize_ ? localize_(key) : appkit::LocalizedString(key, QStringLiteral("Localizable"));
}

QString KLDDiscPrintingSettingsTaskController::taskName() const
{
    // A lookup that hands back the key itself is taken as untranslated, and the English name is
    // used.
    const QString name = localized(QStringLiteral("TaskName"));
    return name == QLatin1String("TaskName") ? QStringLiteral("Disc Printing") : name;
}

QWidget* KLDDiscPrintingSettingsTaskController::firstKeyView() const
{
    return outerField_;
}

QWidget* KLDDiscPrintingSettingsTaskController::lastKeyView() const
{
    return moreInfoButton_;
}

QSpinBox* KLDDiscPrintingSettingsTaskController::stepper(int tag) const
{
    switch (tag) {
    case kTopStepperTag:
        return topStepper_;
    case kLeftStepperTag:
        return leftStepper_;
    case kInnerStepperTag:
        return innerStepper_;
    case kOuterStepperTag:
        return outerStepper_;
    default:
        return nullptr;
    }
}

// Two models have their own section in the description; other models use the whole description as
// their config. The section replaces the outer map, so keys outside it, such as a
// deviceStateChecker at the top level, are not seen for those models.
QVariantMap KLDDiscPrintingSettingsTaskController::taskConfig() const
{
    const auto printer = KLDVarnholtPrinter::printerWithConnection(connection_);
    switch (printer->printerModel()) {
    case KLDVarnholtPrinter::kVornModel:
        return description_.value(QStringLiteral("Vorn")).toMap();
    case KLDVarnholtPrinter::kBraskModel:
        return description_.value(QStringLiteral("Brask")).toMap();
    default:
        return description_;
    }
}

int KLDDiscPrintingSettingsTaskController::topBaseMargin() const
{
    return ConfigInteger(config_, {"Margins", "topMargin", "base"});
}

int KLDDiscPrintingSettingsTaskController::leftBaseMargin() const
{
    return ConfigInteger(config_, {"Margins", "leftMargin", "base"});
}

void KLDDiscPrintingSettingsTaskController::setupControls()
{
    offsetFormatter_ =
        std::make_unique<discsettings::KLDNumberFormatter>(discsettings::KLDNumberFormatter::integerNumberFormater());
    // Offsets may be negative and take up to three digits; diameters are unsigned with up to four.
    // The formatters are not given the configured limits, which validateSettings checks.
    offsetFormatter_->setFormatterType(discsettings::KLDNumberFormatter::kSignedInteger);
    offsetFormatter_->setMaximumDigits(3);
    diameterFormatter_ =
        std::make_unique<discsettings::KLDNumberFormatter>(discsettings::KLDNumberFormatter::integerNumberFormater());
    diameterFormatter_->setFormatterType(discsettings::KLDNumberFormatter::kDigits);
    diameterFormatter_->setMaximumDigits(4);
    appkit::SetFormatter(topField_, offsetFormatter_.get());
    appkit::SetFormatter(leftField_, offsetFormatter_.get());
    appkit::SetFormatter(innerField_, diameterFormatter_.get());
    appkit::SetFormatter(outerField_, diameterFormatter_.get());

    const struct {
        const char* group;
        const char* name;
        int32_t* minimum;
        int32_t* maximum;
        QSpinBox* stepper;
    } limits[] = {{"Margins", "topMargin", &minTop_, &maxTop_, topStepper_},
                  {"Margins", "leftMargin", &minLeft_, &maxLeft_, leftStepper_},
                  {"Diameters", "Inner", &minInner_, &maxInner_, innerStepper_},
                  {"Diameters", "Outer", &minOuter_, &maxOuter_, outerStepper_}};
    for (const auto& limit : limits) {
        // Narrowing a range can move the stepper's value: a minimum of 150 lifts the initial 0 to
        // 150. Unblocked, that would emit valueChanged and run pushStepper, writing the number
        // into the field and taking focus in the middle of setup.
        const QSignalBlocker quiet(limit.stepper);
        if (HasConfigValue(config_, {limit.group, limit.name, "max"})) {
            *limit.maximum = ConfigInteger(config_, {limit.group, limit.name, "max"});
            limit.stepper->setMaximum(*limit.maximum);
        }
        if (HasConfigValue(config_, {limit.group, limit.name, "min"})) {
            *limit.minimum = ConfigInteger(config_, {limit.group, limit.name, "min"});
            limit.stepper->setMinimum(*limit.minimum);
        }
    }

    preview_->setPattern(discsettings::DiscPreviewImage(QStringLiteral("Pattern.png")));
    preview_->setBackground(discsettings::DiscPreviewImage(QStringLiteral("Disc.png")));
    preview_->setMaxDiameter(maxOuter_);
    preview_->setMinDiameter(minInner_);

    retriveDefaults();
    // The baseline for isChanged is taken after the defaults are in the fields, so an untouched
    // page counts as unchanged even before the printer has been read.
    previousOuter_ = editingFloatValueFromTextField(outerField_);
    previousInner_ = editingFloatValueFromTextField(innerField_);
    previousTop_ = editingFloatValueFromTextField(topField_);
    previousLeft_ = editingFloatValueFromTextField(leftField_);
    updatePreview();
}

// Puts a value into a field and its stepper together. While the page is active the text change
// also triggers controlTextDidChange, which refreshes all steppers and the preview. The last
// branch takes any other pointer as the outer field, so pass only one of the four.
void KLDDiscPrintingSettingsTaskController::setField(QLineEdit* field, int value)
{
    field->setText(QString::number(value));
    QSpinBox* stepper = field == topField_ ? topStepper_
        : field == leftField_              ? leftStepper_
        : field == innerField_             ? innerStepper_
                                           : outerStepper_;
    // Setting the stepper must not echo through pushStepper, which would move focus to this field
    // and, when the value was clamped, overwrite the text.
    const QSignalBlocker quiet(stepper);
    stepper->setValue(value);
}

void KLDDiscPrintingSettingsTaskController::retriveDefaults()
{
    const struct {
        const char* group;
        const char* name;
        QLineEdit* field;
    } defaults[] = {{"Margins", "leftMargin", leftField_},
                    {"Margins", "topMargin", topField_},
                    {"Diameters", "Inner", innerField_},
                    {"Diameters", "Outer", outerField_}};
    for (const auto& entry : defaults)
        if (HasConfigValue(config_, {entry.group, entry.name, "default"}))
            setField(entry.field, ConfigInteger(config_, {entry.group, entry.name, "default"}));
}

// Reads a whole number; empty text, a lone minus sign or "1.5" gives 0, and " 12 " gives 12.
// Callers cannot tell a typed 0 from unreadable text.
int32_t KLDDiscPrintingSettingsTaskController::editingFloatValueFromTextField(QLineEdit* field) const
{
    return field->text().trimmed().toInt();
}

void KLDDiscPrintingSettingsTaskController::updatePreview()
{
    preview_->setOuterDiameter(editingFloatValueFromTextField(outerField_));
    preview_->setInnerDiameter(editingFloatValueFromTextField(innerField_));
    preview_->update();
}

// setEnableUI switches all controls together, so the top field stands in for the whole page. The
// values themselves are not judged here but when Apply is pressed.
void KLDDiscPrintingSettingsTaskController::validateControls()
{
    applyButton_->setEnabled(topField_->isEnabled());
}

void KLDDiscPrintingSettingsTaskController::changeRevertToDefaultsButtonState()
{
    defaultsButton_->setEnabled(!isDefaultSettings());
}

// Gets the printer's factory offsets in the fields' units, relative to the configured base
// margins: a converted top of 125 with a base of 120 gives 5. On false the outputs are left
// untouched, so callers can keep their own fallback.
bool KLDDiscPrintingSettingsTaskController::retrieveFactoryOffsetsInMmTop(int* top, int* left)
{
    // The worker owns the print channel while it runs.
    if (!top || !left || threadController_)
        return false;
    KLDPrintChannel& channel = connection_->printChannel();
    // The query may open the channel, so it is closed again only if it was closed before. After a
    // successful apply the channel stays open for the read back, and the Defaults button check
    // that runs in between must not shut it.
    const bool wasOpen = channel.isOpen();
    auto printer = KLDVarnholtPrinter::printerWithConnection(connection_);
    int factoryTop = 0;
    int factoryLeft = 0;
    const bool read = printer->retrieveFactoryOffsetsTop(&factoryTop, &factoryLeft);
    if (!wasOpen)
        channel.close();
    if (!read)
        return false;
    *top = KLDVarnholtPrinter::converTo10mm(factoryTop) - topBaseMargin();
    *left = KLDVarnholtPrinter::converTo10mm(factoryLeft) - leftBaseMargin();
    return true;
}

bool KLDDiscPrintingSettingsTaskController::isDefaultSettings()
{
    int top = ConfigInteger(config_, {"Margins", "topMargin", "default"});
    int left = ConfigInteger(config_, {"Margins", "leftMargin", "default"});
    int factoryTop = 0;
    int factoryLeft = 0;
    // Factory offsets from the printer take precedence over configured ones; the config is used
    // when they can't be read, including during a transfer.
    if (retrieveFactoryOffsetsInMmTop(&factoryTop, &factoryLeft)) {
        top = factoryTop;
        left = factoryLeft;
    }
    if (editingFloatValueFromTextField(topField_) != top || editingFloatValueFromTextField(leftField_) != left)
        return false;
    if (HasConfigValue(config_, {"Diameters", "Inner", "default"}) &&
        editingFloatValueFromTextField(innerField_) != ConfigInteger(config_, {"Diameters", "Inner", "default"}))
        return false;
    if (HasConfigValue(config_, {"Diameters", "Outer", "default"}) &&
        editingFloatValueFromTextField(outerField_) != ConfigInteger(config_, {"Diameters", "Outer", "default"}))
        return false;
    return true;
}

bool KLDDiscPrintingSettingsTaskController::isChanged()
{
    // When the printer reports a state in which it does not exchange settings, edits don't count
    // as changes. A state that can't be read falls through to the comparison with the baseline
    // values.
    if (stateChecker_ && stateChecker_->updateStateInfo() && !stateChecker_->exchangesSettings())
        return false;
    return editingFloatValueFromTextField(topField_) != previousTop_ ||
        editingFloatValueFromTextField(leftField_) != previousLeft_ ||
        editingFloatValueFromTextField(innerField_) != previousInner_ ||
        editingFloatValueFromTextField(outerField_) != previousOuter_;
}

void KLDDiscPrintingSettingsTaskController::pushStepper(QSpinBox* stepper)
{
    QLineEdit* field = nullptr;
    switch (stepper ? stepper->property("tag").toInt() : 0) {
    case kTopStepperTag:
        field = topField_;
        break;
    case kLeftStepperTag:
        field = leftField_;
        break;
    case kInnerStepperTag:
        field = innerField_;
        break;
    case kOuterStepperTag:
        field = outerField_;
        break;
    default:
        break;
    }
    if (field) {
        field->setText(QString::number(stepper->value()));
        if (!field->hasFocus())
            field->setFocus();
    }
    updatePreview();
    validateControls();
    changeRevertToDefaultsButtonState();
}

void KLDDiscPrintingSettingsTaskController::controlTextDidChange(QLineEdit* /*field*/)
{
    const std::pair<QLineEdit*, QSpinBox*> pairs[] = {{topField_, topStepper_},
                                                      {leftField_, leftStepper_},
                                                      {innerField_, innerStepper_},
                                                      {outerField_, outerStepper_}};
    // All four pairs are synced, whichever field changed. Steppers clamp: typing 1250 with a
    // maximum of 1200 leaves the stepper at 1200 and the field at 1250, and with signals blocked
    // the text is not rewritten under the user's cursor.
    for (const auto& [field, stepper] : pairs) {
        const QSignalBlocker quiet(stepper);
        stepper->setValue(editingFloatValueFromTextField(field));
    }
    updatePreview();
    validateControls();
    changeRevertToDefaultsButtonState();
}

void KLDDiscPrintingSettingsTaskController::pushDefaultsButton()
{
    // Configured defaults go in first, so the diameters are covered; the printer's factory offsets
    // then replace the two margins when they can be read.
    retriveDefaults();
    int top = 0;
    int left = 0;
    if (retrieveFactoryOffsetsInMmTop(&top, &left)) {
        setField(leftField_, left);
        setField(topField_, top);
    } else {
        retrieveSettings();
    }
    updatePreview();
    validateControls();
    changeRevertToDefaultsButtonState();
}

void KLDDiscPrintingSettingsTaskController::moreInfo()
{
    // The size must be settled before centring, as half of it is subtracted from the screen's
    // middle: centre (720, 450) and a 400 by 200 window give a top left of (521, 351).
    moreInfoWindow_->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        moreInfoWindow_->move(screen->availableGeometry().center() - moreInfoWindow_->rect().center());
    moreInfoWindow_->show();
    moreInfoWindow_->raise();
    moreInfoWindow_->activateWindow();
}

bool KLDDiscPrintingSettingsTaskController::validateSettings()
{
    const struct {
        QLineEdit* field;
        int32_t minimum;
        int32_t maximum;
        const char* title;
    } ranges[] = {{topField_, minTop_, maxTop_, "TopSideIncorrectValueErrorMessage"},
                  {leftField_, minLeft_, maxLeft_, "LeftSideIncorrectValueErrorMessage"},
                  {innerField_, minInner_, maxInner_, "InnerDiameterIncorrectValueErrorMessage"},
                  {outerField_, minOuter_, maxOuter_, "OuterDiameterIncorrectValueErrorMessage"}};
    // The first value out of range stops the check, so one alert is shown at a time. Both limits
    // are themselves allowed.
    for (const auto& range : ranges) {
        const int value = editingFloatValueFromTextField(range.field);
        if (value < range.minimum || value > range.maximum) {
            QString explanation = localized(QStringLiteral("NumberNotInRangeErrorExplanation"));
            // Each pass fills the first "%d" left, minimum then maximum: "%d to %d" with 0 and 50
            // becomes "0 to 50". A text without placeholders is left as it is.
            for (const int limit : {range.minimum, range.maximum}) {
                const qsizetype at = explanation.indexOf(QLatin1String("%d"));
                if (at >= 0)
                    explanation.replace(at, 2, QString::number(limit));
            }
            showAlert(localized(QString::fromLatin1(range.title)), explanation);
            return false;
        }
    }
    // Equal diameters leave no ring to print on, so inner must be strictly smaller: 430 against
    // 430 is refused.
    if (editingFloatValueFromTextField(innerField_) >= editingFloatValueFromTextField(outerField_)) {
        showAlert(localized(QStringLiteral("OuterSmallerThenInnerErrorMessage")),
                  localized(QStringLiteral("OuterSmallerThenInnerErrorExplanation")));
        return false;
    }
    return true;
}

void KLDDiscPrintingSettingsTaskController::apply()
{
    if (!validateSettings())
        return;
    const QString checkerName = config_.value(QStringLiteral("deviceStateChecker")).toString();
    if (!checkerName.isEmpty() && !isConfigurationAllowedWithStateChecker(checkerName))
        return;
    applySettings();
}

void KLDDiscPrintingSettingsTaskController::applyWithCompletion(std::function<void(bool)> done)
{
    // The callback is kept only if this call started a transfer; finishSettingsApplyingWithResult
    // then calls it. If validation or the state check refused, or another transfer was already
    // running, it is told false at once.
    const bool wasTransferring = isTransferring();
    apply();
    if (!wasTransferring && isTransferring())
        applied_ = std::move(done);
    else if (done)
        done(false);
}

void KLDDiscPrintingSettingsTaskController::showAlert(const QString& title, const QString& message)
{
    if (alert_) {
        alert_(title, message);
        return;
    }
    appkit::NSAlert alert(title, message, {});
    alert.setAlertStyle(appkit::NSCriticalAlertStyle);
    alert.beginSheetModalForWindow(window(), {});
}

}  // namespace disctask
