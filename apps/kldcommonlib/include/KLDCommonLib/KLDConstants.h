// The key and notification names that the utility applications, their task
// plug-ins and the launch event's listener share. Each value is its name
// without the leading "k"; a plug-in built against another value would not
// find what the application hands it.
#ifndef TRV_KLDCOMMONLIB_KLDCONSTANTS_H
#define TRV_KLDCOMMONLIB_KLDCONSTANTS_H

#include <string_view>

namespace kld {

// Info.plist: a task plug-in is loaded only when its value equals the
// application's own.
inline constexpr std::string_view kCoreCompatibilityKey = "CoreCompatibility";
inline constexpr std::string_view kCoreCompatibilityValue = "KLDCore-1";

// The device record of a device description.
inline constexpr std::string_view kKLDDeviceInfoURIKey = "KLDDeviceInfoURIKey";
inline constexpr std::string_view kKLDDeviceInfoNameKey = "KLDDeviceInfoNameKey";
inline constexpr std::string_view kKLDDeviceInfoQueueIDKey = "KLDDeviceInfoQueueIDKey";
inline constexpr std::string_view kKLDDeviceInfoIsQueueRemovedKey = "KLDDeviceInfoIsQueueRemovedKey";

// Launch options.
inline constexpr std::string_view kKLDLaunchOptionActionKey = "KLDLaunchOptionActionKey";
inline constexpr std::string_view kKLDLaunchOptionActionArgumentsKey = "KLDLaunchOptionActionArgumentsKey";
inline constexpr std::string_view kKLDLaunchOptionSmartGroupNameKey = "SmartGroupName";

// Notification user-info keys.
inline constexpr std::string_view kKLDDeviceUserInfoKey = "KLDDeviceUserInfoKey";
inline constexpr std::string_view kKLDPrinterConnectionUserInfoKey = "KLDPrinterConnectionUserInfoKey";
inline constexpr std::string_view kKLDModelDescriptionUserInfoKey = "KLDModelDescriptionUserInfoKey";
inline constexpr std::string_view kKLDNewUriKey = "KLDNewUriKey";

// Notifications.
inline constexpr std::string_view kKLDCriticalTaskWillStartNotification = "KLDCriticalTaskWillStartNotification";
inline constexpr std::string_view kKLDCriticalTaskDidFinishNotification = "KLDCriticalTaskDidFinishNotification";
inline constexpr std::string_view kIncompatiblePluginsFoundNotification = "IncompatiblePluginsFoundNotification";
inline constexpr std::string_view kKLDUtilityWindowControllerDidSelectDeviceNotification =
    "KLDUtilityWindowControllerDidSelectDeviceNotification";
inline constexpr std::string_view kKLDUtilityWindowControllerFailedToSelectDeviceNotification =
    "KLDUtilityWindowControllerFailedToSelectDeviceNotification";
inline constexpr std::string_view kKLDSmartGroupWindowDidFinishNotification =
    "KLDSmartGroupWindowDidFinishNotification";
inline constexpr std::string_view kKLDDeviceStatusDidChangeNotification = "KLDDeviceStatusDidChangeNotification";
inline constexpr std::string_view kKLDDeviceDidReconnectNotification = "KLDDeviceDidReconnectNotification";
// Posted with a window's controller as object when the window's device
// stopped answering its status strip.
inline constexpr std::string_view kKLDDeviceIsUnreachableNotification = "KLDDeviceIsUnreachableNotification";
inline constexpr std::string_view kKLDDeviceDataSourceDidAddDeviceNotification =
    "KLDDeviceDataSourceDidAddDeviceNotification";
inline constexpr std::string_view kKLDDeviceDataSourceDidRemoveDeviceNotification =
    "KLDDeviceDataSourceDidRemoveDeviceNotification";
inline constexpr std::string_view kKLDDeviceDataSourceDeviceListDidChangeNotification =
    "KLDDeviceDataSourceDeviceListDidChangeNotification";
inline constexpr std::string_view kKLDControllerDoNotAllowChangesNotification =
    "KLDControllerDoNotAllowChangesNotification";
inline constexpr std::string_view kKLDControllerDoAllowChangesNotification = "KLDControllerDoAllowChangesNotification";
inline constexpr std::string_view kKLDQueueIsCreatedForDeviceNotification = "KLDQueueIsCreatedForDeviceNotification";
inline constexpr std::string_view kKLDQueueIsDeletedForDeviceNotification = "KLDQueueIsDeletedForDeviceNotification";
inline constexpr std::string_view kKLDUriChangedNotification = "KLDUriChangedNotification";
inline constexpr std::string_view kKLDDebugUtilityRequestNotification = "KLDDebugUtilityRequestNotification";
inline constexpr std::string_view kKLDDebugUtilityResponseNotification = "KLDDebugUtilityResponseNotification";

}  // namespace kld

#endif
