// The device window's change guard: unsaved task changes are asked about
// (a sheet on the window) before the task, the printer or the advanced mode
// changes and before the window closes; a busy task refuses.
#include <QPointer>
#include <QWidget>

#include "AppKit/CFQtString.h"
#include "AppKit/DelayedPerform.h"
#include "AppKit/NSAlert.h"
#include "AppKit/NSUserDefaults.h"
#include "AppKit/Sheet.h"
#include <CoreFoundation/TRVCFOwner.h>
#include "UtilityClassicWindow/KLDUtilityWindowController.h"

namespace kldclassic {

// Remembers the current task for selectPrinter to select next time. With no current task the
// earlier value is kept.
void KLDUtilityWindowController::saveLastTask()
{
    if (!currentTask_)
        return;
    const TRVCFOwner<CFStringRef> name(appkit::CreateCFString(currentTask_->bundleName()));
    defaults_.setObject(name.get(), CFSTR("lastTask"));
}

// True means select now. False may also mean that a sheet has just been put up, in which case
// runGuard does the selecting later.
bool KLDUtilityWindowController::shouldSelectTaskTreeNode(KLDTaskTreeNode* node)
{
    if (!node || !node->representedTask())
        return false;
    if (!currentTask_ || node->representedTask() == currentTask_ || !currentTask_->isChanged())
        return true;
    // The sheet for an earlier row is still open, so another click is refused without a second
    // sheet.
    if (checkChangesAlertShowed_)
        return false;
    return runGuard(Guard::taskSelection, node);
}

bool KLDUtilityWindowController::printerShouldChange()
{
    if (window_ && appkit::AttachedSheet(window_)) {
        // Sent after this call has returned, so the host gets its false first and the reply
        // afterwards. The destructor cancels it if it is still pending.
        appkit::PerformAfterDelay(this, "cancelPrinterSelection", 0,
                                  [this] { host_.replyToPrinterShouldChange(false); });
        return false;
    }
    if (!currentTask_ || !currentTask_->isChanged()) {
        saveLastTask();
        return true;
    }
    return runGuard(Guard::printerChange, nullptr);
}

bool KLDUtilityWindowController::advancedModeShouldChange()
{
    // Asks only when the setting reads off and the current task is an advanced one with changes,
    // the case in which a rebuild would drop it from the list.
    if (isAdvancedMode() || !currentTask_ || !currentTask_->isAdvanced() || !currentTask_->isChanged())
        return true;
    return runGuard(Guard::advancedMode, nullptr);
}

bool KLDUtilityWindowController::windowShouldClose()
{
    if (!currentTask_ || !currentTask_->isChanged()) {
        saveLastTask();
        return true;
    }
    return runGuard(Guard::windowClose, nullptr);
}

// Always returns false, since the sheet answers later and the handler then carries out the change
// or replies to the host. Callers make sure that there is a current task.
bool KLDUtilityWindowController::runGuard(Guard guard, KLDTaskTreeNode* node)
{
    if (guard == Guard::printerChange || guard == Guard::windowClose)
        status_->stop();
    if (currentTask_->isBusy())
        return false;
    if (guard == Guard::taskSelection)
        checkChangesAlertShowed_ = true;
    appkit::NSAlert alert(localizedText("kCheckChangesAlertTitleKey"), localizedText("kCheckChangesAlertMessageKey"),
                          localizedText("kCheckChangesAlertContinueButtonTitleKey"),
                          localizedText("kCheckChangesAlertCancelButtonTitleKey"));
    alert.setAlertStyle(appkit::NSCriticalAlertStyle);
    // The sheet can end after the controller is gone, and the handler must not touch a member
    // then.
    QPointer<QObject> alive(this);
    alert.beginSheetModalForWindow(window_, [this, alive, guard, node](int code) {
        if (!alive)
            return;
        checkChangesAlertShowed_ = false;
        // Tested separately: a sheet ended with any other code counts as neither answer.
        const bool proceed = code == appkit::NSAlertDefaultReturn;
        const bool cancel = code == appkit::NSAlertAlternateReturn;
        switch (guard) {
        case Guard::taskSelection:
            // Goes past the guard, which would find the task still changed and ask again.
            if (proceed)
                selectNode(node);
            break;
        case Guard::printerChange:
            if (proceed) {
                saveLastTask();
                host_.replyToPrinterShouldChange(true);
            } else if (cancel) {
                host_.replyToPrinterShouldChange(false);
                status_->start();
            }
            break;
        case Guard::advancedMode:
            if (proceed || cancel)
                host_.replyToAdvancedModeShouldChange(proceed);
            break;
        case Guard::windowClose:
            if (proceed) {
                saveLastTask();
                // With the filter off, close() isn't seen as a new request, which would tell the
                // host and reset a second time. It is put back so that the window can be shown and
                // closed again.
                window_->removeEventFilter(this);
                host_.utilityWindowWillClose();
                reset();
                window_->close();
                window_->installEventFilter(this);
            } else if (cancel) {
                status_->start();
            }
            break;
        }
    });
    return false;
}

}  // namespace kldclassic
