// Actions that would take the user away from unsaved settings (another
// task, another device, closing the window, quitting) go through the change
// guard first: the host's controllers answer allow (0), refuse (1) or ask
// (2, a save-changes sheet is up and the decision comes later as a
// notification). An asked action waits, with every other action asked while
// the same sheet is up, and all of them run or are refused together, in the
// order they were asked for.
#ifndef TRV_KLDCOMMONLIB_KLDPOSTPONEDACTIONMANAGER_H
#define TRV_KLDCOMMONLIB_KLDPOSTPONEDACTIONMANAGER_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <objcruntime/Runtime.h>

#include <cstddef>
#include <vector>

#include "KLDCommonLib/KLDExport.h"

namespace kld {

// Guard answers.
inline constexpr int kKLDAllowChanges = 0;
inline constexpr int kKLDDoNotAllowChanges = 1;
inline constexpr int kKLDAskForChanges = 2;

// What a host of postponed actions provides.
class KLD_EXPORT KLDPostponedActionHost {
public:
    virtual ~KLDPostponedActionHost() = default;
    // The object whose decision notifications the manager listens to.
    virtual const void* utilityWindowController() = 0;
    // The action was refused or cancelled.
    virtual void couldNotPerformPostponedAction(objc::SEL action, objc::Object* object) = 0;
    // The guard's answer; any value but 0 and 2 counts as a refusal.
    virtual int shouldAllowChangesFor(const void* asker, CFTypeRef parameters) = 0;
};

class KLD_EXPORT KLDPostponedActionManager {
public:
    // `target` answers the actions by name (an operation taking one object);
    // `host` is usually the same object. Neither is retained: the host owns
    // the manager.
    KLDPostponedActionManager(objc::Object* target, KLDPostponedActionHost* host);
    ~KLDPostponedActionManager();
    KLDPostponedActionManager(const KLDPostponedActionManager&) = delete;
    KLDPostponedActionManager& operator=(const KLDPostponedActionManager&) = delete;

    // True when the action was performed at once. An asked action waits
    // only when the target answers it; otherwise it is dropped.
    bool performPostponedAction(objc::SEL action, objc::Object* object, CFTypeRef parameters);

    // The decision handler (kKLDControllerDoAllowChangesNotification or
    // kKLDControllerDoNotAllowChangesNotification).
    void viewControllerDidDecide(CFStringRef name);

    bool isSubscribed() const { return subscribed_; }
    std::size_t waitingActionCount() const { return waitingActions_.size(); }

private:
    struct WaitingAction {
        objc::SEL action;
        objc::Object* object;  // retained
    };

    void subscribeToAllowChangesNotifications();
    void unsubscribeFromAllowChangesNotifications();
    // Empties the queues and hands the actions back in order.
    std::vector<WaitingAction> takeWaitingActions();
    // Static: the host may go while they run.
    static void refuse(KLDPostponedActionHost* host, const std::vector<WaitingAction>& actions);
    static void perform(objc::Object* target, const std::vector<WaitingAction>& actions);
    static void release(std::vector<WaitingAction>& actions);

    objc::Object* target_;
    KLDPostponedActionHost* host_;
    std::vector<WaitingAction> waitingActions_;
    std::vector<CFTypeRef> waitingActionsParams_;  // retained, none null
    bool subscribed_ = false;
};

}  // namespace kld

#endif
