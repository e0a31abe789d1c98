// The print channel: each single open, read or write call on the connection
// holds the channel's lock, never a whole transfer; callers take it in turn.
#include "UtilityClassic/KLDCIAPrintChannel.h"

#include <algorithm>

namespace kldclassic {
namespace {

// Carries print data over one library connection to a device. connectToDevice() makes the
// connection, open() opens it and learns the packet sizes, and the transfers then work in pieces
// no larger than those sizes. A Bluetooth connection is left open by close() and ends when it is
// released. After invalidate() the channel has no connection and its calls fail until
// connectToDevice() attaches a new one.
constexpr SIStatus kTimeoutStatus = -14;

}  // namespace

std::unique_ptr<KLDCIAPrintChannel> KLDCIAPrintChannel::initWithDevice(SIDeviceRef device)
{
    std::unique_ptr<KLDCIAPrintChannel> channel(new KLDCIAPrintChannel());
    if (!channel->connectToDevice(device))
        return nullptr;
    return channel;
}

KLDCIAPrintChannel::~KLDCIAPrintChannel()
{
    invalidate();
}

bool KLDCIAPrintChannel::connectToDevice(SIDeviceRef device)
{
    // Called with the lock held by the transport's reconnection, or before
    // the channel is shared.
    SIConnectionRef connection = nullptr;
    // The new connection is made before the old one is released, so a failure leaves the channel
    // as it was.
    if (SIConnectionCreate(device, "Print", &connection) != 0 || !connection)
        return false;
    if (connection_)
        SIConnectionRelease(connection_);
    connection_ = connection;
    return true;
}

bool KLDCIAPrintChannel::open()
{
    std::lock_guard<KLDTurnLock> hold(lock_);
    if (!connection_)
        return false;
    bool opened = SIConnectionIsOpen(connection_);
    // The init command goes out once per opening, not for a connection found open. If it cannot be
    // written the connection is closed again, so the next open() sends it anew.
    if (!opened && SIConnectionOpen(connection_) == 0) {
        opened = true;
        if (initCommand_ && !initCommand_->empty()) {
            std::uint32_t count = static_cast<std::uint32_t>(initCommand_->size());
            if (SIConnectionWrite(connection_, initCommand_->data(), &count) != 0) {
                SIConnectionClose(connection_);
                opened = false;
            }
        }
    }
    maxWritePacketSize_ = SIConnectionGetMaxWritePacketSize(connection_);
    maxReadPacketSize_ = SIConnectionGetMaxReadPacketSize(connection_);
    return opened;
}

void KLDCIAPrintChannel::close()
{
    std::lock_guard<KLDTurnLock> hold(lock_);
    if (!connection_ || SIDeviceGetConnectionType(SIConnectionGetDevice(connection_)) == kConnectionBluetooth)
        return;
    if (SIConnectionIsOpen(connection_))
        SIConnectionClose(connection_);
}

bool KLDCIAPrintChannel::isOpen()
{
    std::lock_guard<KLDTurnLock> hold(lock_);
    return connection_ && SIConnectionIsOpen(connection_);
}

bool KLDCIAPrintChannel::writeData(std::span<const std::uint8_t> data)
{
    const std::size_t packet = maxWritePacketSize_;
    if (!isOpen() || packet == 0)
        return false;
    std::size_t position = 0;
    while (position < data.size()) {
        // With a packet of 512, 1000 bytes go as 512 and 488; if the first write takes only 300,
        // the next starts at 300.
        std::uint32_t count = static_cast<std::uint32_t>(std::min(packet, data.size() - position));
        const std::uint32_t asked = count;
        SIStatus status;
        {
            std::lock_guard<KLDTurnLock> hold(lock_);
            status = SIConnectionWrite(connection_, data.data() + position, &count);
        }
        // A write that took nothing would be asked again for ever: a failure.
        if (status != 0 || count == 0)
            return false;
        // Capped so that position cannot pass the end, where data.size() - position would wrap
        // round.
        position += std::min(count, asked);
    }
    return true;
}

bool KLDCIAPrintChannel::readData(Bytes& data, std::int32_t timeout)
{
    const std::size_t packet = maxReadPacketSize_;
    if (!isOpen() || packet == 0)
        return false;
    const std::size_t before = data.size();
    Bytes buffer(packet);
    // Reads until the device has nothing more: an empty read or a timeout ends it well, even with
    // no data. Another error counts as success only if this call had already appended something.
    for (;;) {
        std::uint32_t count = static_cast<std::uint32_t>(packet);
        SIStatus status;
        {
            std::lock_guard<KLDTurnLock> hold(lock_);
            status = SIConnectionRead(connection_, buffer.data(), &count, 0, timeout);
        }
        if (status == 0 && count > 0) {
            data.insert(data.end(), buffer.begin(), buffer.begin() + std::min<std::size_t>(count, packet));
            continue;
        }
        if (status == 0 || status == kTimeoutStatus)
            return true;
        return data.size() > before;
    }
}

void KLDCIAPrintChannel::invalidate()
{
    std::lock_guard<KLDTurnLock> hold(lock_);
    invalidateLocked();
}

// For callers that already hold the lock, such as the transport's reconnect(), which keeps it
// until the new connection is attached.
void KLDCIAPrintChannel::invalidateLocked()
{
    if (!connection_)
        return;
    if (SIConnectionIsOpen(connection_) &&
        SIDeviceGetConnectionType(SIConnectionGetDevice(connection_)) != kConnectionBluetooth)
        SIConnectionClose(connection_);
    SIConnectionRelease(connection_);  // closes a connection still open
    connection_ = nullptr;
}

}  // namespace kldclassic
