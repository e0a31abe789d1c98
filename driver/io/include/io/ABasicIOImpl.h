// ABasicIOImpl: chooses and opens the data channel from the IO parameters,
// keeps an optional tee channel that gets a copy of every byte, and the
// device-ID service of the connection.
#ifndef IO_ABASICIOIMPL_H
#define IO_ABASICIOIMPL_H

#include <io/ABasicIO.h>

#include <trvutils/ABundle.h>
#include <trvutils/AMutex.h>

#include <atomic>
#include <memory>

class ADeviceIDService;
class IDataChannelService;

// The data channels the "IOTypeKey" parameter chooses between.
enum EIOTypeValue : int { kIOTypeUniCUPS = 0, kIOTypeBiDi = 1 };

class ABasicIOImpl final : public IBasicIOImpl {
public:
    explicit ABasicIOImpl(trvutils::ABundle const& bundle);
    ~ABasicIOImpl() override;

    std::unique_ptr<IBasicIOImpl> CloneEmpty() const override;
    // "IOStdOutFdKey" (1), "IOTypeKey" (0; a bidirectional request that no
    // channel serves falls back and leaves 0 in the parameters),
    // "IODeviceURIKey" (required), "IOTeeOutFdKey" (-1: none). Waits for the
    // channel to open at most "IOTimeout" microseconds (all ones: no limit),
    // ending with -9781 then or at a cancel.
    void Open(ABucket& parameters) override;
    void Close() override;
    void Flush() override;
    void Abort() override;
    void WriteToDevice(void const* data, std::size_t length) override;
    void ReadFromDevice(void* buffer, std::size_t* length) override;
    // -9786 "No DeviceIDService was created for this connection type" once
    // the service was dropped (Close, Abort, DeliverCancelSignal).
    void GetStatus(trvutils::AQVString& status) override;
    void GetAttribute(trvutils::AQVString const& name, trvutils::AQVString& value) override;
    void DeliverCancelSignal(bool cancelled) override;
    bool IsOpened() override;

private:
    IDataChannelService& Channel();

    trvutils::AMutex mutex_{true};
    trvutils::ABundle bundle_;
    std::unique_ptr<ADeviceIDService> deviceID_;
    std::unique_ptr<IDataChannelService> channel_;
    std::unique_ptr<IDataChannelService> tee_;
    std::atomic<bool> cancelled_{false};
};

#endif
