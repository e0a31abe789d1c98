#include "KLDDeviceDataSource.h"

#include <algorithm>

std::optional<std::size_t> KLDDeviceDataSource::indexOfDevice(const KLDDeviceInfo& device) const
{
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].isEqual(device))
            return i;
    return std::nullopt;
}

const std::vector<KLDDeviceInfo>& KLDDeviceDataSource::addDevices(const std::vector<KLDDeviceInfo>& devices)
{
    for (const KLDDeviceInfo& device : devices)
        if (!indexOfDevice(device))
            devices_.push_back(device);
    return devices_;
}

void KLDDeviceDataSource::removeDevices(const std::vector<KLDDeviceInfo>& devices)
{
    std::erase_if(devices_, [&](const KLDDeviceInfo& listed) {
        return std::any_of(devices.begin(), devices.end(), [&](const KLDDeviceInfo& d) { return d.isEqual(listed); });
    });
}
