/*
 * Wraps the task object of one plug-in and carries calls between it and the device window. On
 * install the task learns its window controller and becomes the window's current task; on
 * uninstall it is told to resign and that place is cleared. When someone asks whether a change may
 * go ahead, the task's state decides, and unsaved changes bring up a sheet whose answer arrives
 * later. That answer ends in a notification posted for this window; after an apply it is posted
 * once the task has reported its result.
 */
#include "KLDTaskViewController.h"

#include <AppKit/BundleResources.h>
#include <AppKit/NSAlert.h>
#include <AppKit/NotificationQueue.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>
#include <ObjectOwner.h>

#include <QWidget>

#include <string_view>

#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

OBJC_REGISTER_CLASS(gKLDTaskViewController,
                    {"KLDTaskViewController",
                     "KLDBaseViewController",
                     []() -> objc::Object* { return new KLDTaskViewController; },
                     {},
                     {objc::Method<&KLDTaskViewController::applyChanges>("applyChanges:"),
                      objc::Method<&KLDTaskViewController::cancelChanges>("cancelChanges:"),
                      objc::Method<&KLDTaskViewController::discardChanges>("discardChanges:")}});

TRVCFOwner<CFStringRef> Name(std::string_view text)
{
    return TRVCFOwner<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                           static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                                           false));
}

QString Localized(const char* key)
{
    return appkit::LocalizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

}  // namespace

KLDTaskViewController* KLDTaskViewController::taskViewControllerWithDescription(CFDictionaryRef description,
                                                                                objc::Object* connection,
                                                                                const KLDTaskPlugins& plugins)
{
    KLDLoadedTask loaded = plugins.loadTask(description, connection);
    if (loaded.result == KLDTaskLoadResult::kIncompatible) {
        appkit::EnqueueNotificationCoalescingOnName(Name(kIncompatiblePluginsFoundNotification), connection);
        return nullptr;
    }
    if (!loaded.task)
        return nullptr;
    auto* wrapper = static_cast<KLDTaskViewController*>(objc::class_createInstance(gKLDTaskViewController));
    // The wrapper takes over the count that came with the loaded task. Setting it before the init
    // means that a failed init releases the task too, through the destructor.
    wrapper->task_ = loaded.task;
    if (!wrapper->initWithParameters(description)) {
        wrapper->release();
        return nullptr;
    }
    return wrapper;
}

KLDTaskViewController::~KLDTaskViewController()
{
    if (task_)
        task_->release();
}

QWidget* KLDTaskViewController::loadView()
{
    QWidget* view = task_ ? task_->taskView() : nullptr;
    return view ? view : new QWidget;
}

QWidget* KLDTaskViewController::firstKeyView()
{
    return task_->firstKeyView();
}

QWidget* KLDTaskViewController::lastKeyView()
{
    return task_->lastKeyView();
}

KLDUtilityWindowController* KLDTaskViewController::windowController() const
{
    // Follows the parent links up to the root, whose host is the window. A wrapper without a
    // parent is its own root, and a host of another kind gives null.
    const KLDBaseViewController* root = this;
    while (root->parent())
        root = root->parent();
    return dynamic_cast<KLDUtilityWindowController*>(root->windowHost());
}

void KLDTaskViewController::willInstall()
{
    task_->taskWillBecameActive(nullptr);
}

void KLDTaskViewController::didInstall()
{
    // The task gets the window controller before it hears that it is active, so it can already use
    // it in that call.
    task_->setUtilityWindowController(utilityWindowController());
    task_->taskDidBecameActive();
    task_->validateControls();
    if (KLDUtilityWindowController* window = windowController())
        window->setCurrentTask(task_);
    KLDBaseViewController::didInstall();
}

void KLDTaskViewController::willUninstall()
{
    task_->taskWillResignActive();
    if (KLDUtilityWindowController* window = windowController())
        window->setCurrentTask(nullptr);
}

int KLDTaskViewController::shouldAllowChangesFor(const void*, CFTypeRef)
{
    // Busy is tested first, so even a change that is being discarded cannot pass a running task.
    // The last result is returned at once, while the sheet is still open; the decision follows
    // through replyToShouldAllowChanges.
    if (task_->isBusy())
        return kKLDDoNotAllowChanges;
    if (discardChanges_ || !task_->isChanged())
        return kKLDAllowChanges;
    showChangesAlert();
    return kKLDAskForChanges;
}

