/*
 * Takes a window from a request for a device to a connected transport. startSelectingDevice hands
 * the request to the window's postponed action, and performSelectDevice passes it to the launcher
 * with connect as the callback that joins device and window. finishedLaunching then applies the
 * launch options or, on failure, shows an alert and restarts the monitoring stopped earlier.
 * Changed URIs and newly made queues arrive as notifications and act on the same window.
 */
#include "KLDDeviceLaunching.h"

#include <AppKit/CFQtString.h>
#include <AppKit/DelayedPerform.h>
#include <AppKit/Sheet.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>
#include <KLDCommonLib/KLDFunctions.h>
#include <KLDTasks/KLDTaskController.h>
#include <ObjectOwner.h>

#include <utility>
#include <vector>

#include "KLDCFText.h"
#include "KLDConnectionNumber.h"
#include "KLDDeviceDataSourceNotifications.h"
#include "KLDDeviceReachability.h"
#include "KLDDeviceSelection.h"
#include "KLDLaunchActions.h"
#include "KLDLocalizedText.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

// A device request waiting for the change guard.
struct DeviceRequestObject final : objc::Object {
    // Holds its own copy of the request, since the caller's may be gone by the time the guard lets
    // the action run.
    explicit DeviceRequestObject(KLDDeviceRequest device) : request(std::move(device)) {}
    KLDDeviceRequest request;
};

// The launch options as the tasks pane reads them: the action and its
// arguments, each only when given.
TRVCFOwner<CFDictionaryRef> LaunchOptionsDictionary(const KLDLaunchOptions& options)
{
    TRVCFOwner<CFMutableDictionaryRef> dictionary(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (options.action)
        CFDictionarySetValue(dictionary, KLDCFString(kKLDLaunchOptionActionKey), KLDCFString(*options.action));
    // An empty argument list still writes the key with an empty array, so a reader can tell it
    // from no arguments given, where the key is absent.
    if (options.actionArguments) {
        TRVCFOwner<CFMutableArrayRef> arguments(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const std::string& argument : *options.actionArguments)
            CFArrayAppendValue(arguments, KLDCFString(argument));
        CFDictionarySetValue(dictionary, KLDCFString(kKLDLaunchOptionActionArgumentsKey), arguments);
    }
    // The extra retain belongs to the owner returned; `dictionary` gives up its own count when the
    // function ends.
    return TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(CFRetain(dictionary.get())));
}

void DeviceUriChanged(CFNotificationCenterRef, void* observer, CFStringRef, const void*, CFDictionaryRef userInfo)
{
    // Missing user info, a missing key and a value that is no string all become an empty optional,
    // with which deviceUriChanged still cancels a pending alert and then stops.
    const void* uri = userInfo ? CFDictionaryGetValue(userInfo, KLDCFString(kKLDNewUriKey)) : nullptr;
    static_cast<KLDDeviceLaunching*>(observer)->deviceUriChanged(
        uri && CFGetTypeID(uri) == CFStringGetTypeID()
            ? std::optional<std::string>(KLDUTF8(static_cast<CFStringRef>(uri)))
            : std::nullopt);
}

void QueueIsCreatedForDevice(CFNotificationCenterRef, void* observer, CFStringRef, const void*,
                             CFDictionaryRef userInfo)
{
    if (const std::optional<KLDDeviceInfo> device = KLDDeviceOfNotification(userInfo))
        static_cast<KLDDeviceLaunching*>(observer)->queueIsCreatedForDevice(*device);
}

}  // namespace

