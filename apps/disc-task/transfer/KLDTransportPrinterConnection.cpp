/*
 * Adapts a shared kld::KLDTransport to the connection and channel interfaces of the disc exchange.
 * Each channel call asks the transport for its print channel anew and stores no pointer to it.
 * Where the transport has none, the calls fail quietly: false, -1, or no action for close().
 */
#include "DiscTask/KLDTransportPrinterConnection.h"

#include <utility>

namespace disctask {

namespace {

// How long one request of the settings exchange may take to go out.
constexpr double kWriteSeconds = 10.0;

}  // namespace

KLDTransportPrinterConnection::KLDTransportPrinterConnection(std::shared_ptr<kld::KLDTransport> transport)
    : transport_(std::move(transport)), channel_(transport_)
{
}

std::optional<std::string> KLDTransportPrinterConnection::deviceIDString()
{
    return transport_->deviceIDString();
}

std::string KLDTransportPrinterConnection::serialNumber()
{
    std::string serial = transport_->serialNumber();
    // The transport's own serial number takes precedence; an empty one falls back to the SERN or
    // SN field of the device ID.
    return serial.empty() ? KLDPrinterConnection::serialNumber() : serial;
}

bool KLDTransportPrinterConnection::Channel::isOpen() const
{
    kld::KLDPrintChannel* channel = transport_->printChannel();
    return channel && channel->isOpen();
}

bool KLDTransportPrinterConnection::Channel::open()
{
    kld::KLDPrintChannel* channel = transport_->printChannel();
    return channel && channel->open();
}

void KLDTransportPrinterConnection::Channel::close()
{
    if (kld::KLDPrintChannel* channel = transport_->printChannel())
        channel->close();
}

bool KLDTransportPrinterConnection::Channel::write(std::string_view bytes)
{
    kld::KLDPrintChannel* channel = transport_->printChannel();
    return channel && channel->write(bytes.data(), bytes.size(), kWriteSeconds);
}

long KLDTransportPrinterConnection::Channel::read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout)
{
    kld::KLDPrintChannel* channel = transport_->printChannel();
    // The transport counts in seconds, so 300 ms becomes 0.3. The -1 makes the reader give up at
    // once instead of waiting out its timeout.
    return channel ? channel->read(buffer, capacity, static_cast<double>(timeout.count()) / 1000.0) : -1;
}

}  // namespace disctask
