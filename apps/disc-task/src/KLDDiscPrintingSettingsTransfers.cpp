// The disc task's exchange with the printer: it is watched once the task
// shows (its status changes, the model's state checks), its settings are
// read whenever it becomes usable and written on Apply, each on a worker
// thread behind a progress sheet, with the host's status monitor paused
// and the print channel open meanwhile.
#include <AppKit/DelayedPerform.h>
#include <AppKit/NSAlert.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <DiscSettings/TRVDiskPrintingView.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <string_view>
#include <utility>

#include "DiscTask/KLDDiscPrintingSettingsTaskController.h"
#include "DiscTask/KLDDiscPrintingToolThread.h"
#include "DiscTask/KLDProgressPanel.h"

namespace disctask {

namespace {

// The bytes are copied with an explicit length, so the view needs no terminating zero; the owner
// releases the string when it goes out of scope, which at the call sites is after the notification
// call.
TRVCFOwner<CFStringRef> CFName(std::string_view name)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                                           static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8,
                                                           false));
}

// The observer pointer is the one registered in taskDidBecameActive, so the controller must be
// unregistered before it is destroyed. Passing true marks a real notification, as opposed to the
// check made on activation.
void StatusDidChange(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDDiscPrintingSettingsTaskController*>(observer)->deviceStatusDidChangeNotification(true);
}

}  // namespace

void KLDDiscPrintingSettingsTaskController::taskDidBecameActive()
{
    const QString checkerName = config_.value(QStringLiteral("deviceStateChecker")).toString();
    // Made before anything that asks for the state: deviceStatusDidChangeNotification counts a
    // missing checker as not ready.
    stateChecker_ = KLDDeviceStateChecker::checkerWithClassName(checkerName, connection_);
    if (!observing_) {
        const auto name = CFName(kld::kKLDDeviceStatusDidChangeNotification);
        CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, StatusDidChange, name,
                                        windowController(), CFNotificationSuspensionBehaviorDeliverImmediately);
        observing_ = true;
    }
    for (QLineEdit* field : {topField_, leftField_, innerField_, outerField_})
        connect(field, &QLineEdit::textChanged, this, [this, field] { controlTextDidChange(field); });
    // In a refused state the controls go off and no check is scheduled; the observer is already in
    // place, so a later status change can turn them on.
    if (!checkerName.isEmpty() && !isConfigurationAllowedWithStateChecker(checkerName)) {
        setEnableUI(false);
        return;
    }
    deviceStatusDidChangeNotification(false);
    updatePreview();
}

void KLDDiscPrintingSettingsTaskController::taskWillResignActive()
{
    // Pending updates go first, so none fires into a page that is no longer shown.
    appkit::CancelPreviousPerformRequests(this);
    stateChecker_.reset();
    for (QLineEdit* field : {topField_, leftField_, innerField_, outerField_})
        disconnect(field, &QLineEdit::textChanged, this, nullptr);
    moreInfoWindow_->close();
    if (observing_)
        CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    observing_ = false;
}

const void* KLDDiscPrintingSettingsTaskController::windowController() const
{
    // This pointer only identifies the sender and is not dereferenced here: the observer is
    // registered for it and the monitor notifications carry it, so both must use the same value.
    return windowController_ ? windowController_ : static_cast<const void*>(window());
}

void KLDDiscPrintingSettingsTaskController::deviceStatusDidChangeNotification(bool arrived)
{
    // Out of ink stops printing, not the settings exchange: the ring stays
    // readable and can be changed meanwhile.
    const bool ready = stateChecker_ && stateChecker_->updateStateInfo() && stateChecker_->exchangesSettings() &&
        !stateChecker_->isDoorOpen();
    // Readiness is sampled now and acted on later: update gets this value, not a fresh one. A
    // ready printer announced by a notification waits 1.0 s, and other cases 0.5 s.
    appkit::PerformAfterDelay(this, "update:", ready && arrived ? 1.0 : 0.5, [this, ready] { update(ready); });
}

