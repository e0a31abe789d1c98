// What a window's device connection (its transport) answers the status
// strip: the device ID the device gives now, asked on a worker thread.
#ifndef TRV_KLDCOMMONLIB_KLDDEVICECONNECTION_H
#define TRV_KLDCOMMONLIB_KLDDEVICECONNECTION_H

#include <optional>
#include <string>

namespace kld {

class KLDDeviceConnection {
public:
    virtual ~KLDDeviceConnection() = default;
    // The IEEE 1284 device ID; none when the device does not answer. Safe
    // to call from any thread.
    virtual std::optional<std::string> deviceIDString() = 0;
    // 1 USB, 2 network, 3 Bluetooth.
    virtual int connectionType() const = 0;
};

}  // namespace kld

#endif
