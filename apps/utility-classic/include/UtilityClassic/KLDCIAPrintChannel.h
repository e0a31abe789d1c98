// The print channel over the device-access library: one connection to the
// device's "Print" service, opened on demand, with an optional init command
// written once right after each open.
#ifndef TRV_UTILITYCLASSIC_KLDCIAPRINTCHANNEL_H
#define TRV_UTILITYCLASSIC_KLDCIAPRINTCHANNEL_H

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <atomic>
#include <memory>
#include <optional>

#include "UtilityClassic/KLDPrinterConnection.h"
#include "UtilityClassic/KLDTurnLock.h"

namespace kldclassic {

class KLDCIAPrintChannel final : public KLDPrintChannelProtocol {
public:
    // A channel to the device (not owned); null when its "Print" service
    // cannot be reached.
    static std::unique_ptr<KLDCIAPrintChannel> initWithDevice(SIDeviceRef device);
    ~KLDCIAPrintChannel() override;
    KLDCIAPrintChannel(const KLDCIAPrintChannel&) = delete;
    KLDCIAPrintChannel& operator=(const KLDCIAPrintChannel&) = delete;

    bool open() override;
    // Leaves a Bluetooth channel open: it stays open until invalidated.
    void close() override;
    bool isOpen() override;
    bool writeData(std::span<const std::uint8_t> data) override;
    bool readData(Bytes& data, std::int32_t timeout) override;
    using KLDPrintChannelProtocol::readData;

    // A new closed connection to the device, in place of the old one; the
    // caller holds the lock (lock()) once the channel is shared.
    bool connectToDevice(SIDeviceRef device);
    // Closes and releases the connection.
    void invalidate();
    // The lock each open, read and write call holds, taken in turn (a
    // transfer's next packet waits behind another thread's call); not to be
    // held across a call of this channel.
    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }
    void setInitChannelCommand(std::optional<Bytes> command) { initCommand_ = std::move(command); }

private:
    friend class KLDCIATransport;  // its reconnection replaces the connection under the lock
    KLDCIAPrintChannel() = default;
    void invalidateLocked();

    SIConnectionRef connection_ = nullptr;  // guarded by lock_
    std::atomic<std::uint16_t> maxReadPacketSize_{0};
    std::atomic<std::uint16_t> maxWritePacketSize_{0};
    KLDTurnLock lock_;
    std::optional<Bytes> initCommand_;
};

}  // namespace kldclassic

#endif