void KLDDiscPrintingSettingsTaskController::update(bool ready)
{
    setEnableUI(ready);
}

void KLDDiscPrintingSettingsTaskController::setEnableUI(bool enable)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{topField_, leftField_, innerField_, outerField_, topStepper_, leftStepper_,
                                         innerStepper_, outerStepper_, defaultsButton_, moreInfoButton_, applyButton_})
        control->setEnabled(enable);
    // Turning the page on reads the printer again, so field values are replaced when that read
    // succeeds. Turning it off sets the ring to zero diameters in the preview but keeps the text
    // in the fields.
    if (enable) {
        retrieveSettings();
    } else {
        preview_->setInnerDiameter(0);
        preview_->setOuterDiameter(0);
        preview_->update();
    }
    validateControls();
}

bool KLDDiscPrintingSettingsTaskController::isConfigurationAllowedWithStateChecker(const QString& name)
{
    const auto answer = KLDDeviceStateTool::checkDeviceStateWithCheckerClass(
        name, connection_, config_.value(QStringLiteral("statesToCheck")).toList(),
        [this](const QString& key) { return localized(key); });
    // No answer covers an unlisted state as well as one that could not be read, and both are let
    // through.
    if (!answer)
        return true;
    // An entry missing its title or message still refuses, just without an alert.
    if (!answer->title.isEmpty() && !answer->message.isEmpty())
        showAlert(answer->title, answer->message);
    return false;
}

bool KLDDiscPrintingSettingsTaskController::isDeviceReachable()
{
    return connection_ && connection_->deviceIDString().has_value();
}

// Paired with startMonitor, which the finish methods call on both success and failure.
void KLDDiscPrintingSettingsTaskController::stopMonitor()
{
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         CFName(kld::kKLDCriticalTaskWillStartNotification), windowController(),
                                         nullptr, true);
}

void KLDDiscPrintingSettingsTaskController::startMonitor()
{
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         CFName(kld::kKLDCriticalTaskDidFinishNotification), windowController(),
                                         nullptr, true);
}

void KLDDiscPrintingSettingsTaskController::openChannel()
{
    KLDPrintChannel& channel = connection_->printChannel();
    if (!channel.isOpen())
        channel.open();
}

void KLDDiscPrintingSettingsTaskController::closeChannel()
{
    connection_->printChannel().close();
}

void KLDDiscPrintingSettingsTaskController::retrieveSettings()
{
    startTransfer(true);
}

void KLDDiscPrintingSettingsTaskController::applySettings()
{
    startTransfer(false);
}

// Returns false before touching the monitor or the channel, so on false the caller still has to
// close any channel it left open.
bool KLDDiscPrintingSettingsTaskController::startTransfer(bool read)
{
    // One transfer at a time: its sheet keeps the user from another.
    if (threadController_)
        return false;
    // A write is not held back by this test; apply runs its own state check beforehand.
    if (read && stateChecker_ && stateChecker_->updateStateInfo() && !stateChecker_->exchangesSettings())
        return false;
    stopMonitor();
    openChannel();
    threadController_ = KLDToolThreadController::initWithThreadClass<KLDDiscPrintingToolThread>();
    threadController_->setDelegate(this);
    threadController_->setPrinterConnection(connection_);
    threadController_->setTaskConfig(config_);
    auto* panel = new KLDProgressPanel;
    panel->setTitle(
        localized(read ? QStringLiteral("RetrieveSettingsProcessTitle") : QStringLiteral("ApplySettingsProcessTitle")));
    panel->beginSheetModalForWindow(window());
    threadController_->setProgressPanel(panel);
    // The cast relies on the thread class given to initWithThreadClass above. The worker gets its
    // inputs before perform, as it may start reading them at once.
    auto* worker = static_cast<KLDDiscPrintingToolThread*>(threadController_->thread());
    worker->setTopMargine(editingFloatValueFromTextField(topField_));
    worker->setLeftMargine(editingFloatValueFromTextField(leftField_));
    if (read) {
        threadController_->perform([worker] { worker->beginSettingsRetrieving(); });
    } else {
        worker->setInnerDiameter(editingFloatValueFromTextField(innerField_));
        worker->setOuterDiameter(editingFloatValueFromTextField(outerField_));
        threadController_->perform([worker] { worker->beginSettingsApplying(); });
    }
    return true;
}

