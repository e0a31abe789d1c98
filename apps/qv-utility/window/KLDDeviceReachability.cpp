/*
 * Follows whether a window's device can be reached and brings the window back when it can. A lost
 * device leads from the notification to an alert, and from there to a reconnect on a worker or to
 * no device at all. Choosing an unavailable device starts a timer instead, which hands it to
 * KLDDeviceLaunching once the list calls it available. The worker reports through the main-thread
 * inbox, and `reconnecting_` keeps a second reconnect from starting meanwhile.
 */
#include "KLDDeviceReachability.h"

#include <AppKit/DelayedPerform.h>
#include <AppKit/NSAlert.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include "KLDCFText.h"
#include "KLDConnectWindowController.h"
#include "KLDDeviceDataSourceNotifications.h"
#include "KLDDeviceLaunching.h"
#include "KLDDeviceSelection.h"
#include "KLDLocalizedText.h"
#include "KLDMainThreadInbox.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

void DeviceIsUnreachable(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef)
{
    static_cast<KLDDeviceReachability*>(observer)->printerDidBecomeUnavailable();
}

}  // namespace

KLDDeviceReachability::KLDDeviceReachability(KLDUtilityWindowController& window)
    : window_(window), mainThread_(std::make_unique<KLDMainThreadInbox>())
{
    // The window as sender limits this to its own device's loss; other windows' notifications do
    // not arrive.
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), this, DeviceIsUnreachable,
                                    KLDCFString(kKLDDeviceIsUnreachableNotification), &window,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDDeviceReachability::~KLDDeviceReachability()
{
    // The order matters. Observers and delayed calls go first so that nothing new starts; a
    // running reconnect is told to stop before the join, which would otherwise wait for it to run
    // its course; and the inbox is destroyed only after the join, since the worker delivers its
    // result through it.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
    appkit::CancelPreviousPerformRequests(this);
    if (window_.printerConnection() && reconnecting_)
        window_.printerConnection()->stopReconnect();
    reconnectWorker_.join();
    mainThread_.reset();
    connectWindow_.reset();
    reachabilityTimer_.invalidate();
}

void KLDDeviceReachability::startCheckingDevice(const KLDDeviceInfo& device)
{
    if (KLDDeviceSelection* selection = window_.deviceSelection())
        selection->startCheckingDevice(device);
}

void KLDDeviceReachability::stopCheckingDevice(const KLDDeviceInfo& device)
{
    if (KLDDeviceSelection* selection = window_.deviceSelection())
        selection->stopCheckingDevice(device, device.connectionType() != KLDDeviceInfo::kBluetooth);
}

void KLDDeviceReachability::setAvailability(const KLDDeviceInfo& device, bool available)
{
    if (KLDDeviceSelection* selection = window_.deviceSelection())
        selection->setAvailability(device, available);
}

