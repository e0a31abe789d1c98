/*
 * Wraps changes to the device list so that each real change is posted to the local notification
 * center, and turns device records into CF dictionaries and back. The functions compare the list
 * before the change with what is asked, make the change, and then post, so observers find the list
 * already updated. Receivers get the devices back from the user info through the reading functions
 * at the end.
 */
#include "KLDDeviceDataSourceNotifications.h"

#include <AppKit/CFQtString.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <KLDCommonLib/KLDConstants.h>

#include <QString>

#include <CFOwner.h>
#include <algorithm>
#include <string>
#include <string_view>

namespace {

// More devices than this in one notification are not read; a record is
// read up to this many pairs.
constexpr CFIndex kMaxDevices = 4096;
constexpr CFIndex kMaxPairs = 64;

__CFOwner<CFStringRef> NotificationCFString(std::string_view text)
{
    return __CFOwner<CFStringRef>(appkit::CreateCFString(QString::fromUtf8(text.data(), static_cast<int>(text.size()))));
}

// Copies a record into a CF dictionary of strings. The temporary strings may go after each line,
// because the dictionary's callbacks retain them.
__CFOwner<CFDictionaryRef> NotificationRecordDictionary(const KLDDeviceRecord& record)
{
    __CFOwner<CFMutableDictionaryRef> dictionary(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (const auto& [key, value] : record)
        CFDictionarySetValue(dictionary, NotificationCFString(key), NotificationCFString(value));
    // The added reference belongs to the returned owner; the one from creation is released with
    // the local owner.
    return __CFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(CFRetain(dictionary.get())));
}

// A null device pointer means a notification without user info, which is how a change of the whole
// list is posted.
void NotificationPost(const KLDDeviceDataSource& dataSource, std::string_view name, const std::vector<KLDDeviceInfo>* devices)
{
    __CFOwner<CFDictionaryRef> userInfo;
    if (devices) {
        __CFOwner<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const KLDDeviceInfo& device : *devices)
            CFArrayAppendValue(array, NotificationRecordDictionary(device.infoDictionary()));
        const void* key = CFSTR("Devices");
        const void* value = array.get();
        userInfo = __CFOwner<CFDictionaryRef>(
            CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    }
    // The data source is passed as a bare address that observers filter by, not as a CF object.
    // The local center calls the observers before this returns, so the user info need live no
    // longer than that.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), NotificationCFString(name), &dataSource, userInfo, true);
}

}  // namespace

const std::vector<KLDDeviceInfo>& KLDAddDevicesAndNotify(KLDDeviceDataSource& dataSource,
                                                         const std::vector<KLDDeviceInfo>& devices)
{
    // Worked out before the list changes, since afterwards each of these devices would be found in
    // it. The second condition drops repeats within the argument: the same new device given twice
    // is posted once.
    std::vector<KLDDeviceInfo> added;
    for (const KLDDeviceInfo& device : devices)
        if (!dataSource.indexOfDevice(device) &&
            std::none_of(added.begin(), added.end(), [&](const KLDDeviceInfo& d) { return d.isEqual(device); }))
            added.push_back(device);
    const std::vector<KLDDeviceInfo>& listed = dataSource.addDevices(devices);
    if (!added.empty())
        NotificationPost(dataSource, kKLDDeviceDataSourceDidAddDeviceNotification, &added);
    // This refers to the list itself, not to a copy, so changes an observer made during the post
    // show in it.
    return listed;
}

void KLDRemoveDevicesAndNotify(KLDDeviceDataSource& dataSource, const std::vector<KLDDeviceInfo>& devices)
{
    // Copies the listed devices before they are erased. The notification thus carries the listed
    // record with its name, even when the caller's device has just a URI.
    std::vector<KLDDeviceInfo> removed;
    for (const KLDDeviceInfo& device : devices)
        if (const auto index = dataSource.indexOfDevice(device))
            removed.push_back(dataSource.deviceAtIndex(*index));
    dataSource.removeDevices(devices);
    if (!removed.empty())
        NotificationPost(dataSource, kKLDDeviceDataSourceDidRemoveDeviceNotification, &removed);
}

void KLDSetAvailabilityAndNotify(KLDDeviceDataSource& dataSource, const KLDDeviceInfo& device, bool available)
{
    // isAvailable answers false for an unlisted device as well, so being listed is asked
    // separately. Otherwise setting an unknown device available would look like a change from
    // false to true and be posted.
    const bool listed = dataSource.indexOfDevice(device).has_value();
    const bool before = dataSource.isAvailable(device);
    dataSource.setAvailability(device, available);
    if (listed && before != available) {
        const std::vector<KLDDeviceInfo> changed{device};
        NotificationPost(dataSource, kKLDDeviceDataSourceAvailabilityDidChangeNotification, &changed);
    }
}

void KLDPostDeviceListDidChange(const KLDDeviceDataSource& dataSource)
{
    NotificationPost(dataSource, kKLDDeviceDataSourceDeviceListDidChangeNotification, nullptr);
}

std::vector<KLDDeviceInfo> KLDDevicesOfNotification(CFDictionaryRef userInfo)
{
    std::vector<KLDDeviceInfo> devices;
    const void* array = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("Devices")) : nullptr;
    if (!array || CFGetTypeID(array) != CFArrayGetTypeID())
        return devices;
    const auto list = static_cast<CFArrayRef>(array);
    // The bound counts entries looked at, including those skipped because they give no device.
    for (CFIndex i = 0; i < std::min(CFArrayGetCount(list), kMaxDevices); ++i)
        if (std::optional<KLDDeviceInfo> device = KLDDeviceOfRecordDictionary(CFArrayGetValueAtIndex(list, i)))
            devices.push_back(std::move(*device));
    return devices;
}

CFDictionaryRef KLDCreateDeviceRecordDictionary(const KLDDeviceInfo& device)
{
    // The temporary owner lives until the end of the statement, so the caller's reference is added
    // before its own is released.
    return static_cast<CFDictionaryRef>(CFRetain(NotificationRecordDictionary(device.infoDictionary()).get()));
}

std::optional<KLDDeviceInfo> KLDDeviceOfRecordDictionary(CFTypeRef entry)
{
    if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
        return std::nullopt;
    const auto dictionary = static_cast<CFDictionaryRef>(entry);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    // Sized for the full count although at most 64 pairs are used, because
    // CFDictionaryGetKeysAndValues writes every pair of the dictionary.
    std::vector<const void*> keys(static_cast<std::size_t>(count)), values(keys.size());
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    KLDDeviceRecord record;
    // Pairs whose key or value is no string are passed over, not treated as an error; they still
    // count towards the bound.
    for (CFIndex k = 0; k < std::min(count, kMaxPairs); ++k)
        if (CFGetTypeID(keys[k]) == CFStringGetTypeID() && CFGetTypeID(values[k]) == CFStringGetTypeID())
            record[appkit::ToQString(static_cast<CFStringRef>(keys[k])).toStdString()] =
                appkit::ToQString(static_cast<CFStringRef>(values[k])).toStdString();
    return KLDDeviceInfo::deviceInfoWithDictionary(record);
}
