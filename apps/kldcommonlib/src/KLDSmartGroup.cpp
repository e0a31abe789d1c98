/*
 * Keeps the device rows of one group and lets in those whose device satisfies the group's rules.
 * Rows are found either by identity, with their pointer, or by the device they describe.
 */
#include "KLDCommonLib/KLDSmartGroup.h"

#include <algorithm>

namespace kld {

std::string KLDSmartGroup::name() const
{
    return name_ ? *name_ : std::string("Smart Group");
}

std::optional<std::size_t> KLDSmartGroup::indexOfDevice(const KLDSmartGroupDeviceInfo* row) const
{
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [row](const KLDSmartGroupDeviceRef& r) { return r.get() == row; });
    // A null row is refused whatever the search gave.
    if (row == nullptr || it == devices_.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - devices_.begin());
}

KLDSmartGroupDeviceRef KLDSmartGroup::smartGroupDeviceForDeviceInfo(const KLDDeviceInfo& device) const
{
    for (const auto& row : devices_)
        if (row->deviceInfo().isEqual(device))
            return row;
    return nullptr;
}

// The rules are tested on entry alone, against the row's current device info. Nothing looks for a
// row of the same device, so a caller that wants no duplicates must check first.
bool KLDSmartGroup::addDevice(KLDSmartGroupDeviceRef row)
{
    if (!row || !deviceIsSuitableForRules(row->deviceInfo(), rules_, matchStyle_))
        return false;
    devices_.push_back(std::move(row));
    return true;
}

void KLDSmartGroup::removeDevice(const KLDSmartGroupDeviceInfo* row)
{
    if (const auto index = indexOfDevice(row))
        devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(*index));
}

}  // namespace kld
