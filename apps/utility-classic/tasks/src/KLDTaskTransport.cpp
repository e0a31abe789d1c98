/*
 * Presents a KLDPrinterConnectionProtocol as the transport and print channel that tasks use.
 * Channel calls ask for the connection's channel each time, and a read keeps what did not fit the
 * caller's buffer in pending_ for the next read. Without a connection the name and serial number
 * are empty, the device ID is absent and there is no print channel.
 */
#include "UtilityClassicTasks/KLDTaskTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

namespace kldclassic {

bool KLDTaskPrintChannel::isOpen() const
{
    KLDPrintChannelProtocol* channel = this->channel();
    return channel && channel->isOpen();
}

bool KLDTaskPrintChannel::open()
{
    // Bytes left from before must not be handed out as answers in the new session.
    pending_.clear();
    KLDPrintChannelProtocol* channel = this->channel();
    return channel && channel->open();
}

void KLDTaskPrintChannel::close()
{
    pending_.clear();
    if (KLDPrintChannelProtocol* channel = this->channel())
        channel->close();
}

bool KLDTaskPrintChannel::write(const void* bytes, std::size_t length, double)
{
    KLDPrintChannelProtocol* channel = this->channel();
    return channel && channel->writeData(std::span(static_cast<const std::uint8_t*>(bytes), length));
}

long KLDTaskPrintChannel::read(void* buffer, std::size_t capacity, double seconds)
{
    if (pending_.empty()) {
        KLDPrintChannelProtocol* channel = this->channel();
        if (!channel)
            return -1;
        // Microseconds for the library, within its 32-bit range.
        constexpr double kMost = std::numeric_limits<std::int32_t>::max();
        // 0.25 s becomes 250000; a negative finite time becomes 0, and an infinite or NaN one the
        // longest wait, since casting it to an integer would be undefined.
        const double micros = std::isfinite(seconds) ? std::clamp(seconds * 1e6, 0.0, kMost) : kMost;
        Bytes data;
        // A failed read that still brought bytes counts as data; a successful one without bytes
        // makes this return 0, not -1.
        if (!channel->readData(data, static_cast<std::int32_t>(micros)) && data.empty())
            return -1;
        pending_ = std::move(data);
    }
    const std::size_t count = std::min(capacity, pending_.size());
    if (count)
        std::memcpy(buffer, pending_.data(), count);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<long>(count);
}

KLDTaskTransport::KLDTaskTransport(KLDPrinterConnectionProtocol* connection)
    : kld::KLDTransport(connection ? connection->systemDeviceURI().value_or(std::string()) : std::string()),
      connection_(connection),
      connectionType_(connection ? connection->connectionType() : kConnectionNone),
      channel_(connection)
{
}

std::string KLDTaskTransport::modelName()
{
    return connection_ ? connection_->modelName().value_or(std::string()) : std::string();
}

std::string KLDTaskTransport::serialNumber()
{
    return connection_ ? connection_->serialNumber().value_or(std::string()) : std::string();
}

std::optional<std::string> KLDTaskTransport::deviceIDString()
{
    return connection_ ? connection_->deviceIDString() : std::nullopt;
}

int KLDTaskTransport::connectionType() const
{
    return connectionType_;
}

kld::KLDPrintChannel* KLDTaskTransport::printChannel()
{
    return connection_ ? &channel_ : nullptr;
}

int KLDTaskTransport::reconnect()
{
    // Nothing is reopened here: the printer counts as back when it gives its device ID.
    return deviceIDString() ? kReconnectDone : kReconnectFailed;
}

}  // namespace kldclassic
