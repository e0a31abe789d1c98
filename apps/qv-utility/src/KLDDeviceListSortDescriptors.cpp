/*
 * Loads and stores the sort descriptors of the device list in the user defaults, and applies
 * descriptors to a data source. Stored values are checked piece by piece, so a malformed entry is
 * dropped while the rest still counts. Sorting works on a copy and rebuilds the list only when the
 * order differs. It posts nothing itself; its return value tells the caller whether the order
 * changed.
 */
#include "KLDDeviceListSortDescriptors.h"

#include <AppKit/CFQtString.h>
#include <AppKit/NSUserDefaults.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <QString>

#include <CFOwner.h>
#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// Only the first descriptors count; more are not read.
constexpr CFIndex kMaxDescriptors = 8;

CFStringRef SortDescriptorsKey()
{
    return CFSTR("DeviceSelectionSortDescriptors");
}

// Both names are case-folded first, so "Bravo" sorts between "alpha" and "delta". The result is
// negative, zero or positive.
int SortCompareNames(const KLDDeviceInfo& a, const KLDDeviceInfo& b)
{
    return QString::localeAwareCompare(QString::fromStdString(a.name()).toCaseFolded(),
                                       QString::fromStdString(b.name()).toCaseFolded());
}

}  // namespace

std::vector<KLDSortDescriptor> KLDStoredDeviceSortDescriptors(const appkit::NSUserDefaults& defaults)
{
    std::vector<KLDSortDescriptor> descriptors;
    // The copy belongs to this function, and the owner releases it on each return path.
    __CFOwner<CFPropertyListRef> stored(defaults.copyObjectForKey(SortDescriptorsKey()));
    if (!stored || CFGetTypeID(stored) != CFArrayGetTypeID())
        return descriptors;
    const auto array = static_cast<CFArrayRef>(stored.get());
    for (CFIndex i = 0; i < std::min(CFArrayGetCount(array), kMaxDescriptors); ++i) {
        const void* entry = CFArrayGetValueAtIndex(array, i);
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID())
            continue;
        const void* key = CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), CFSTR("key"));
        const void* ascending = CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), CFSTR("ascending"));
        if (!key || CFGetTypeID(key) != CFStringGetTypeID())
            continue;
        // Ascending is the default: a missing or non-boolean value counts as true, and only a
        // stored false sorts downwards.
        descriptors.push_back({appkit::ToQString(static_cast<CFStringRef>(key)).toStdString(),
                               !ascending || CFGetTypeID(ascending) != CFBooleanGetTypeID() ||
                                   CFBooleanGetValue(static_cast<CFBooleanRef>(ascending))});
    }
    return descriptors;
}

// Writes the form the loader reads: an array of dictionaries with "key" and "ascending". The first
// descriptor is the most significant one, so the array keeps their order.
void KLDStoreDeviceSortDescriptors(appkit::NSUserDefaults& defaults, const std::vector<KLDSortDescriptor>& descriptors)
{
    __CFOwner<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const KLDSortDescriptor& descriptor : descriptors) {
        __CFOwner<CFStringRef> key(appkit::CreateCFString(QString::fromStdString(descriptor.key)));
        const void* keys[] = {CFSTR("key"), CFSTR("ascending")};
        const void* values[] = {key.get(), descriptor.ascending ? kCFBooleanTrue : kCFBooleanFalse};
        __CFOwner<CFDictionaryRef> entry(
            CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFArrayAppendValue(array, entry);
    }
    defaults.setObject(array, SortDescriptorsKey());
}

bool KLDSortDeviceDataSource(KLDDeviceDataSource& dataSource, const std::vector<KLDSortDescriptor>& descriptors)
{
    struct Entry {
        KLDDeviceInfo device;
        bool available;
    };
    // Holds copies of the devices, since the list is emptied below and references into it would
    // not survive.
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < dataSource.deviceCount(); ++i) {
        const KLDDeviceInfo& device = dataSource.deviceAtIndex(i);
        entries.push_back({device, dataSource.isAvailable(device)});
    }
    // The first descriptor that tells two entries apart decides. Available counts as 1 and
    // unavailable as 0, so descending availability puts the available devices first. With name
    // ascending next, delta, Bravo and an unavailable alpha become Bravo, delta, alpha. An unknown
    // key leaves the order at 0 and so decides nothing.
    auto compare = [&descriptors](const Entry& a, const Entry& b) {
        for (const KLDSortDescriptor& descriptor : descriptors) {
            int order = 0;
            if (descriptor.key == "name")
                order = SortCompareNames(a.device, b.device);
            else if (descriptor.key == "availability")
                order = static_cast<int>(a.available) - static_cast<int>(b.available);
            if (order != 0)
                return descriptor.ascending ? order < 0 : order > 0;
        }
        return false;
    };
    std::vector<Entry> sorted = entries;
    // Stability keeps entries that compare equal in their present order; with no descriptors
    // nothing moves, and the function returns false.
    std::stable_sort(sorted.begin(), sorted.end(), compare);
    bool changed = false;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        changed = changed || !sorted[i].device.isEqual(entries[i].device);
    if (!changed)
        return false;
    // The list offers no reordering of its own: it is emptied and filled
    // again in the new order, each device keeping its availability.
    std::vector<KLDDeviceInfo> devices;
    for (const Entry& entry : sorted)
        devices.push_back(entry.device);
    // The removal has to come first, because addDevices skips devices already listed and would
    // leave the old order in place.
    dataSource.removeDevices(devices);
    dataSource.addDevices(devices);
    // addDevices marks each device as available, so the remembered values are put back here;
    // without this a sort would turn unavailable devices into available ones.
    for (const Entry& entry : sorted)
        dataSource.setAvailability(entry.device, entry.available);
    return true;
}
