// How a device window comes to show a device: a device asked for waits for
// the change guard (the request travels with the postponed action), then
// the launcher decides whether this application handles it, the window
// connects to it (its transport and the model's configuration), and the
// launch's end is said: the launch options applied, or the alert sheet of
// a device that does not answer or has no utility here. The device list's
// choice, a device's new URI and a queue made for it come here too.
#ifndef TRV_QVUTILITY_KLDDEVICELAUNCHING_H
#define TRV_QVUTILITY_KLDDEVICELAUNCHING_H

#include <KLDCommonLib/KLDAppleEventListener.h>
#include <KLDCommonLib/KLDDeviceInfo.h>

#include <optional>
#include <string>

#include "KLDUtilityLauncher.h"

namespace objc {
class Object;
}  // namespace objc

namespace kld::utility {

class KLDUtilityWindowController;

// A device asked for, with its launch options and smart group.
struct KLDDeviceRequest {
    KLDDeviceInfo device;
    KLDLaunchOptions options;
    std::string smartGroup;
};

class KLDDeviceLaunching {
public:
    explicit KLDDeviceLaunching(KLDUtilityWindowController& window);
    ~KLDDeviceLaunching();

    // Asks for the device once the guard allows (nothing while a launch
    // runs for the window or the window shows a sheet): launches it.
    void startSelectingDevice(const KLDDeviceRequest& request);
    // The guard allowed the request (an object of startSelectingDevice's).
    void performSelectDeviceWithParameters(objc::Object* request);
    // Launches the device now: the sheet goes, the status strip stops.
    void performSelectDevice(const KLDDeviceRequest& request);
    bool isLaunching() const;
    // Connects the window to the device now; false (logged) without a
    // transport or model configuration, the window as it was.
    bool selectDevice(const KLDDeviceRequest& request);
    // The device list's choice: an available device is connected, another
    // leaves the window without device, waiting for it.
    void deviceSelectionViewDidSelectDevice(const std::optional<KLDDeviceInfo>& device, const std::string& smartGroup);

    // The device's URI changed (kKLDUriChangedNotification for this window,
    // user info kKLDNewUriKey): the window connects to the device of the
    // new URI, showing the task it shows.
    void deviceUriChanged(const std::optional<std::string>& uri);
    // A queue was made for a device (kKLDQueueIsCreatedForDeviceNotification
    // of any sender): the window's transport prints through it when the
    // device is the window's.
    void queueIsCreatedForDevice(const KLDDeviceInfo& device);

    const KLDUtilityLauncher& launcher() const { return launcher_; }

private:
    // The launcher's connection of the device to this window.
    bool connect(const KLDDeviceRequest& request);
    void finishedLaunching(const KLDDeviceRequest& request, KLDLaunchResult result);
    void performDidSelectDeviceNotification();

    KLDUtilityWindowController& window_;
    KLDUtilityLauncher launcher_;
};

}  // namespace kld::utility

#endif
