// Which of the eight status images a device row of the device list shows:
// reachable or not, with a live print queue on this computer ("Local") or
// not, and the highlighted forms of reachable devices.
#ifndef TRV_KLDCOMMONLIB_KLDDEVICESTATUSIMAGE_H
#define TRV_KLDCOMMONLIB_KLDDEVICESTATUSIMAGE_H

#include <array>
#include <cstddef>

#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDExport.h"

namespace kld {

// The images' resource names (type "png"), by index.
inline constexpr std::array<const char*, 8> kKLDDeviceStatusImageNames = {
    "Available_NotLocal",       "NotAvailable_NotLocal",       "Available_Local",
    "NotAvailable_Local",       "Available_NotLocal_Selected", "NotAvailable_NotLocal_Selected",
    "Available_Local_Selected", "NotAvailable_Local_Selected"};

// A queue ID, and no note that the queue was removed.
KLD_EXPORT bool KLDDeviceHasLivePrintQueue(const KLDDeviceInfo& device);
// (available ? 0 : 1) + (live queue ? 2 : 0) + (highlighted and available ? 4 : 0).
KLD_EXPORT std::size_t KLDDeviceStatusImageIndex(const KLDDeviceInfo& device, bool available, bool highlighted);

}  // namespace kld

#endif
