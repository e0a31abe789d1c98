/*
 * Resolves a launch action to a task bundle and an optional call, then publishes that choice for
 * the window. Control runs from applyLaunchOptions through performAction to
 * selectTaskWithBundleName, which wraps the choice in a TaskRequest and hands it to the window
 * under a selector name. performSelectTask later unwraps such a request, stores it in
 * selectedTask_ and posts. Apart from this path, the object listens on the local notification
 * center from construction to destruction and turns matching reports into an alert.
 */
#include "KLDLaunchActions.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFDictionaryTyped.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <objcruntime/Invocation.h>
#include <ObjectOwner.h>

#include <utility>

#include "KLDCFText.h"
#include "KLDLocalizedText.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

// A task selection waiting for the change guard.
struct TaskRequest final : objc::Object {
    explicit TaskRequest(KLDTaskRequest task) : request(std::move(task)) {}
    KLDTaskRequest request;
};

void IncompatibleTasksFound(CFNotificationCenterRef, void* observer, CFStringRef, const void* object, CFDictionaryRef)
{
    static_cast<KLDLaunchActions*>(observer)->incompatibleTasksFound(object);
}

const CFStringRef kInvocationSelectorKey = CFSTR("kInvocationSelectorKey");
const CFStringRef kInvocationArgumentsKey = CFSTR("kInvocationArgumentsKey");

// An "actionsMap" invocation: its selector, its arguments, then the
// event's. More arguments than any call takes are not kept (the call is
// refused when it is made).
std::shared_ptr<objc::Invocation> MakeInvocation(CFDictionaryRef description, const std::vector<std::string>& extra)
{
    const CFStringRef selector = CFDictionaryGetString(description, kInvocationSelectorKey);
    if (!selector) {
        KLDLog("An actionsMap invocation without a selector is left out");
        return nullptr;
    }
    auto invocation =
        std::make_shared<objc::Invocation>(objc::sel_registerName(appkit::ToQString(selector).toUtf8().constData()));
    // The cap is one past kMaxArguments, so an overlong list keeps a count above the limit instead
    // of being trimmed to a call that looks acceptable. Both loops share it, and the configured
    // arguments take the room first.
    const std::size_t most = objc::Invocation::kMaxArguments + 1;
    if (const CFArrayRef list = CFDictionaryGetArray(description, kInvocationArgumentsKey)) {
        for (CFIndex i = 0; i < CFArrayGetCount(list) && invocation->argumentCount() < most; ++i)
            invocation->addValue(CFArrayGetValueAtIndex(list, i));
    }
    for (const std::string& argument : extra) {
        if (invocation->argumentCount() >= most)
            break;
        TRVCFOwner<CFStringRef> value(appkit::CreateCFString(QString::fromStdString(argument)));
        invocation->addValue(value);
    }
    return invocation;
}

}  // namespace

KLDLaunchActions::KLDLaunchActions(KLDUtilityWindowController& window) : window_(window)
{
    // The null object subscribes to this notification from every sender, so the check for the
    // window's own connection is left to incompatibleTasksFound.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, IncompatibleTasksFound,
                                    KLDCFString(kIncompatiblePluginsFoundNotification), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDLaunchActions::~KLDLaunchActions()
{
    // The center holds a bare pointer to this object, and a post after destruction would call
    // through it.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
}

void KLDLaunchActions::applyLaunchOptions(const KLDLaunchOptions& options)
{
    if (options.action)
        performAction(*options.action, options.actionArguments.value_or(std::vector<std::string>{}));
}

void KLDLaunchActions::performAction(const std::string& action, const std::vector<std::string>& arguments)
{
    if (action.empty())
        return;
    CFDictionaryRef configuration = window_.modelConfiguration();
    CFDictionaryRef entry = nullptr;
    if (const CFDictionaryRef map = CFDictionaryGetDictionary(configuration, CFSTR("actionsMap"))) {
        TRVCFOwner<CFStringRef> name(appkit::CreateCFString(QString::fromStdString(action)));
        entry = CFDictionaryGetDictionary(map, name);
    }
    // Without a map entry the action is itself the bundle name and its arguments are dropped. An
    // entry with plugin "P" and a configured argument "a", performed with the argument "b", gives
    // bundle "P" called with "a", "b". An entry without a plugin keeps the action's name and
    // passes only the configured arguments.
    std::string bundleName = action;
    std::shared_ptr<objc::Invocation> invocation;
    if (entry) {
        const CFDictionaryRef description = CFDictionaryGetDictionary(entry, CFSTR("invocation"));
        if (const CFStringRef plugin = CFDictionaryGetString(entry, CFSTR("plugin"))) {
            bundleName = appkit::ToQString(plugin).toStdString();
            if (description)
                invocation = MakeInvocation(description, arguments);
        } else if (description) {
            invocation = MakeInvocation(description, {});
        }
    }
    selectTaskWithBundleName(bundleName, std::move(invocation));
}

bool KLDLaunchActions::selectTaskWithBundleName(const std::string& name, std::shared_ptr<objc::Invocation> invocation)
{
    if (name.empty())
        return false;
    ObjectOwner<TaskRequest> request(new TaskRequest({name, std::move(invocation)}));
    // The true returned below means only that the selection was asked for; selectedTask_ changes
    // when performSelectTask runs.
    window_.performPostponedAction("performSelectTaskNotification:", request.get());
    return true;
}

void KLDLaunchActions::performSelectTask(objc::Object* request)
{
    auto* task = dynamic_cast<TaskRequest*>(request);
    if (!task)
        return;
    // The notification carries no user info, so the selection must be stored before the post for
    // an observer to find it in selectedTask().
    selectedTask_ = task->request;
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), CFSTR("SelectTask"), &window_, nullptr,
                                         true);
}

void KLDLaunchActions::incompatibleTasksFound(const void* connection)
{
    // Without the null test, a null connection would equal that of a window that has none and
    // raise the alert.
    if (connection && connection == window_.deviceConnection() && window_.owner())
        window_.owner()->runAlertPanel(KLDLocalized("IncompatibleTasksTitle"),
                                       KLDLocalized("IncompatibleTasksMessage"));
}

}  // namespace kld::utility