void KLDTaskViewController::showChangesAlert()
{
    // Further questions while the alert is open add no second sheet; one answer is posted for them
    // all.
    if (alertShown_)
        return;
    alertShown_ = true;
    QWidget* window = view() ? view()->window() : nullptr;
    if (QWidget* sheet = window ? appkit::AttachedSheet(window) : nullptr) {
        appkit::EndSheet(sheet);
        sheet->hide();
    }
    appkit::NSAlert alert(Localized("AskSaveChangesAlertTitle"), Localized("AskSaveChangesAlertMsg"),
                          Localized("AskSaveCahngesApplyButtonTitle"), Localized("AskSaveChangesDontApplyButtonTitle"),
                          Localized("kCheckChangesAlertCancelButtonTitleKey"));
    alert.setAlertStyle(appkit::NSCriticalAlertStyle);
    retain();  // until the sheet ends
    alert.beginSheetModalForWindow(window, [this](int code) {
        // Takes over the count from retain() above and drops it when the answer has been handled,
        // so the object survives a reply that closes the window.
        ObjectOwner<KLDTaskViewController> keep(this);
        // Cleared before the answer is carried out, so that a question asked meanwhile can open a
        // new alert.
        alertShown_ = false;
        // A code other than these two counts as cancel, so an unexpected end of the sheet neither
        // applies nor drops the changes.
        if (code == appkit::NSAlertDefaultReturn)
            applyChanges(nullptr);
        else if (code == appkit::NSAlertAlternateReturn)
            discardChanges(nullptr);
        else
            cancelChanges(nullptr);
    });
}

void KLDTaskViewController::applyChanges(objc::Object* sender)
{
    // No reply is sent here: the task reports back through taskControllerDidApplySettings, and
    // that posts the answer.
    task_->apply(this, this, sender);
}

void KLDTaskViewController::discardChanges(objc::Object*)
{
    // The local center delivers the notification within the post, so an observer that asks this
    // controller again does so while the flag is set and is let through, although the task still
    // has changes. Afterwards the flag falls, so that later edits are asked about.
    discardChanges_ = true;
    replyToShouldAllowChanges(true);
    discardChanges_ = false;
}

void KLDTaskViewController::cancelChanges(objc::Object*)
{
    replyToShouldAllowChanges(false);
}

void KLDTaskViewController::taskControllerDidApplySettings(KLDTaskController*, bool applied, QWidget*, objc::Object*)
{
    // The user's answer is carried out: the change waiting for it is not
    // asked about again, whatever the task says of its values meanwhile.
    // (The change may close the window, and this controller with it.)
    ObjectOwner<KLDTaskViewController> keep(static_cast<KLDTaskViewController*>(retain()));
    discardChanges_ = applied;
    replyToShouldAllowChanges(applied);
    discardChanges_ = false;
}

void KLDTaskViewController::replyToShouldAllowChanges(bool allow)
{
    ObjectOwner<KLDTaskViewController> keep(static_cast<KLDTaskViewController*>(retain()));
    const std::string_view name =
        allow ? kKLDControllerDoAllowChangesNotification : kKLDControllerDoNotAllowChangesNotification;
    // The window controller is the notification's object, so observers registered for another
    // window do not hear it.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), Name(name), utilityWindowController(),
                                         nullptr, true);
}

bool KLDTaskViewController::performInvocation(objc::Invocation& invocation)
{
    // Two failures are told apart in the log: the task has no such method, or it has one whose
    // signature the arguments do not fit.
    if (!task_->respondsToSelector(invocation.selector())) {
        KLDLog("Task %s does not answer the action %s; nothing was sent", task_->bundleName().c_str(),
               objc::sel_getName(invocation.selector()));
        return false;
    }
    if (invocation.invokeWithTarget(task_))
        return true;
    KLDLog("Task %s: the action %s does not fit the task's call; nothing was sent", task_->bundleName().c_str(),
           objc::sel_getName(invocation.selector()));
    return false;
}

}  // namespace kld::utility
