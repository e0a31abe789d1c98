// Decides which application handles a device a window asks for, and
// answers the window (its delegate) through two calls: this application
// handles the devices whose model its model configurations serve, and
// those whose model is not known before connecting (the window's
// connection reads it); a device of a known model they do not serve has
// no utility here. One launch at a time per window.
#ifndef TRV_QVUTILITY_KLDUTILITYLAUNCHER_H
#define TRV_QVUTILITY_KLDUTILITYLAUNCHER_H

#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDeviceInfo.h>

#include <functional>
#include <set>
#include <string>

namespace kld::utility {

class KLDUtilityLauncher;

class KLDUtilityLauncherDelegate {
public:
    virtual ~KLDUtilityLauncherDelegate() = default;
    // This application connects the device: 0 done, 5 not.
    virtual int utilityLauncherRequestsToLaunchDevice(KLDUtilityLauncher* launcher, const KLDDeviceInfo& device,
                                                      const KLDLaunchOptions& options) = 0;
    // The launch's end; result 0 launched, 3 no utility for the device,
    // 5 the delegate could not connect it.
    virtual void utilityLauncherFinishedLaunchingForDevice(KLDUtilityLauncher* launcher, const KLDDeviceInfo& device,
                                                           const KLDLaunchOptions& options, int result) = 0;
};

class KLDUtilityLauncher {
public:
    enum : int { kLaunched = 0, kNoUtility = 3, kDelegateFailed = 5 };

    // `servesModel`: whether this application's configurations serve the
    // model (none: every model).
    explicit KLDUtilityLauncher(std::function<bool(const std::string& model)> servesModel = {});

    KLDUtilityLauncherDelegate* delegate() const { return delegate_; }
    void setDelegate(KLDUtilityLauncherDelegate* delegate) { delegate_ = delegate; }

    // Nothing while a launch runs for `window` or without a delegate.
    void launchUtilityWithDevice(const KLDDeviceInfo& device, const KLDLaunchOptions& options, const void* window);
    bool isLaunchingInProgressForWindow(const void* window) const { return launching_.count(window) > 0; }
    // Whether the last launch of the device was this application's.
    bool hasDelegateLaunchedDevice(const KLDDeviceInfo& device) const;
    // The name the alert of a device without utility gives: its model, or
    // its URI when the model is not known.
    std::string utilityNameWithDevice(const KLDDeviceInfo& device) const;

private:
    std::function<bool(const std::string&)> servesModel_;
    KLDUtilityLauncherDelegate* delegate_ = nullptr;
    std::set<const void*> launching_;
    std::set<std::string> launchedByDelegate_;  // device URIs
};

}  // namespace kld::utility

#endif
