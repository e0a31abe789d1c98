// What the utility's tasks see of a printer: its connection (identity from
// the device ID, print-queue look-ups) and its bidirectional print channel.
#ifndef TRV_UTILITYCLASSIC_KLDPRINTERCONNECTION_H
#define TRV_UTILITYCLASSIC_KLDPRINTERCONNECTION_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kldclassic {

using Bytes = std::vector<std::uint8_t>;

// Connection types of a transport; 0 when the device cannot be resolved.
enum ConnectionType : int { kConnectionNone = 0, kConnectionUSB = 1, kConnectionNetwork = 2, kConnectionBluetooth = 3 };

// Raw bytes to and from the printer. Each read or write call on the
// connection is made under the channel's lock, so two threads' transfers
// take turns chunk by chunk.
class KLDPrintChannelProtocol {
public:
    virtual ~KLDPrintChannelProtocol() = default;
    // Appends what arrives until a read brings nothing or times out (YES),
    // or fails (YES only when something arrived). `timeout` in microseconds
    // goes to the library unchanged (-1: none).
    virtual bool readData(Bytes& data, std::int32_t timeout) = 0;
    bool readData(Bytes& data) { return readData(data, 0); }
    // Every byte, in chunks of the write packet size; NO at the first
    // failure (bytes already sent stay sent).
    virtual bool writeData(std::span<const std::uint8_t> data) = 0;
    virtual bool isOpen() = 0;
    virtual void close() = 0;
    virtual bool open() = 0;
};

class KLDPrinterConnectionProtocol {
public:
    virtual ~KLDPrinterConnectionProtocol() = default;
    virtual std::optional<std::string> systemDeviceURI() = 0;
    virtual std::optional<std::string> printQueueID() const = 0;
    virtual KLDPrintChannelProtocol* httpChannel() = 0;
    virtual KLDPrintChannelProtocol* printChannel() = 0;
    virtual std::optional<std::string> ipAddress() = 0;
    virtual int connectionType() = 0;
    virtual std::optional<std::string> serialNumber() = 0;
    virtual std::optional<std::string> modelDisplayName() = 0;
    virtual std::optional<std::string> deviceIDString() = 0;
    virtual std::optional<std::string> printerName() = 0;
    virtual std::optional<std::string> modelName() = 0;
    virtual std::optional<std::vector<std::string>> languages() = 0;
};

}  // namespace kldclassic

#endif
