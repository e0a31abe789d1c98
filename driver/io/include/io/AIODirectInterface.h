// AIODirectInterface: the last link of the IO chain. Every write is handed
// to a writer thread that calls the data layer, and the caller waits for it
// with the write time-out.
//
// A write that cannot complete is never reported as done: on a closed
// interface, after the writer thread ended, or when Close or Abort cut it
// short it raises -9781, unless the job was cancelled or the interface
// aborted. Once a write failed, every later write raises that error at once.
#ifndef IO_AIODIRECTINTERFACE_H
#define IO_AIODIRECTINTERFACE_H

#include <io/ABasicIO.h>
#include <io/AIOInterface.h>

#include <trvutils/ACondition.h>
#include <trvutils/AMutex.h>
#include <trvutils/AThread.h>

#include <cstdint>
#include <memory>
#include <vector>

class AIODirectInterface : public AIOInterface {
public:
    explicit AIODirectInterface(AConstructParam* parameter);
    ~AIODirectInterface() override;

    // Writes "IOTimeout" (GetIOTimeout) into the parameters, opens the data
    // layer and starts the writer thread.
    void Open(ABucket& parameters) override;
    // Lets the writer finish what it was handed, then closes the data layer.
    void Close() override;
    void Flush(bool all) override;
    // Aborts the data layer first (ending a blocked write), then the writer.
    void Abort() override;
    void ToDevice(void const* data, std::size_t length, std::uint32_t flags) override;
    void FromDevice(void* buffer, std::size_t* length) override;
    // Limits later writes to 10 s and drops the device-ID service.
    void DeliverCancelSignal(bool cancelled) override;
    // Raises AQVInternalException: a direct interface ends the chain.
    void SetNextInterface(IIOInterface* next) override;

    // The time-out the data layer gets as "IOTimeout"; all ones: none.
    virtual std::uint64_t GetIOTimeout() const;
    virtual std::int32_t MapWriteError(std::int32_t code) const;
    virtual std::int32_t MapReadError(std::int32_t code) const;

protected:
    ABasicIO& GetBasicIO() noexcept { return basicIO_; }
    // The device ID through the data layer ("USBIOMGetDeviceID"): -9781
    // with notOpen when closed, the mapped code with failed when it fails.
    void ReadDeviceID(trvutils::AQVString& status, char const* notOpen, char const* failed);
    // 0: GetWriteTimeout decides.
    void SetWriteTimeout(std::uint64_t microseconds);

private:
    void WriterLoop();
    void StopWriter(bool dropPending);
    void ReportFailure();

    ABasicIO basicIO_;
    trvutils::AMutex mutex_;
    trvutils::ACondition workCondition_;
    trvutils::ACondition doneCondition_;
    std::unique_ptr<trvutils::AThread> writer_;
    // Guarded by mutex_. Writes are numbered so that each waiter knows when
    // its own write is done, even after an earlier one timed out.
    std::vector<unsigned char> pending_;
    std::uint64_t pendingId_ = 0;
    std::uint64_t completedId_ = 0;
    std::int32_t error_ = 0;
    std::int32_t failedError_ = 0;
    bool stop_ = false;
    bool work_ = false;
    bool writerEnded_ = true;
    bool cancelled_ = false;
    std::uint64_t writeTimeout_ = 0;
};

#endif
