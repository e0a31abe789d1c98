/*
 * Keeps the devices and their availability in two vectors, where the same index means the same
 * device, so both grow and shrink together. Devices are found by a linear search with isEqual, on
 * which the other methods rest.
 */
#include "KLDDeviceDataSource.h"

#include <algorithm>
#include <cstddef>

std::optional<std::size_t> KLDDeviceDataSource::indexOfDevice(const KLDDeviceInfo& device) const
{
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].isEqual(device))
            return i;
    return std::nullopt;
}

const std::vector<KLDDeviceInfo>& KLDDeviceDataSource::addDevices(const std::vector<KLDDeviceInfo>& devices)
{
    // The search covers what this loop has already appended, so a device given twice is listed
    // once.
    for (const KLDDeviceInfo& device : devices)
        if (!indexOfDevice(device)) {
            devices_.push_back(device);
            available_.push_back(true);
        }
    return devices_;
}

void KLDDeviceDataSource::removeDevices(const std::vector<KLDDeviceInfo>& devices)
{
    // Runs from the back, so an erasure shifts only positions already visited.
    for (std::size_t i = devices_.size(); i-- > 0;) {
        if (std::any_of(devices.begin(), devices.end(),
                        [&](const KLDDeviceInfo& d) { return d.isEqual(devices_[i]); })) {
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
            available_.erase(available_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool KLDDeviceDataSource::isAvailable(const KLDDeviceInfo& device) const
{
    const std::optional<std::size_t> index = indexOfDevice(device);
    return index && available_[*index];
}

void KLDDeviceDataSource::setAvailability(const KLDDeviceInfo& device, bool available)
{
    if (const std::optional<std::size_t> index = indexOfDevice(device))
        available_[*index] = available;
}
