// The devices the application knows, in order: those discovery and the
// print queues give, and those launch events add; each available (it
// answered when it was last asked, or was never asked) or not. Changes
// are posted on the local notification center with the data source as
// object: kKLDDeviceDataSourceDidAddDeviceNotification and
// kKLDDeviceDataSourceDidRemoveDeviceNotification for each device added
// or removed (user info {kKLDDeviceUserInfoKey: the device's record}),
// then kKLDDeviceDataSourceDeviceListDidChangeNotification once for every
// change of the list, its order or a device's availability.
#ifndef TRV_QVUTILITY_KLDDEVICEDATASOURCE_H
#define TRV_QVUTILITY_KLDDEVICEDATASOURCE_H

#include <KLDCommonLib/KLDDeviceInfo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kld::utility {

// One key of the list's order: "name" (the device's name, else its URI,
// compared ignoring case) or "availability" (available before
// unavailable when descending); other keys leave the order.
struct KLDSortDescriptor {
    std::string key;
    bool ascending = true;
    bool operator==(const KLDSortDescriptor&) const = default;
};

class KLDDeviceDataSource {
public:
    std::size_t deviceCount() const { return devices_.size(); }
    const KLDDeviceInfo& deviceAtIndex(std::size_t index) const { return devices_.at(index); }
    std::optional<std::size_t> indexOfDevice(const KLDDeviceInfo& device) const;
    // Adds the devices not listed yet (in the list's order when it has
    // one, else at the end); the list as it is then.
    const std::vector<KLDDeviceInfo>& addDevices(const std::vector<KLDDeviceInfo>& devices);
    void removeDevices(const std::vector<KLDDeviceInfo>& devices);

    // False for a device the list does not hold.
    bool isAvailable(const KLDDeviceInfo& device) const;
    // Of the listed device equal to it; others are not listed for it.
    void setAvailability(const KLDDeviceInfo& device, bool available);

    // The list's order: the first key that tells two devices apart
    // decides; equal ones keep their order.
    const std::vector<KLDSortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::vector<KLDSortDescriptor> descriptors);

private:
    void sort();
    void postDevice(const char* name, const KLDDeviceInfo& device);
    void postListDidChange();

    std::vector<KLDDeviceInfo> devices_;
    std::vector<bool> available_;  // beside devices_
    std::vector<KLDSortDescriptor> sortDescriptors_;
};

}  // namespace kld::utility

#endif
