// The disc task's view of the utility window's printer connection: its
// device ID and its print channel, whose reads hand out what one read of
// the channel brought, in pieces of the caller's size.
#ifndef TRV_UTILITYCLASSICTASKS_KLDDISCTASKCONNECTION_H
#define TRV_UTILITYCLASSICTASKS_KLDDISCTASKCONNECTION_H

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "DiscTask/KLDPrinterConnection.h"
#include "UtilityClassic/KLDPrinterConnection.h"

namespace kldclassic {

// One object plays both roles: printChannel() returns the object itself, so the channel lives
// exactly as long as the connection. The wrapped connection is not owned and may be null.
class KLDDiscTaskConnection final : public disctask::KLDPrinterConnection, public disctask::KLDPrintChannel {
public:
    explicit KLDDiscTaskConnection(KLDPrinterConnectionProtocol* connection) : connection_(connection) {}

    std::optional<std::string> deviceIDString() override
    {
        return connection_ ? connection_->deviceIDString() : std::nullopt;
    }
    disctask::KLDPrintChannel& printChannel() override { return *this; }

    bool isOpen() const override
    {
        KLDPrintChannelProtocol* channel = this->channel();
        return channel && channel->isOpen();
    }
    bool open() override
    {
        // Bytes left over from an earlier session must not be read as answers in the new one.
        pending_.clear();
        KLDPrintChannelProtocol* channel = this->channel();
        return channel && channel->open();
    }
    void close() override
    {
        pending_.clear();
        if (KLDPrintChannelProtocol* channel = this->channel())
            channel->close();
    }
    bool write(std::string_view bytes) override
    {
        KLDPrintChannelProtocol* channel = this->channel();
        return channel &&
            channel->writeData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // Serves leftovers first and asks the channel only when there are none. If the channel brings
    // 10 bytes and the capacity is 4, three calls return 4, 4 and 2. A successful read without
    // data returns 0; -1 means no channel, or a failure that brought nothing.
    long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override
    {
        if (pending_.empty()) {
            KLDPrintChannelProtocol* channel = this->channel();
            if (!channel)
                return -1;
            Bytes data;
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
            // The channel takes 32-bit microseconds, so timeouts above roughly 35 minutes are
            // capped instead of overflowing.
            const bool ok = channel->readData(data, static_cast<std::int32_t>(std::min<long long>(micros, INT32_MAX)));
            // A read that failed after bringing some bytes still delivers them.
            if (!ok && data.empty())
                return -1;
            pending_ = std::move(data);
        }
        const std::size_t count = std::min(capacity, pending_.size());
        if (count)
            std::memcpy(buffer, pending_.data(), count);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        return static_cast<long>(count);
    }

private:
    // Asked for anew on each call, so no channel pointer is held between calls.
    KLDPrintChannelProtocol* channel() const { return connection_ ? connection_->printChannel() : nullptr; }

    KLDPrinterConnectionProtocol* connection_;
    Bytes pending_;
};

}  // namespace kldclassic

#endif
