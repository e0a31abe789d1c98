// The printer of the task's page when it runs in a device window: the
// window's transport, whose print channel carries the settings exchange.
// Its calls may come from the transfer's worker thread while the window
// asks the same transport on other threads (the transport takes turns).
#ifndef TRV_DISCTASK_KLDTRANSPORTPRINTERCONNECTION_H
#define TRV_DISCTASK_KLDTRANSPORTPRINTERCONNECTION_H

#include <KLDCommonLib/KLDTransport.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DiscTask/KLDPrinterConnection.h"

namespace disctask {

class KLDTransportPrinterConnection : public KLDPrinterConnection {
public:
    explicit KLDTransportPrinterConnection(std::shared_ptr<kld::KLDTransport> transport);

    std::optional<std::string> deviceIDString() override;
    std::string serialNumber() override;
    KLDPrintChannel& printChannel() override { return channel_; }

private:
    class Channel : public KLDPrintChannel {
    public:
        explicit Channel(std::shared_ptr<kld::KLDTransport> transport) : transport_(std::move(transport)) {}
        bool isOpen() const override;
        bool open() override;
        void close() override;
        bool write(std::string_view bytes) override;
        long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override;

    private:
        std::shared_ptr<kld::KLDTransport> transport_;
    };

    std::shared_ptr<kld::KLDTransport> transport_;
    Channel channel_;
};

}  // namespace disctask

#endif
