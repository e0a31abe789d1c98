// The devices the application knows, in order: those discovery and the
// print queues give, and those launch events add; each available (it
// answered when it was last asked, or was never asked) or not.
#ifndef TRV_QVUTILITY_KLDDEVICEDATASOURCE_H
#define TRV_QVUTILITY_KLDDEVICEDATASOURCE_H

#include <KLDCommonLib/KLDDeviceInfo.h>

#include <cstddef>
#include <optional>
#include <vector>

class KLDDeviceDataSource {
public:
    std::size_t deviceCount() const { return devices_.size(); }
    const KLDDeviceInfo& deviceAtIndex(std::size_t index) const { return devices_.at(index); }
    std::optional<std::size_t> indexOfDevice(const KLDDeviceInfo& device) const;
    // Appends the devices not listed yet; the list as it is then.
    const std::vector<KLDDeviceInfo>& addDevices(const std::vector<KLDDeviceInfo>& devices);
    void removeDevices(const std::vector<KLDDeviceInfo>& devices);

    // False for a device the list does not hold.
    bool isAvailable(const KLDDeviceInfo& device) const;
    // Of the listed device equal to it; others are not listed for it.
    void setAvailability(const KLDDeviceInfo& device, bool available);

private:
    std::vector<KLDDeviceInfo> devices_;
    std::vector<bool> available_;  // beside devices_
};

#endif