KLDDeviceLaunching::KLDDeviceLaunching(KLDUtilityWindowController& window)
    : window_(window), launcher_([&window](const std::string& model) {
          // The selection is looked up at each call, not once at construction, and without one the
          // answer is false. Only the existence of a configuration counts, so the copy is dropped
          // at once.
          KLDDeviceSelection* selection = window.deviceSelection();
          TRVCFOwner<CFDictionaryRef> configuration(selection ? selection->copyConfigurationForPrinterModel(model)
                                                              : nullptr);
          return configuration.get() != nullptr;
      })
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // Passing the window as the sender keeps out URI changes posted for other windows. The queue
    // notification below is taken from any sender instead, which is why queueIsCreatedForDevice
    // has to compare the device itself.
    CFNotificationCenterAddObserver(center, this, DeviceUriChanged, KLDCFString(kKLDUriChangedNotification), &window,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, this, QueueIsCreatedForDevice,
                                    KLDCFString(kKLDQueueIsCreatedForDeviceNotification), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

KLDDeviceLaunching::~KLDDeviceLaunching()
{
    // The center holds `this` as a plain pointer, so a notification posted after destruction would
    // otherwise call into a dead object.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), this);
}

void KLDDeviceLaunching::startSelectingDevice(const KLDDeviceRequest& request)
{
    // A request that comes now is dropped, not queued; the caller has to ask again.
    if (isLaunching() || appkit::AttachedSheet(window_.window()))
        return;
    ObjectOwner<DeviceRequestObject> waiting(new DeviceRequestObject(request));
    window_.performPostponedAction("performSelectDeviceWithParameters:", waiting.get());
}

void KLDDeviceLaunching::performSelectDeviceWithParameters(objc::Object* request)
{
    // The cast also turns away null and objects of other types, so such an action does nothing.
    if (const auto* waiting = dynamic_cast<const DeviceRequestObject*>(request))
        performSelectDevice(waiting->request);
}

bool KLDDeviceLaunching::isLaunching() const
{
    return launcher_.isLaunchingInProgressForWindow(&window_);
}

void KLDDeviceLaunching::performSelectDevice(const KLDDeviceRequest& request)
{
    // The current sheet goes first, as a failed launch puts up an alert sheet of its own.
    window_.endSheet();
    window_.post("ShouldStopMonitor");
    // The callback holds `request` by reference, so it may only run before launchUtilityWithDevice
    // returns. Without a result, finishedLaunching is not called.
    const std::optional<KLDLaunchResult> result =
        launcher_.launchUtilityWithDevice(request.device, &window_, [this, &request] { return connect(request); });
    if (result)
        finishedLaunching(request, *result);
}

bool KLDDeviceLaunching::connect(const KLDDeviceRequest& request)
{
    KLDDeviceReachability& reachability = window_.reachability();
    // A copy taken before selectDevice, which replaces the window's device. Going from A to B
    // stops the checks on B, starts them on A and marks B available; selecting A again starts no
    // checks on A.
    const std::optional<KLDDeviceInfo> previous = window_.windowDevice();
    reachability.stopCheckingDevice(request.device);
    if (!selectDevice(request))
        return false;
    window_.activateWindow();
    if (previous && !previous->isEqual(request.device))
        reachability.startCheckingDevice(*previous);
    reachability.setAvailability(request.device, true);
    return true;
}

void KLDDeviceLaunching::finishedLaunching(const KLDDeviceRequest& request, KLDLaunchResult result)
{
    // Both kinds of failure come through here: observers learn which device failed, and the
    // monitor and the device's checks, stopped by performSelectDevice and connect, start again
    // before the alert is shown.
    if (result != KLDLaunchResult::launched) {
        TRVCFOwner<CFDictionaryRef> device(KLDCreateDeviceRecordDictionary(request.device));
        // The array below holds bare pointers, so `key` and `device` must stay alive until
        // CFDictionaryCreate has retained them through its callbacks.
        const TRVCFOwner<CFStringRef> key = KLDCFString(kKLDDeviceUserInfoKey);
        const void* keys[] = {key.get()};
        const void* values[] = {device.get()};
        TRVCFOwner<CFDictionaryRef> userInfo(CFDictionaryCreate(
            nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        window_.post(kKLDUtilityWindowControllerFailedToSelectDeviceNotification.data(), userInfo);
        window_.post("ShouldStartMonitor");
        window_.reachability().startCheckingDevice(request.device);
    }
    switch (result) {
    case KLDLaunchResult::launched:
        // A launched result alone does not suffice: the options go to this window only if the
        // launcher confirms that the device was launched here.
        if (launcher_.hasLaunchedDeviceHere(request.device))
            window_.launchActions().applyLaunchOptions(request.options);
        break;
    case KLDLaunchResult::notConnected:
        window_.showSheetAlert(KLDLocalized("RecentUnreachableTitle"),
                               KLDWithObject(KLDLocalized("RecentUnreachableMsg"), KLDDeviceTitle(request.device)), {},
                               {}, {});
        break;
    case KLDLaunchResult::noUtility:
        window_.showSheetAlert(KLDWithObject(KLDLocalized("NoUtilityTitle"),
                                             QString::fromStdString(launcher_.utilityNameWithDevice(request.device))),
                               KLDLocalized("NoUtilityMessage"), {}, {}, {});
        break;
    }
}

bool KLDDeviceLaunching::selectDevice(const KLDDeviceRequest& request)
{
    const KLDDeviceInfo& device = request.device;
    KLDDeviceSelection* selection = window_.deviceSelection();
    // Without a selection the transport is null too, so the one test below covers both cases and
    // `selection` can be used freely after it.
    std::shared_ptr<KLDTransport> transport = selection ? selection->transportWithDeviceInfo(device) : nullptr;
    if (!transport) {
        KLDLog("Can't create transport for device: %s", device.uri().c_str());
        return false;
    }
    // A queue named by the request wins. Otherwise the last one found is taken: from "a" and "b"
    // the transport gets "b", and with none found its queue is not set.
    if (device.queueID().empty()) {
        const std::vector<std::string> queues = selection->queueIDsForSystemURI(device.uri());
        if (!queues.empty())
            transport->setPrintQueueID(queues.back());
    }
    const std::string model = transport->modelName();
    TRVCFOwner<CFDictionaryRef> configuration(selection->copyConfigurationForPrinterModel(model));
    if (!configuration) {
        KLDLog("Can't find model description for device: %s model: %s", device.uri().c_str(), model.c_str());
        return false;
    }
    // Missing settings or settings of the wrong type do not fail the selection; the transport is
    // given null. The pointer is borrowed from `configuration`, which must outlive the call.
    const void* settings = CFDictionaryGetValue(configuration, CFSTR("DeviceConfigConnectionSettingsKey"));
    transport->setConnectionSettings(settings && CFGetTypeID(settings) == CFDictionaryGetTypeID()
                                         ? static_cast<CFDictionaryRef>(settings)
                                         : nullptr);
    // Both refusals lie above this line, which is what leaves the window untouched when the method
    // returns false. A new check that can fail belongs before it.
    window_.reset();
    const KLDDeviceDataSource& listed = selection->dataSource();
    // The list's own record is shown where there is one, and the request's record stands in for a
    // device that is not listed. `transport` is moved away in the next call and is empty
    // afterwards.
    const std::optional<std::size_t> index = listed.indexOfDevice(device);
    window_.showDevice(index ? listed.deviceAtIndex(*index) : device, std::move(transport), request.options,
                       request.smartGroup, configuration);
    // Must follow showDevice, because the notification is built from the window's state and not
    // from the request.
    performDidSelectDeviceNotification();
    return true;
}

void KLDDeviceLaunching::performDidSelectDeviceNotification()
{
    // The model, device and connection keys are present only when the window has a value for them,
    // while "LaunchOptions" is always set, if need be to an empty dictionary.
    TRVCFOwner<CFMutableDictionaryRef> userInfo(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (CFDictionaryRef configuration = window_.modelConfiguration())
        CFDictionarySetValue(userInfo, KLDCFString(kKLDModelDescriptionUserInfoKey), configuration);
    if (window_.windowDevice())
        CFDictionarySetValue(userInfo, KLDCFString(kKLDDeviceUserInfoKey),
                             TRVCFOwner<CFDictionaryRef>(KLDCreateDeviceRecordDictionary(*window_.windowDevice())));
    if (KLDTransportConnection* connection = window_.deviceConnection())
        CFDictionarySetValue(userInfo, KLDCFString(kKLDPrinterConnectionUserInfoKey),
                             TRVCFOwner<CFNumberRef>(KLDCreateConnectionNumber(connection)));
    CFDictionarySetValue(userInfo, CFSTR("LaunchOptions"), LaunchOptionsDictionary(window_.launchOptions()));
    // Without a device the observers get no user info at all, even though the dictionary holds the
    // launch options.
    window_.post(kKLDUtilityWindowControllerDidSelectDeviceNotification.data(),
                 window_.windowDevice() ? userInfo.get() : nullptr);
}

void KLDDeviceLaunching::deviceSelectionViewDidSelectDevice(const std::optional<KLDDeviceInfo>& device,
                                                            const std::string& smartGroup)
{
    KLDDeviceSelection* selection = window_.deviceSelection();
    // No device, no selection and an unavailable device all fall through to the deselecting path.
    // An available one is launched directly, without the postponed action that
    // startSelectingDevice uses.
    if (device && selection && selection->dataSource().isAvailable(*device)) {
        performSelectDevice({*device, {}, smartGroup});
        return;
    }
    window_.reachability().performDeselectDevice(device, smartGroup);
}

void KLDDeviceLaunching::deviceUriChanged(const std::optional<std::string>& uri)
{
    // Comes before the checks, so a pending lost-connection alert is cancelled even when the new
    // URI turns out unusable. Target and name, odd spelling included, must match those
    // printerDidBecomeUnavailable schedules with.
    appkit::CancelPreviousPerformRequests(&window_.reachability(), "unavailablityDelayedReaction:");
    if (!uri || !KLDTransport::isURISupported(*uri))
        return;
    std::optional<KLDDeviceInfo> device = KLDDeviceInfo::deviceInfoWithURI(*uri);
    KLDDeviceSelection* selection = window_.deviceSelection();
    if (!device || !selection)
        return;
    KLDDeviceDataSource& listed = selection->dataSource();
    // The index is looked up again after adding, so that the list's record replaces the one built
    // from the URI alone. Should the device still not be listed, the one built from the URI is
    // used.
    if (!listed.indexOfDevice(*device))
        listed.addDevices({*device});
    if (const std::optional<std::size_t> index = listed.indexOfDevice(*device))
        device = listed.deviceAtIndex(*index);
    KLDLaunchOptions options;
    // The task shown is selected again (an action without an "actionsMap"
    // entry selects the task of its name).
    if (kld::KLDTaskController* task = window_.currentTask(); task && !task->bundleName().empty())
        options.action = task->bundleName();
    performSelectDevice({*KLDDeviceInfo::deviceInfoWithDictionary(device->infoDictionary()), options, {}});
}

void KLDDeviceLaunching::queueIsCreatedForDevice(const KLDDeviceInfo& device)
{
    // With two windows open both get the notification, but only the one showing this device acts.
    // The transport is tested separately because a window can have a device without a connection.
    const std::optional<KLDDeviceInfo>& shown = window_.windowDevice();
    if (shown && window_.printerConnection() && shown->isEqual(device))
        window_.printerConnection()->setPrintQueueID(device.queueID());
}

}  // namespace kld::utility
