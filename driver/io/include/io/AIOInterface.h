// AIOInterface: the base link of the IO chain; forwards every operation to
// the next interface and answers the defaults at the end of the chain.
#ifndef IO_AIOINTERFACE_H
#define IO_AIOINTERFACE_H

#include <io/ACRIOInterface.h>

class AIOInterface : public ACRIOInterface {
public:
    explicit AIOInterface(AConstructParam* parameter);
    ~AIOInterface() override;

    void Open(ABucket& parameters) override;
    void Close() override;
    void Flush(bool all) override;
    void Abort() override;
    void ToDevice(void const* data, std::size_t length, std::uint32_t flags) override;
    void FromDevice(void* buffer, std::size_t* length) override;
    void DeliverCancelSignal(bool cancelled) override;
    bool IsOpen() const override;
    // Asks the next interface, yet answers false.
    bool IsBuffered() const override;
    void SetNextInterface(IIOInterface* next) override;
    IIOInterface* GetNextInterface() const override;
    std::uint64_t GetWriteTimeout() const override;     // else all ones
    std::uint64_t GetSpareLimitA() const override;      // else 1
    std::uint64_t GetSpareLimitB() const override;      // else 1
    std::uint32_t GetBufferSize() const override;       // else 4096
    std::uint64_t GetTrickleInterval() const override;  // else 180 s
    std::uint32_t GetHoldBackSize() const override;     // else 16
    std::uint32_t GetTrickleSize() const override;      // else 1
    void ReadDeviceStatus(trvutils::AQVString& status) override;
    void Notify(long value1, long value2) override;

protected:
    IIOStatusInterpreter* GetInterpreter() const noexcept { return interpreter_; }
    IIOConnection* GetConnection() const noexcept { return connection_; }
    void SetOpen(bool open) noexcept;

private:
    IIOStatusInterpreter* interpreter_;
    IIOInterface* next_ = nullptr;
    IIOConnection* connection_;
    bool open_ = false;  // atomic: read by other threads than the opener
};

#endif
