/*
 * Wraps the data source in two functions, one telling whether a device is listed, one adding
 * devices; a null source gives a default access.
 */
#include "KLDDeviceListAccessOf.h"

#include "KLDDeviceDataSource.h"

namespace kld::utility {

KLDDeviceListAccess KLDDeviceListAccessOf(KLDDeviceDataSource* dataSource)
{
    if (!dataSource)
        return {};
    return KLDDeviceListAccess{
        [dataSource](const KLDDeviceInfo& device) { return dataSource->indexOfDevice(device).has_value(); },
        [dataSource](const std::vector<KLDDeviceInfo>& devices) { dataSource->addDevices(devices); }};
}

}  // namespace kld::utility
