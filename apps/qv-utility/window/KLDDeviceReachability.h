// A device window's device going and coming: the device the window drops
// is handed to the application's reachability checking, and one chosen
// while it did not answer is waited for (looked at every
// deviceWaitInterval) and connected once it answers. A device that stops
// answering (kKLDDeviceIsUnreachableNotification posted for the window, by
// its status strip) brings the unavailability sheet on the next pass of the
// event loop, which offers to reconnect (the transport's blocking reconnect
// on a thread of its own, behind a connect sheet that says how long it
// waits) or to go on without a device.
#ifndef TRV_QVUTILITY_KLDDEVICEREACHABILITY_H
#define TRV_QVUTILITY_KLDDEVICEREACHABILITY_H

#include <AppKit/Timer.h>
#include <KLDCommonLib/KLDDeviceInfo.h>

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "KLDReconnectWorker.h"

namespace kld::utility {

class KLDConnectWindowController;
class KLDMainThreadInbox;
class KLDUtilityWindowController;

class KLDDeviceReachability {
public:
    explicit KLDDeviceReachability(KLDUtilityWindowController& window);
    // Stops a reconnect that runs and waits for its thread.
    ~KLDDeviceReachability();

    // The application's reachability checking of a device: started for a
    // device the window no longer shows, stopped for the one it connects.
    void startCheckingDevice(const KLDDeviceInfo& device);
    void stopCheckingDevice(const KLDDeviceInfo& device);
    void setAvailability(const KLDDeviceInfo& device, bool available);

    // Drops the device; with an unavailable `device` the window waits for
    // it (deviceWaitInterval, repeating).
    void performDeselectDevice(const std::optional<KLDDeviceInfo>& device, const std::string& smartGroup = {});
    bool isWaitingForDevice() const { return reachabilityTimer_.isValid(); }
    void reachabilityTimer();
    // No device is waited for any more.
    void stopWaiting();

    void printerDidBecomeUnavailable();
    void unavailablityDelayedReaction(const QString& title);
    void connectionLostSheetDidDismiss(int returnCode);
    void reconnectAborted();
    void reconnectSheetDidEndWithResultCode(int code);
    // The connect sheet while a reconnect runs, else null.
    KLDConnectWindowController* connectWindow() const { return connectWindow_.get(); }
    bool isReconnecting() const { return reconnecting_; }

private:
    KLDUtilityWindowController& window_;
    appkit::Timer reachabilityTimer_;
    // The waited-for device and its smart group.
    std::optional<KLDDeviceInfo> awaitedDevice_;
    std::string awaitedGroup_;
    std::unique_ptr<KLDConnectWindowController> connectWindow_;
    KLDReconnectWorker reconnectWorker_;
    bool reconnecting_ = false;
    std::unique_ptr<KLDMainThreadInbox> mainThread_;  // the reconnect's answer
};

}  // namespace kld::utility

#endif
