// The device data source as the common library's add windows see it.
#ifndef TRV_QVUTILITY_KLDDEVICELISTACCESSOF_H
#define TRV_QVUTILITY_KLDDEVICELISTACCESSOF_H

#include <KLDWidgets/KLDDeviceListAccess.h>

namespace kld::utility {

class KLDDeviceDataSource;

// `dataSource` must outlive the answer's use.
KLDDeviceListAccess KLDDeviceListAccessOf(KLDDeviceDataSource* dataSource);

}  // namespace kld::utility

#endif
