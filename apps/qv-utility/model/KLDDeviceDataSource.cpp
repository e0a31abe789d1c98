/*
 * Keeps the device list as two parallel vectors, devices_ and available_, where an index means the
 * same device in both. Each change finds devices by isEqual, updates both vectors together,
 * re-sorts where the order may be affected, and then posts notifications. The local center
 * delivers synchronously, so observers run inside the changing call and must find the list already
 * complete. Device notifications go out before the one for the whole list.
 */
#include "KLDDeviceDataSource.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <KLDCommonLib/KLDConstants.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "KLDCFText.h"
#include "KLDDeviceDataSourceNotifications.h"

namespace kld::utility {

namespace {

TRVCFOwner<CFStringRef> NotificationText(std::string_view text)
{
    return KLDCFString(text);
}

TRVCFOwner<CFStringRef> DeviceSortName(const KLDDeviceInfo& device)
{
    // The URI stands in for an empty name, so unnamed devices sort among the named ones by their
    // URI.
    return KLDCFString(device.name().empty() ? device.uri() : device.name());
}

// Names compared without regard to case; a name that is no UTF-8 text
// comes first.
int CompareSortNames(const KLDDeviceInfo& a, const KLDDeviceInfo& b)
{
    const TRVCFOwner<CFStringRef> first = DeviceSortName(a), second = DeviceSortName(b);
    // A missing string counts as 0 and a present one as 1: null against text gives 0 - 1 = -1, so
    // the null comes first, and two nulls give 0. In a descending order they come last.
    if (!first || !second)
        return static_cast<int>(bool(first)) - static_cast<int>(bool(second));
    return static_cast<int>(CFStringCompare(first, second, kCFCompareCaseInsensitive));
}

}  // namespace

std::optional<std::size_t> KLDDeviceDataSource::indexOfDevice(const KLDDeviceInfo& device) const
{
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].isEqual(device))
            return i;
    return std::nullopt;
}

const std::vector<KLDDeviceInfo>& KLDDeviceDataSource::addDevices(const std::vector<KLDDeviceInfo>& devices)
{
    std::vector<KLDDeviceInfo> added;
    // The search covers devices appended by earlier rounds of this loop, so a device given twice
    // is added once.
    for (const KLDDeviceInfo& device : devices)
        if (!indexOfDevice(device)) {
            devices_.push_back(device);
            // A new device counts as available until setAvailability says otherwise.
            available_.push_back(true);
            added.push_back(device);
        }
    if (added.empty())
        return devices_;
    // Sorting comes before the posts so that observers see the new devices at their final places.
    sort();
    for (const KLDDeviceInfo& device : added)
        postDevice(kKLDDeviceDataSourceDidAddDeviceNotification.data(), device);
    postListDidChange();
    // The reference is to the live list, so later changes show through it.
    return devices_;
}

void KLDDeviceDataSource::removeDevices(const std::vector<KLDDeviceInfo>& devices)
{
    std::vector<KLDDeviceInfo> removed;
    // Walking from the back keeps the indices still to be visited valid after an erase. The test
    // compares before it decrements, so with three devices i takes 2, 1, 0 and the unsigned index
    // is not used after wrapping.
    for (std::size_t i = devices_.size(); i-- > 0;) {
        if (std::any_of(devices.begin(), devices.end(),
                        [&](const KLDDeviceInfo& d) { return d.isEqual(devices_[i]); })) {
            removed.push_back(devices_[i]);
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
            available_.erase(available_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (removed.empty())
        return;
    // The removed devices were gathered from last to first; going through them in reverse
    // announces them in list order.
    for (auto device = removed.rbegin(); device != removed.rend(); ++device)
        postDevice(kKLDDeviceDataSourceDidRemoveDeviceNotification.data(), *device);
    postListDidChange();
}

bool KLDDeviceDataSource::isAvailable(const KLDDeviceInfo& device) const
{
    const std::optional<std::size_t> index = indexOfDevice(device);
    return index && available_[*index];
}

void KLDDeviceDataSource::setAvailability(const KLDDeviceInfo& device, bool available)
{
    const std::optional<std::size_t> index = indexOfDevice(device);
    // An unlisted device or an unchanged state posts nothing, so repeated reports of the same
    // answer cause no list updates.
    if (!index || available_[*index] == available)
        return;
    available_[*index] = available;
    // Availability can be a sort key, so the device may move.
    sort();
    postListDidChange();
}

void KLDDeviceDataSource::setSortDescriptors(std::vector<KLDSortDescriptor> descriptors)
{
    sortDescriptors_ = std::move(descriptors);
    sort();
    postListDidChange();
}

// Reorders both vectors by the descriptors and posts nothing itself; the callers do that once
// their change is complete.
void KLDDeviceDataSource::sort()
{
    if (sortDescriptors_.empty() || devices_.size() < 2)
        return;
    // Positions are sorted instead of devices, so that one permutation can be applied to both
    // vectors. An order of {2, 0, 1} puts the old third device first, together with its
    // availability.
    std::vector<std::size_t> order(devices_.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps devices that no key tells apart in their present order. With
    // availability descending, an available a against an unavailable b gives 1 - 0 = 1, and 1 > 0
    // puts a first.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (const KLDSortDescriptor& descriptor : sortDescriptors_) {
            // An unknown key leaves this at 0, so the next descriptor decides.
            int comparison = 0;
            if (descriptor.key == "name")
                comparison = CompareSortNames(devices_[a], devices_[b]);
            else if (descriptor.key == "availability")
                comparison = static_cast<int>(available_[a]) - static_cast<int>(available_[b]);
            if (comparison != 0)
                return descriptor.ascending ? comparison < 0 : comparison > 0;
        }
        // Equal devices must compare false both ways, or the comparison would not be the strict
        // ordering the sort requires.
        return false;
    });
    std::vector<KLDDeviceInfo> devices;
    std::vector<bool> available;
    for (std::size_t index : order) {
        devices.push_back(devices_[index]);
        available.push_back(available_[index]);
    }
    devices_ = std::move(devices);
    available_ = std::move(available);
}

// The name is converted by its length up to a terminating null, so it must be null-terminated.
void KLDDeviceDataSource::postDevice(const char* name, const KLDDeviceInfo& device)
{
    TRVCFOwner<CFDictionaryRef> record(KLDCreateDeviceRecordDictionary(device));
    TRVCFOwner<CFMutableDictionaryRef> userInfo(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The dictionary's callbacks retain key and value, so the temporary key string may go at the
    // end of the statement.
    CFDictionarySetValue(userInfo, NotificationText(kKLDDeviceUserInfoKey), record);
    // The data source is passed as the notification's object, which lets observers register for
    // this list alone.
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), NotificationText(name), this, userInfo,
                                         true);
}

void KLDDeviceDataSource::postListDidChange()
{
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(),
                                         NotificationText(kKLDDeviceDataSourceDeviceListDidChangeNotification), this,
                                         nullptr, true);
}

}  // namespace kld::utility
