// The direct interfaces of the printer connections: each sets the time-outs
// and sizes the chain reads, maps the data layer's error codes to the
// driver's, and reads the device ID (AppleTalk: the status) through the
// data layer.
#ifndef IO_AIOCONNECTIONINTERFACES_H
#define IO_AIOCONNECTIONINTERFACES_H

#include <io/AIODirectInterface.h>

class AIOUSBInterface : public AIODirectInterface {
public:
    explicit AIOUSBInterface(AConstructParam* parameter);
    std::uint64_t GetWriteTimeout() const override;
    std::uint64_t GetSpareLimitA() const override;
    void ReadDeviceStatus(trvutils::AQVString& status) override;
    std::uint64_t GetIOTimeout() const override;
    std::int32_t MapWriteError(std::int32_t code) const override;
    std::int32_t MapReadError(std::int32_t code) const override;
};

class AIOBluetoothInterface : public AIOUSBInterface {
public:
    using AIOUSBInterface::AIOUSBInterface;
    void ReadDeviceStatus(trvutils::AQVString& status) override;
    std::uint64_t GetIOTimeout() const override;
};

class AIOWendrelInterface : public AIOUSBInterface {
public:
    using AIOUSBInterface::AIOUSBInterface;
    std::uint64_t GetIOTimeout() const override;
    std::int32_t MapWriteError(std::int32_t code) const override;
    std::int32_t MapReadError(std::int32_t code) const override;
};

class AIORendezvousInterface : public AIODirectInterface {
public:
    using AIODirectInterface::AIODirectInterface;
    std::uint64_t GetWriteTimeout() const override;
    std::uint64_t GetSpareLimitA() const override;
    void ReadDeviceStatus(trvutils::AQVString& status) override;
    std::uint64_t GetIOTimeout() const override;
};

class AIOAppleTalkInterface : public AIODirectInterface {
public:
    using AIODirectInterface::AIODirectInterface;
    std::uint64_t GetWriteTimeout() const override;
    std::uint64_t GetSpareLimitA() const override;
    std::uint64_t GetSpareLimitB() const override;
    std::uint64_t GetTrickleInterval() const override;
    std::uint32_t GetHoldBackSize() const override;
    std::uint32_t GetTrickleSize() const override;
    // The data layer's status; a read failure is ignored while the job
    // reports an internal error.
    void ReadDeviceStatus(trvutils::AQVString& status) override;
    std::uint64_t GetIOTimeout() const override;
    std::int32_t MapWriteError(std::int32_t code) const override;
    std::int32_t MapReadError(std::int32_t code) const override;
};

#endif
