/*
 * Runs an action on a target at once, refuses it, or keeps it until a view controller has decided
 * about pending changes. The host's answer in performPostponedAction() picks the path. The first
 * action kept subscribes to the "allow" and "do not allow" notifications, and
 * viewControllerDidDecide() then runs or refuses the whole queue. Kept objects and parameters are
 * retained while they wait: takeWaitingActions() gives up the parameters, release() the objects.
 */
#include "KLDCommonLib/KLDPostponedActionManager.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Invocation.h>

#include <string_view>
#include <utility>

#include "KLDCommonLib/KLDConstants.h"

namespace kld {

namespace {

CFStringRef NotificationName(std::string_view name)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(name.data()),
                                   static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8, false);
}

CFStringRef DoAllowChanges()
{
    // Created once and kept for the life of the process, as subscribing, unsubscribing and
    // comparing all need the name.
    static const TRVCFOwner<CFStringRef> name(NotificationName(kKLDControllerDoAllowChangesNotification));
    return name.get();
}

CFStringRef DoNotAllowChanges()
{
    static const TRVCFOwner<CFStringRef> name(NotificationName(kKLDControllerDoNotAllowChangesNotification));
    return name.get();
}

void DidDecide(CFNotificationCenterRef, void* observer, CFStringRef name, const void*, CFDictionaryRef)
{
    static_cast<KLDPostponedActionManager*>(observer)->viewControllerDidDecide(name);
}

// The target is kept while the action runs: an action may close the window
// that owns it (and this manager).
bool Invoke(objc::Object* target, objc::SEL action, objc::Object* object)
{
    objc::Invocation invocation(action);
    invocation.addObject(object);
    target->retain();
    const bool invoked = invocation.invokeWithTarget(target);
    target->release();
    return invoked;
}

}  // namespace

KLDPostponedActionManager::KLDPostponedActionManager(objc::Object* target, KLDPostponedActionHost* host)
    : target_(target), host_(host)
{
    waitingActions_.reserve(1);
    waitingActionsParams_.reserve(1);
}

KLDPostponedActionManager::~KLDPostponedActionManager()
{
    // The notification center holds this object as a plain pointer, so it must be removed before
    // the object goes. Actions still waiting are dropped without a word to the host.
    unsubscribeFromAllowChangesNotifications();
    std::vector<WaitingAction> actions = takeWaitingActions();
    release(actions);
}

// True means only that the action ran now. False covers both a refused action and one that waits,
// and the host hears just of the refusal.
bool KLDPostponedActionManager::performPostponedAction(objc::SEL action, objc::Object* object, CFTypeRef parameters)
{
    const int answer = host_->shouldAllowChangesFor(target_, parameters);
    if (answer == kKLDAllowChanges)
        return Invoke(target_, action, object);
    if (answer == kKLDAskForChanges) {
        // An action the target doesn't implement is neither queued nor reported to the host.
        if (target_->respondsToSelector(action)) {
            if (waitingActions_.empty())
                subscribeToAllowChangesNotifications();
            if (object)
                object->retain();
            waitingActions_.push_back({action, object});
            // Null parameters aren't stored, so the two queues can differ in length and their
            // entries must not be paired by index.
            if (parameters)
                waitingActionsParams_.push_back(CFRetain(parameters));
        }
        return false;
    }
    host_->couldNotPerformPostponedAction(action, object);
    return false;
}

void KLDPostponedActionManager::viewControllerDidDecide(CFStringRef name)
{
    if (name && CFEqual(name, DoNotAllowChanges())) {
        unsubscribeFromAllowChangesNotifications();
        // The queue is emptied before the host is told, so an action that the host asks for in
        // reply starts a new queue.
        std::vector<WaitingAction> actions = takeWaitingActions();
        refuse(host_, actions);
        release(actions);
        return;
    }
    if (!name || !CFEqual(name, DoAllowChanges()))
        return;
    // The host is asked once, with the newest parameters, and its answer holds for all waiting
    // actions. The pointer is borrowed from the queue, so the question must come before
    // takeWaitingActions() releases it.
    CFTypeRef parameters = waitingActionsParams_.empty() ? nullptr : waitingActionsParams_.back();
    const int answer = host_->shouldAllowChangesFor(target_, parameters);
    // The subscription and the queue stay as they are, ready for the next decision.
    if (answer == kKLDAskForChanges)
        return;  // another controller asks now, with a sheet of its own
    unsubscribeFromAllowChangesNotifications();
    // The queues are emptied before the actions run: an action may ask the
    // guard again, or close the window that owns this manager.
    std::vector<WaitingAction> actions = takeWaitingActions();
    // The helpers get the target, the host and the actions as arguments and read no member,
    // because an action may have destroyed this manager by the time they finish.
    if (answer == kKLDAllowChanges)
        perform(target_, actions);
    else
        refuse(host_, actions);
    release(actions);
}

void KLDPostponedActionManager::subscribeToAllowChangesNotifications()
{
    if (subscribed_)
        return;
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // Only notifications posted by this controller are delivered, so decisions in other windows
    // don't touch this queue.
    const void* controller = host_->utilityWindowController();
    CFNotificationCenterAddObserver(center, this, DidDecide, DoAllowChanges(), controller,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, DidDecide, DoNotAllowChanges(), controller,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    subscribed_ = true;
}

void KLDPostponedActionManager::unsubscribeFromAllowChangesNotifications()
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // The null object removes the observer for any sender, so the controller needn't be known
    // here. Calling this without a subscription does nothing.
    CFNotificationCenterRemoveObserver(center, this, DoAllowChanges(), nullptr);
    CFNotificationCenterRemoveObserver(center, this, DoNotAllowChanges(), nullptr);
    subscribed_ = false;
}

// Hands the actions over with their objects still retained, so each caller must end with
// release(). The parameters are released here.
std::vector<KLDPostponedActionManager::WaitingAction> KLDPostponedActionManager::takeWaitingActions()
{
    for (CFTypeRef parameters : waitingActionsParams_)
        CFRelease(parameters);
    waitingActionsParams_.clear();
    return std::exchange(waitingActions_, {});
}

void KLDPostponedActionManager::refuse(KLDPostponedActionHost* host, const std::vector<WaitingAction>& actions)
{
    for (const WaitingAction& waiting : actions)
        host->couldNotPerformPostponedAction(waiting.action, waiting.object);
}

void KLDPostponedActionManager::perform(objc::Object* target, const std::vector<WaitingAction>& actions)
{
    // Held across the whole loop: Invoke() keeps the target for one action only, and the first
    // could drop the last other reference while more are waiting.
    target->retain();
    for (const WaitingAction& waiting : actions)
        Invoke(target, waiting.action, waiting.object);
    target->release();
}

void KLDPostponedActionManager::release(std::vector<WaitingAction>& actions)
{
    for (WaitingAction& waiting : actions)
        if (waiting.object)
            waiting.object->release();
    // Emptied so that a second call can't release the same objects again.
    actions.clear();
}

}  // namespace kld
