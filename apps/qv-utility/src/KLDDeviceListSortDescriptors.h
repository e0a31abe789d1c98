// The device list's order: sort descriptors ("name" ascending compares
// names ignoring case in the user's locale, "availability" descending puts
// reachable devices first), kept in the user defaults, and the list sorted
// by them (stable; availability travels with its device).
#ifndef TRV_QVUTILITY_KLDDEVICELISTSORTDESCRIPTORS_H
#define TRV_QVUTILITY_KLDDEVICELISTSORTDESCRIPTORS_H

#include <string>
#include <vector>

#include "KLDDeviceDataSource.h"

namespace appkit {
class NSUserDefaults;
}

struct KLDSortDescriptor {
    std::string key;
    bool ascending = true;
    bool operator==(const KLDSortDescriptor&) const = default;
};

inline constexpr const char* kKLDDeviceSortDescriptorsDefaultsKey = "DeviceSelectionSortDescriptors";

// The stored descriptors (none when absent or unreadable; at most a few).
std::vector<KLDSortDescriptor> KLDStoredDeviceSortDescriptors(const appkit::NSUserDefaults& defaults);
void KLDStoreDeviceSortDescriptors(appkit::NSUserDefaults& defaults, const std::vector<KLDSortDescriptor>& descriptors);
// Reorders the list; false when the order did not change.
bool KLDSortDeviceDataSource(KLDDeviceDataSource& dataSource, const std::vector<KLDSortDescriptor>& descriptors);

#endif
