// AIOBufferedInterface: collects the job's bytes, always holds back the
// last ones, and lets a trickle thread pass one piece of the unsent bytes
// on per interval while the job stalls. No byte reaches the next interface
// twice, and the next interface gets the stream byte for byte.
#ifndef IO_AIOBUFFEREDINTERFACE_H
#define IO_AIOBUFFEREDINTERFACE_H

#include <io/AIOInterface.h>

#include <trvutils/ACondition.h>
#include <trvutils/AMutex.h>
#include <trvutils/AThread.h>

#include <cstdint>
#include <memory>
#include <vector>

class AIOBufferedInterface : public AIOInterface {
public:
    explicit AIOBufferedInterface(AConstructParam* parameter);
    ~AIOBufferedInterface() override;

    // Needs a next interface (AQVInternalException otherwise). When its
    // sizes do not make a buffer (hold-back not below the capacity) or the
    // thread cannot start, writes pass straight through.
    void Open(ABucket& parameters) override;
    // Sends every held byte; a failure still stops the thread and frees
    // the buffer, and then passes on.
    void Close() override;
    void Flush(bool all) override;
    void ToDevice(void const* data, std::size_t length, std::uint32_t flags) override;
    void DeliverCancelSignal(bool cancelled) override;
    bool IsBuffered() const override { return true; }

private:
    void TrickleLoop();
    void StopTrickle();
    void SendLocked(unsigned char const* data, std::size_t length);

    trvutils::AMutex mutex_;
    trvutils::ACondition condition_;
    std::unique_ptr<trvutils::AThread> trickle_;
    // Guarded by mutex_: buffer_[cursor_, fill_) is written by the job and
    // not yet passed on.
    std::vector<unsigned char> buffer_;
    std::size_t fill_ = 0;
    std::size_t cursor_ = 0;
    std::uint64_t interval_ = 0;
    std::size_t holdBack_ = 0;
    std::size_t trickleSize_ = 0;
    bool stop_ = false;
};

#endif
