// The printer a task talks to: its device ID (none while it does not
// answer), its serial number, and the print channel that carries the
// settings exchange's requests and answers.
#ifndef TRV_DISCTASK_KLDPRINTERCONNECTION_H
#define TRV_DISCTASK_KLDPRINTERCONNECTION_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace disctask {

class KLDPrintChannel {
public:
    virtual ~KLDPrintChannel() = default;
    virtual bool isOpen() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    // False when not all bytes went out.
    virtual bool write(std::string_view bytes) = 0;
    // Up to `capacity` bytes that arrive within `timeout`; 0 at the end of
    // the channel or on time-out, -1 on an error.
    virtual long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) = 0;
};

class KLDPrinterConnection {
public:
    virtual ~KLDPrinterConnection() = default;
    // None while the printer does not answer.
    virtual std::optional<std::string> deviceIDString() = 0;
    // The "SERN:" or else "SN:" field of the device ID; empty for none.
    virtual std::string serialNumber();
    virtual KLDPrintChannel& printChannel() = 0;
};

// The value of a device-ID field (keys compared without case, blanks after
// the colon skipped, up to the next ";"); empty for none.
std::string DeviceIDField(std::string_view deviceID, std::string_view key);

}  // namespace disctask

#endif