void KLDDeviceReachability::performDeselectDevice(const std::optional<KLDDeviceInfo>& device,
                                                  const std::string& smartGroup)
{
    // The device being left goes back under checking, which has to happen before reset() while the
    // window still knows it.
    if (window_.windowDevice())
        startCheckingDevice(*window_.windowDevice());
    window_.reset();
    if (device) {
        TRVCFOwner<CFMutableDictionaryRef> userInfo(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // This carries the device but no connection or model, unlike the same notification sent by
        // KLDDeviceLaunching after a successful connection.
        CFDictionarySetValue(userInfo, KLDCFString(kKLDDeviceUserInfoKey),
                             TRVCFOwner<CFDictionaryRef>(KLDCreateDeviceRecordDictionary(*device)));
        if (!smartGroup.empty())
            CFDictionarySetValue(userInfo, CFSTR("SmartGroupName"), KLDCFString(smartGroup));
        window_.post(kKLDUtilityWindowControllerDidSelectDeviceNotification.data(), userInfo);
    } else {
        window_.post(kKLDUtilityWindowControllerDidSelectDeviceNotification.data());
    }
    KLDDeviceSelection* selection = window_.deviceSelection();
    // Only a device that is known but unavailable is waited for; without a device or a selection
    // no timer is started.
    if (device && selection && !selection->dataSource().isAvailable(*device)) {
        awaitedDevice_ = device;
        awaitedGroup_ = smartGroup;
        reachabilityTimer_.schedule(window_.owner()->deviceWaitInterval(), true, [this] { reachabilityTimer(); });
    }
}

void KLDDeviceReachability::reachabilityTimer()
{
    // While a launch runs the tick is skipped and the timer stays on, so a later tick looks again.
    if (window_.launching().isLaunching() || !awaitedDevice_)
        return;
    KLDDeviceSelection* selection = window_.deviceSelection();
    // A device no longer in the list cannot be reported available, so the wait ends for good.
    if (!selection || !selection->dataSource().indexOfDevice(*awaitedDevice_)) {
        reachabilityTimer_.invalidate();
        awaitedDevice_.reset();
        return;
    }
    if (!selection->dataSource().isAvailable(*awaitedDevice_))
        return;
    // Local copies, because the launch may lead to stopWaiting, which clears `awaitedDevice_`.
    const KLDDeviceInfo device = *awaitedDevice_;
    const std::string group = awaitedGroup_;
    window_.launching().performSelectDevice({device, {}, group});
}

void KLDDeviceReachability::printerDidBecomeUnavailable()
{
    if (!window_.windowDevice())
        return;
    // Marked unavailable first, then checked, so that the device's return can be noticed.
    setAvailability(*window_.windowDevice(), false);
    startCheckingDevice(*window_.windowDevice());
    const QString title = KLDLocalized("kDeviceUnavailabilityAlertTitleKey");
    // A delay of zero still puts the alert off until after this notification has been handled. If
    // a new URI is announced in between, deviceUriChanged cancels the alert and connects instead.
    appkit::PerformAfterDelay(this, "unavailablityDelayedReaction:", 0,
                              [this, title] { unavailablityDelayedReaction(title); });
}

void KLDDeviceReachability::unavailablityDelayedReaction(const QString& title)
{
    // Whatever sheet the window shows has to end before the alert can take its place.
    window_.endSheet();
    window_.showSheetAlert(title, KLDLocalized("kDeviceUnavailabilityAlertMessageKey"),
                           KLDLocalized("kDeviceUnavailabilityAlertReconnectButtonTitleKey"),
                           KLDLocalized("kDeviceUnavailabilityAlertSelectOtherButtonTitleKey"),
                           [this](int code) { connectionLostSheetDidDismiss(code); });
}

void KLDDeviceReachability::connectionLostSheetDidDismiss(int returnCode)
{
    const std::shared_ptr<KLDTransport>& transport = window_.printerConnection();
    // Reconnecting needs a device, a transport and no reconnect under way; if one of these fails,
    // the default button does nothing more.
    if (returnCode == appkit::NSAlertDefaultReturn && window_.windowDevice() && transport && !reconnecting_) {
        stopCheckingDevice(*window_.windowDevice());
        // Waits for the worker of an earlier attempt, so that it can be used again.
        reconnectWorker_.join();
        connectWindow_ = std::make_unique<KLDConnectWindowController>();
        connectWindow_->setAbortAction([this] { reconnectAborted(); });
        connectWindow_->setAbortEnabled(true);
        // The message says how long the window waits at most.
        connectWindow_->setMessage(
            KLDWithObject(KLDLocalized("ConnectingMessage"), KLDDeviceTitle(*window_.windowDevice()))
                .replace(QStringLiteral("%d"), QString::number(qRound(transport->reconnectTimeout()))));
        connectWindow_->beginSheetForWindow(window_.window());
        // Set before the worker starts, so that the result handler, which clears it, cannot be
        // overtaken. The destructor reads it too, to know whether there is a reconnect to stop.
        reconnecting_ = true;
        reconnectWorker_.performReconnect(transport, *mainThread_,
                                          [this](int code) { reconnectSheetDidEndWithResultCode(code); });
    } else if (returnCode == appkit::NSAlertAlternateReturn) {
        performDeselectDevice(std::nullopt);
    }
}

void KLDDeviceReachability::reconnectAborted()
{
    // Only asks the transport to stop. The sheet and `reconnecting_` stay until the result arrives
    // in reconnectSheetDidEndWithResultCode.
    if (window_.printerConnection())
        window_.printerConnection()->stopReconnect();
}

void KLDDeviceReachability::reconnectSheetDidEndWithResultCode(int code)
{
    reconnectWorker_.join();
    // Cleared before any new alert goes up; otherwise choosing to reconnect again there would be
    // refused by connectionLostSheetDidDismiss.
    reconnecting_ = false;
    if (connectWindow_)
        connectWindow_->endSheet();
    connectWindow_.reset();
    // The window may have lost its device during the attempt; the sheet is gone by now and there
    // is nothing left to report on.
    if (!window_.windowDevice())
        return;
    const KLDDeviceInfo device = *window_.windowDevice();
    switch (code) {
    case KLDTransport::kReconnectFailed:
        // Resumes the checks stopped before the attempt, then shows the same alert under another
        // title, so the user can try as often as needed.
        startCheckingDevice(device);
        unavailablityDelayedReaction(KLDLocalized("kDeviceReconnectUnavailabilityAlertTitleKey"));
        break;
    case KLDTransport::kReconnectDone:
        setAvailability(device, true);
        window_.post(kKLDDeviceDidReconnectNotification.data());
        break;
    case KLDTransport::kReconnectAborted:
        // No call to startCheckingDevice is needed here, as performDeselectDevice makes it for the
        // device the window still has.
        performDeselectDevice(std::nullopt);
        break;
    default:
        break;
    }
}

void KLDDeviceReachability::stopWaiting()
{
    // `awaitedGroup_` may keep its old value, since it is used only with an awaited device and is
    // written anew together with the next one.
    reachabilityTimer_.invalidate();
    awaitedDevice_.reset();
}

}  // namespace kld::utility
