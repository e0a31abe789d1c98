/*
 * Turns the devices pane's notification into a direct call on the window that asked for it. The
 * window is registered both as observer and as the object to match, so a post made for another
 * window does not reach it. The callback unpacks the user info into a device and a smart group
 * name and passes both to the window's launching object.
 */
#include "KLDDeviceSelectionViewObserver.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <optional>
#include <string>

#include "KLDDeviceDataSourceNotifications.h"
#include "KLDDeviceLaunching.h"
#include "KLDDeviceSelectionViewController.h"
#include "KLDUtilityWindowController.h"

namespace kld::utility {

namespace {

void DeviceSelectionViewDidSelectDevice(CFNotificationCenterRef, void* observer, CFStringRef, const void*,
                                        CFDictionaryRef userInfo)
{
    TRVCFOwner<CFStringRef> deviceKey(appkit::CreateCFString(QString::fromLatin1(kKLDDeviceUserInfoKey.data())));
    const std::optional<KLDDeviceInfo> device =
        KLDDeviceOfRecordDictionary(userInfo ? CFDictionaryGetValue(userInfo, deviceKey) : nullptr);
    // The value's type is checked before the cast; a missing or non-string entry becomes an empty
    // name.
    const void* group = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("SmartGroupName")) : nullptr;
    const std::string smartGroup = group && CFGetTypeID(group) == CFStringGetTypeID()
        ? appkit::ToQString(static_cast<CFStringRef>(group)).toStdString()
        : std::string();
    // The observer is the window given at registration. The center does not retain it, so it must
    // be unregistered before it is destroyed.
    static_cast<KLDUtilityWindowController*>(observer)->launching().deviceSelectionViewDidSelectDevice(device,
                                                                                                       smartGroup);
}

}  // namespace

void KLDObserveDeviceSelectionView(KLDUtilityWindowController* window)
{
    TRVCFOwner<CFStringRef> name(
        appkit::CreateCFString(QString::fromLatin1(KLDDeviceSelectionViewController::kDidSelectDeviceNotification)));
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), window, DeviceSelectionViewDidSelectDevice,
                                    name, window, CFNotificationSuspensionBehaviorDeliverImmediately);
}

}  // namespace kld::utility
