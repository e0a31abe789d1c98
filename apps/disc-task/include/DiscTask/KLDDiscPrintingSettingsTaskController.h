// The disc printing settings task's page: the printer's top and left print
// offsets and inner and outer clipping diameters (tenths of a millimetre),
// each a field with a stepper, over a preview of the printable ring. It
// reads the printer whenever the printer becomes usable, checks and stores
// the values on Apply, offers the defaults, and answers the host's change
// guard. Each read and write runs on a worker thread behind a progress
// sheet, with the host's status monitor paused.
#ifndef TRV_DISCTASK_KLDDISCPRINTINGSETTINGSTASKCONTROLLER_H
#define TRV_DISCTASK_KLDDISCPRINTINGSETTINGSTASKCONTROLLER_H

#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "DiscTask/KLDDeviceStateChecker.h"
#include "DiscTask/KLDToolThread.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace discsettings {
class KLDNumberFormatter;
class TRVDiskPrintingView;
}  // namespace discsettings

namespace disctask {

class KLDDiscPrintingSettingsTaskController : public QWidget, public KLDToolThreadDelegate {
public:
    // Shows an alert sheet (title, message) on the task's window.
    using AlertPresenter = std::function<void(const QString& title, const QString& message)>;
    // A text of the task's "Localizable" table.
    using Localizer = std::function<QString(const QString& key)>;

    // `description`: the task's entry of the model configuration;
    // `localizer`: the texts of the task's bundle (the main bundle's when
    // none is given).
    KLDDiscPrintingSettingsTaskController(KLDPrinterConnection* connection, QVariantMap description,
                                          QWidget* parent = nullptr, Localizer localizer = {});
    ~KLDDiscPrintingSettingsTaskController() override;

    // The host's side.
    static constexpr int taskGroup() { return 1; }
    QString taskName() const;
    QWidget* firstKeyView() const;
    QWidget* lastKeyView() const;
    void taskDidBecameActive();
    void taskWillResignActive();
    bool isChanged();
    void validateControls();
    // The "Vorn" or "Brask" entry of the configuration for model 12 or 10.
    QVariantMap taskConfig() const;
    // The object of the notifications this task posts and observes (the
    // utility window controller); the task's window when not set.
    void setWindowController(const void* controller) { windowController_ = controller; }
    void setAlertPresenter(AlertPresenter presenter) { alert_ = std::move(presenter); }
    void setLocalizer(Localizer localizer) { localize_ = std::move(localizer); }

    // Actions.
    void apply();
    // Apply for the host's change guard: `done` hears whether the values
    // reached the printer (false at once when a check stopped it).
    void applyWithCompletion(std::function<void(bool applied)> done);
    void pushStepper(QSpinBox* stepper);
    void pushDefaultsButton();
    void moreInfo();
    void controlTextDidChange(QLineEdit* field);
    void deviceStatusDidChangeNotification(bool arrived);

    // Transfers.
    void retrieveSettings();
    void applySettings();
    void toolThreadTask(int task, int returnCode, KLDToolThreadController* controller) override;
    bool isTransferring() const { return threadController_ != nullptr; }

    // The controls, for hosts and tests.
    QLineEdit* topOffsetField() const { return topField_; }
    QLineEdit* leftOffsetField() const { return leftField_; }
    QLineEdit* innerDiameterField() const { return innerField_; }
    QLineEdit* outerDiameterField() const { return outerField_; }
    QSpinBox* stepper(int tag) const;
    QPushButton* applyButton() const { return applyButton_; }
    QPushButton* defaultsButton() const { return defaultsButton_; }
    discsettings::TRVDiskPrintingView* preview() const { return preview_; }
    bool isDefaultSettings();
    bool validateSettings();
    bool isDeviceReachable();

private:
    struct Value;
    void setupControls();
    void retriveDefaults();
    void setDefaultValues() { retriveDefaults(); }
    int32_t editingFloatValueFromTextField(QLineEdit* field) const;
    void setField(QLineEdit* field, int value);
    void updatePreview();
    void changeRevertToDefaultsButtonState();
    bool retrieveFactoryOffsetsInMmTop(int* top, int* left);
    int topBaseMargin() const;
    int leftBaseMargin() const;
    bool isConfigurationAllowedWithStateChecker(const QString& name);
    void update(bool ready);
    void setEnableUI(bool enable);
    void finishSettingsRetrievingWithResult(int code);
    void finishSettingsApplyingWithResult(int code);
    bool startTransfer(bool read);
    void stopMonitor();
    void startMonitor();
    void openChannel();
    void closeChannel();
    void showAlert(const QString& titleKey, const QString& message);
    QString localized(const QString& key) const;
    const void* windowController() const;

    KLDPrinterConnection* connection_;
    QVariantMap description_;
    QVariantMap config_;
    QLineEdit* topField_;
    QLineEdit* leftField_;
    QLineEdit* innerField_;
    QLineEdit* outerField_;
    QSpinBox* topStepper_;
    QSpinBox* leftStepper_;
    QSpinBox* innerStepper_;
    QSpinBox* outerStepper_;
    QPushButton* defaultsButton_;
    QPushButton* moreInfoButton_;
    QPushButton* applyButton_;
    QLabel* taskNameField_;
    QWidget* moreInfoWindow_;
    discsettings::TRVDiskPrintingView* preview_;
    std::unique_ptr<discsettings::KLDNumberFormatter> offsetFormatter_;
    std::unique_ptr<discsettings::KLDNumberFormatter> diameterFormatter_;
    int32_t previousTop_ = 0, previousLeft_ = 0, previousInner_ = 0, previousOuter_ = 0;
    int32_t minTop_ = 0, maxTop_ = 0, minLeft_ = 0, maxLeft_ = 0;
    int32_t minInner_ = 0, maxInner_ = 0, minOuter_ = 0, maxOuter_ = 0;
    std::unique_ptr<KLDDeviceStateChecker> stateChecker_;
    std::unique_ptr<KLDToolThreadController> threadController_;
    std::unique_ptr<KLDToolThreadController> retiredController_;
    const void* windowController_ = nullptr;
    bool observing_ = false;
    AlertPresenter alert_;
    Localizer localize_;
    std::function<void(bool)> applied_;
};

}  // namespace disctask

#endif