void KLDDiscPrintingSettingsTaskController::toolThreadTask(int task, int returnCode,
                                                           KLDToolThreadController* controller)
{
    // A late report from a controller that is no longer current is ignored.
    if (controller != threadController_.get())
        return;
    if (KLDProgressPanel* panel = controller->progressPanel())
        panel->endSheet();
    controller->stopThread();
    // Let go of the controller once this call is over.
    retiredController_ = std::move(threadController_);
    QTimer::singleShot(0, this, [this] { retiredController_.reset(); });
    // Still valid here, as retiredController_ holds the controller until the event loop runs
    // again. threadController_ is already empty, which lets the Defaults button check below query
    // the printer.
    auto* worker = static_cast<KLDDiscPrintingToolThread*>(controller->thread());
    if (task == KLDDiscPrintingToolThread::kApplyTask) {
        finishSettingsApplyingWithResult(returnCode);
    } else if (task == KLDDiscPrintingToolThread::kRetrieveTask) {
        if (returnCode == KLDDiscPrintingToolThread::kDone) {
            // The fields are filled before finishSettingsRetrievingWithResult, which copies them
            // as the new baseline for isChanged.
            setField(topField_, worker->topMargine());
            setField(leftField_, worker->leftMargine());
            setField(innerField_, worker->innerDiameter());
            setField(outerField_, worker->outerDiameter());
        }
        finishSettingsRetrievingWithResult(returnCode);
    }
    updatePreview();
    changeRevertToDefaultsButtonState();
}

void KLDDiscPrintingSettingsTaskController::finishSettingsRetrievingWithResult(int code)
{
    if (code == KLDDiscPrintingToolThread::kDone) {
        previousTop_ = editingFloatValueFromTextField(topField_);
        previousLeft_ = editingFloatValueFromTextField(leftField_);
        previousInner_ = editingFloatValueFromTextField(innerField_);
        previousOuter_ = editingFloatValueFromTextField(outerField_);
    } else if (!isDeviceReachable()) {
        // Reached only when the device no longer answers; a failed read from a reachable printer
        // leaves the fields and the baseline alone and shows nothing.
        showAlert(localized(QStringLiteral("RetrieveSettingsErrorTitle")),
                  localized(QStringLiteral("RetrieveSettingsErrorMessage")));
        setDefaultValues();
    }
    validateControls();
    startMonitor();
    closeChannel();
}

void KLDDiscPrintingSettingsTaskController::finishSettingsApplyingWithResult(int code)
{
    if (code == KLDDiscPrintingToolThread::kDone) {
        // The values are read back; that read closes the channel, and when
        // the printer is busy and the read is skipped, it is closed here.
        appkit::PerformAfterDelay(this, "retrieveSettings", 0.5, [this] {
            // False has two meanings here. With no controller the read was skipped and no finish
            // method will close the channel; with one, another transfer is using the channel and
            // it must stay open.
            if (!startTransfer(true) && !threadController_)
                closeChannel();
        });
    } else {
        showAlert(localized(QStringLiteral("ApplySettingsErrorTitle")),
                  localized(QStringLiteral("ApplySettingsErrorMessage")));
        closeChannel();
    }
    startMonitor();
    // applied_ is emptied before the call, so done can start another apply and register a new
    // callback without losing it. It hears about the write alone, ahead of the read back.
    if (auto done = std::exchange(applied_, nullptr))
        done(code == KLDDiscPrintingToolThread::kDone);
}

}  // namespace disctask
