// A printer of the utility's tests, fuzzers and window tests: it answers a
// fixed device ID and address over a connection type of the test's choice,
// says whether a reconnect finds it again, and has no channel of its own.
#ifndef TRV_UTILITYCLASSIC_TESTS_STANDINPRINTER_H
#define TRV_UTILITYCLASSIC_TESTS_STANDINPRINTER_H

#include <optional>
#include <string>
#include <utility>

#include "UtilityClassic/KLDTransport.h"

namespace kldclassic::test {

class StandInPrinter : public KLDTransport {
public:
    explicit StandInPrinter(std::optional<std::string> id, std::optional<std::string> address = std::nullopt,
                            int type = kConnectionUSB, bool reconnects = false)
        : id_(std::move(id)), address_(std::move(address)), type_(type), reconnects_(reconnects)
    {
    }
    std::optional<std::string> deviceIDString() override { return id_; }
    std::optional<std::string> deviceAddress() override { return address_; }
    bool reconnect() override { return reconnects_; }
    int connectionType() override { return type_; }
    std::optional<std::string> ipAddress() override { return std::nullopt; }
    KLDPrintChannelProtocol* printChannel() override { return nullptr; }
    KLDPrintChannelProtocol* httpChannel() override { return nullptr; }

private:
    std::optional<std::string> id_;
    std::optional<std::string> address_;
    int type_;
    bool reconnects_;
};

}  // namespace kldclassic::test

#endif
