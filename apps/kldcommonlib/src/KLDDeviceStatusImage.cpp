/*
 * Picks a status image index from a device's availability, print queue and highlight.
 */
#include "KLDCommonLib/KLDDeviceStatusImage.h"

#include <string>

#include "KLDCommonLib/KLDConstants.h"

namespace kld {

bool KLDDeviceHasLivePrintQueue(const KLDDeviceInfo& device)
{
    const KLDDeviceRecord& record = device.infoDictionary();
    return !device.queueID().empty() && record.find(std::string(kKLDDeviceInfoIsQueueRemovedKey)) == record.end();
}

std::size_t KLDDeviceStatusImageIndex(const KLDDeviceInfo& device, bool available, bool highlighted)
{
    // Highlighting counts only for available devices, so the results are 0 to 6 without 5.
    return (available ? 0 : 1) + (KLDDeviceHasLivePrintQueue(device) ? 2 : 0) + (highlighted && available ? 4 : 0);
}

}  // namespace kld
