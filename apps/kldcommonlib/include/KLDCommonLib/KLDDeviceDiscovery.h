// The devices the device model's discovery finds, while it runs: each
// printer service found reaches the handler on the main run loop as a
// device description (its URI, and its service name as the name unless
// that is only the name of the channel it was found on). A device the
// discovery loses stays listed; whether it answers is the reachability
// checking's to say.
#ifndef TRV_KLDCOMMONLIB_KLDDEVICEDISCOVERY_H
#define TRV_KLDCOMMONLIB_KLDDEVICEDISCOVERY_H

#include <functional>
#include <memory>

#include "KLDCommonLib/KLDDeviceInfo.h"
#include "KLDCommonLib/KLDExport.h"

namespace kld {

class KLD_EXPORT KLDDeviceDiscovery {
public:
    using Handler = std::function<void(const KLDDeviceInfo&)>;

    explicit KLDDeviceDiscovery(Handler found);
    ~KLDDeviceDiscovery();  // stops
    KLDDeviceDiscovery(const KLDDeviceDiscovery&) = delete;
    KLDDeviceDiscovery& operator=(const KLDDeviceDiscovery&) = delete;

    // Every connection type's discovery, on the main run loop (which the
    // application's event loop serves); false when it cannot start.
    bool start();
    void stop();

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace kld

#endif
