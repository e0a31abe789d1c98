// ABasicIO: the data layer that every direct IO interface owns. It forwards
// to one implementation that chooses and drives the data channel.
#ifndef IO_ABASICIO_H
#define IO_ABASICIO_H

#include <trvutils/AQVString.h>

#include <cstddef>
#include <memory>

class ABucket;

class IBasicIOImpl {
public:
    virtual ~IBasicIOImpl() = default;
    // A copy that carries only the bundle: no channels, no device-ID
    // service.
    virtual std::unique_ptr<IBasicIOImpl> CloneEmpty() const = 0;
    virtual void Open(ABucket& parameters) = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual void Abort() = 0;
    virtual void WriteToDevice(void const* data, std::size_t length) = 0;
    virtual void ReadFromDevice(void* buffer, std::size_t* length) = 0;
    virtual void GetStatus(trvutils::AQVString& status) = 0;
    virtual void GetAttribute(trvutils::AQVString const& name, trvutils::AQVString& value) = 0;
    virtual void DeliverCancelSignal(bool cancelled) = 0;
    virtual bool IsOpened() = 0;
};

class ABasicIO {
public:
    ABasicIO() = default;
    explicit ABasicIO(std::unique_ptr<IBasicIOImpl> impl) : impl_(std::move(impl)) {}
    ABasicIO(ABasicIO const& other) : impl_(other.impl_ != nullptr ? other.impl_->CloneEmpty() : nullptr) {}
    ABasicIO(ABasicIO&&) noexcept = default;
    ABasicIO& operator=(ABasicIO&&) noexcept = default;
    ABasicIO& operator=(ABasicIO const&) = delete;

    // AQVNotReadyException "fImpl is NULL in ABasicIO::GetImpl" when empty.
    IBasicIOImpl& GetImpl() const;

    void Open(ABucket& parameters) { GetImpl().Open(parameters); }
    void Close() { GetImpl().Close(); }
    void Flush() { GetImpl().Flush(); }
    void Abort() { GetImpl().Abort(); }
    void WriteToDevice(void const* data, std::size_t length) { GetImpl().WriteToDevice(data, length); }
    void ReadFromDevice(void* buffer, std::size_t* length) { GetImpl().ReadFromDevice(buffer, length); }
    void GetStatus(trvutils::AQVString& status) { GetImpl().GetStatus(status); }
    void GetAttribute(trvutils::AQVString const& name, trvutils::AQVString& value)
    {
        GetImpl().GetAttribute(name, value);
    }
    void DeliverCancelSignal(bool cancelled) { GetImpl().DeliverCancelSignal(cancelled); }

private:
    std::unique_ptr<IBasicIOImpl> impl_;
};

#endif
