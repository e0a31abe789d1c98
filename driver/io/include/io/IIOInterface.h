// IIOInterface: one link of the chain between the printer-language output
// and the printer. Writers call ToDevice on the head of the chain.
#ifndef IO_IIOINTERFACE_H
#define IO_IIOINTERFACE_H

#include <trvutils/AQVString.h>

#include <cstddef>
#include <cstdint>

class ABucket;

class IIOInterface {
public:
    virtual long Retain() = 0;
    // At zero an open interface is closed, then deleted.
    virtual long Release() = 0;
    virtual long GetRefCount() const = 0;
    virtual ~IIOInterface() = default;

    virtual void Open(ABucket& parameters) = 0;
    virtual void Close() = 0;
    virtual void Flush(bool all) = 0;
    virtual void Abort() = 0;
    virtual void ToDevice(void const* data, std::size_t length, std::uint32_t flags) = 0;
    virtual void FromDevice(void* buffer, std::size_t* length) = 0;
    virtual void DeliverCancelSignal(bool cancelled) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsBuffered() const = 0;
    // Retains the new next interface and releases the old one.
    virtual void SetNextInterface(IIOInterface* next) = 0;
    virtual IIOInterface* GetNextInterface() const = 0;  // lent
    virtual std::uint64_t GetWriteTimeout() const = 0;
    virtual std::uint64_t GetSpareLimitA() const = 0;
    virtual std::uint64_t GetSpareLimitB() const = 0;
    virtual std::uint32_t GetBufferSize() const = 0;
    virtual std::uint64_t GetTrickleInterval() const = 0;  // microseconds
    virtual std::uint32_t GetHoldBackSize() const = 0;
    virtual std::uint32_t GetTrickleSize() const = 0;
    virtual void ReadDeviceStatus(trvutils::AQVString& status) = 0;
    virtual void Notify(long value1, long value2) = 0;
};

#endif
