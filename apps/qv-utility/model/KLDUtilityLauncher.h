// Decides which application handles a device a window asks for: this
// application handles the devices whose model its model configurations
// serve, and those whose model is not known before connecting (the
// window's connection reads it); a device of a known model they do not
// serve has no utility here. One launch at a time per window.
#ifndef TRV_QVUTILITY_KLDUTILITYLAUNCHER_H
#define TRV_QVUTILITY_KLDUTILITYLAUNCHER_H

#include <KLDCommonLib/KLDDeviceInfo.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace kld::utility {

// How a launch ended.
enum class KLDLaunchResult {
    launched,      // this application connected the device
    noUtility,     // no utility here serves the device's model
    notConnected,  // this application's connection of the device failed
};

class KLDUtilityLauncher {
public:
    // `servesModel`: whether this application's configurations serve the
    // model (none: every model).
    explicit KLDUtilityLauncher(std::function<bool(const std::string& model)> servesModel = {});

    // Launches the device for `window`: `connect` is this application's
    // connection of it (true: connected), called when this application
    // handles the device. None while a launch runs for `window`.
    std::optional<KLDLaunchResult> launchUtilityWithDevice(const KLDDeviceInfo& device, const void* window,
                                                           const std::function<bool()>& connect);
    bool isLaunchingInProgressForWindow(const void* window) const { return launching_.count(window) > 0; }
    // Whether the last launch of the device connected it here.
    bool hasLaunchedDeviceHere(const KLDDeviceInfo& device) const;
    // The name the alert of a device without utility gives: its model, or
    // its URI when the model is not known.
    std::string utilityNameWithDevice(const KLDDeviceInfo& device) const;

private:
    std::function<bool(const std::string&)> servesModel_;
    std::set<const void*> launching_;
    std::set<std::string> launchedHere_;  // device URIs
};

}  // namespace kld::utility

#endif
