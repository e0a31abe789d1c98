// The utility's printer connection as the task bundles take it: the
// common library's transport over this application's connection, its
// device ID, identity and print channel. A read hands out what one read of
// the channel brought, in pieces of the caller's size.
#ifndef TRV_UTILITYCLASSICTASKS_KLDTASKTRANSPORT_H
#define TRV_UTILITYCLASSICTASKS_KLDTASKTRANSPORT_H

#include <KLDCommonLib/KLDTransport.h>

#include <cstddef>
#include <optional>
#include <string>

#include "UtilityClassic/KLDPrinterConnection.h"

namespace kldclassic {

class KLDTaskPrintChannel final : public kld::KLDPrintChannel {
public:
    explicit KLDTaskPrintChannel(KLDPrinterConnectionProtocol* connection) : connection_(connection) {}

    bool isOpen() const override;
    bool open() override;
    void close() override;
    // `seconds` bounds nothing here: the connection's writes wait as its
    // library does.
    bool write(const void* bytes, std::size_t length, double seconds) override;
    long read(void* buffer, std::size_t capacity, double seconds) override;

private:
    KLDPrintChannelProtocol* channel() const { return connection_ ? connection_->printChannel() : nullptr; }

    KLDPrinterConnectionProtocol* connection_;
    Bytes pending_;
};

class KLDTaskTransport final : public kld::KLDTransport {
public:
    // `connection` (may be null) is not owned and must outlive the transport.
    explicit KLDTaskTransport(KLDPrinterConnectionProtocol* connection);

    std::string modelName() override;
    std::string serialNumber() override;
    std::optional<std::string> deviceIDString() override;
    int connectionType() const override;
    kld::KLDPrintChannel* printChannel() override;
    // One question for the device ID: the application's window waits for
    // a printer that went silent, not its tasks.
    int reconnect() override;
    void stopReconnect() override {}
    std::string baseEwsUrl() const override { return {}; }

private:
    KLDPrinterConnectionProtocol* connection_;
    int connectionType_;
    KLDTaskPrintChannel channel_;
};

}  // namespace kldclassic

#endif
