// What the device list's add windows need of the list they add to: whether
// it holds a device already, and adding devices to it (the list keeps each
// device once). Either may be empty: nothing is held, nothing is added.
#ifndef TRV_KLDWIDGETS_KLDDEVICELISTACCESS_H
#define TRV_KLDWIDGETS_KLDDEVICELISTACCESS_H

#include <KLDCommonLib/KLDDeviceInfo.h>

#include <functional>
#include <vector>

namespace kld {

struct KLDDeviceListAccess {
    std::function<bool(const KLDDeviceInfo&)> holds;
    std::function<void(const std::vector<KLDDeviceInfo>&)> add;
};

}  // namespace kld

#endif
