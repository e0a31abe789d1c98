// One loaded task in a device window: the task object of its plug-in,
// driven through the window's controller tree. Its answer to the change
// guard comes from the task: busy refuses, unsaved changes ask the user in
// the save-changes sheet (apply, don't apply, cancel), whose answer lets
// the waiting actions run or cancels them.
#ifndef TRV_QVUTILITY_TASKS_KLDTASKVIEWCONTROLLER_H
#define TRV_QVUTILITY_TASKS_KLDTASKVIEWCONTROLLER_H

#include <CoreFoundation/CFDictionary.h>
#include <KLDTasks/KLDTaskController.h>
#include <KLDTasks/KLDTaskPlugins.h>
#include <objcruntime/Runtime.h>

#include "KLDBaseViewController.h"

namespace objc {
class Invocation;
}

namespace kld::utility {

class KLDUtilityWindowController;

class KLDTaskViewController : public KLDBaseViewController, public KLDTaskApplyDelegate {
public:
    // The wrapper of the task the plug-in description names (count 1), or
    // null when it cannot be offered. An incompatible bundle also queues
    // kIncompatiblePluginsFoundNotification for the connection, coalesced
    // by name, so that one pass of loading warns once.
    static KLDTaskViewController* taskViewControllerWithDescription(CFDictionaryRef description,
                                                                    objc::Object* connection,
                                                                    const KLDTaskPlugins& plugins);
    ~KLDTaskViewController() override;

    KLDTaskController* taskController() const { return task_; }
    bool isChangesAlertShown() const { return alertShown_; }

    QWidget* firstKeyView() override;
    QWidget* lastKeyView() override;
    void willInstall();
    void didInstall() override;
    void willUninstall() override;

    // 1 when the task is busy, 0 when it has nothing unsaved (or its
    // changes are being dropped), else 2 with the save-changes sheet up.
    int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) override;
    void showChangesAlert();

    // The sheet's answers.
    void applyChanges(objc::Object* sender);
    void discardChanges(objc::Object* sender);
    void cancelChanges(objc::Object* sender);
    void taskControllerDidApplySettings(KLDTaskController* task, bool applied, QWidget* window,
                                        objc::Object* userInfo) override;
    // Lets the actions waiting for this decision run (true) or cancels them.
    void replyToShouldAllowChanges(bool allow);

    // Sends the invocation to the task when the task answers it with a
    // signature its arguments fit; false, with a log line, otherwise.
    bool performInvocation(objc::Invocation& invocation);

    KLDUtilityWindowController* windowController() const;

protected:
    QWidget* loadView() override;

private:
    KLDTaskController* task_ = nullptr;  // owned
    bool alertShown_ = false;
    bool discardChanges_ = false;
};

}  // namespace kld::utility

#endif
