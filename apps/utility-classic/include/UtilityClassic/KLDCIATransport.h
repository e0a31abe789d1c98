// The transport over the device-access library: a device made from the
// device address, its device ID (read in turn by concurrent callers) and
// one print channel made on first use.
#ifndef TRV_UTILITYCLASSIC_KLDCIATRANSPORT_H
#define TRV_UTILITYCLASSIC_KLDCIATRANSPORT_H

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <memory>
#include <mutex>

#include "UtilityClassic/KLDCIAPrintChannel.h"
#include "UtilityClassic/KLDTransport.h"

namespace kldclassic {

class KLDCIATransport final : public KLDTransport {
public:
    // Null when no device can be made for the address (or, for Bluetooth,
    // when its print channel does not open).
    static std::unique_ptr<KLDCIATransport> initWithDeviceURI(const std::string& address);
    // Takes the device over; null for a null device.
    static std::unique_ptr<KLDCIATransport> initWithDevice(SIDeviceRef device);
    ~KLDCIATransport() override;
    KLDCIATransport(const KLDCIATransport&) = delete;
    KLDCIATransport& operator=(const KLDCIATransport&) = delete;

    // The device's device ID through fixDeviceIDString; none when the device
    // gives none (or an empty one).
    std::optional<std::string> deviceIDString() override;
    // "MDL", else the library's model name (then kept as "MDL"); cut before
    // a "_BT" it holds.
    std::optional<std::string> modelName() override;
    // For a network "mdns" address its host, else the model name.
    std::optional<std::string> printerName() override;
    // "SN", else for USB the address's "?serial=" part (then kept as "SN").
    std::optional<std::string> serialNumber() override;
    std::optional<std::string> ipAddress() override { return std::nullopt; }
    KLDPrintChannelProtocol* httpChannel() override { return nullptr; }
    KLDPrintChannelProtocol* printChannel() override;
    std::optional<std::string> deviceAddress() override { return deviceAddress_; }
    int connectionType() override;
    // A new device for the address and a new connection for the print
    // channel; YES when the device then answers a device ID.
    bool reconnect() override;

private:
    KLDCIATransport() = default;
    static SIDeviceRef deviceWithAddress(const std::string& address);
    void invalidate();

    SIDeviceRef device_ = nullptr;  // owned
    std::unique_ptr<KLDCIAPrintChannel> printChannel_;
    std::optional<std::string> deviceAddress_;
    std::mutex deviceIdRequestLock_;
};

}  // namespace kldclassic

#endif
