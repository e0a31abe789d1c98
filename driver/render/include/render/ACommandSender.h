// ACommandSender: the command sender of a job. Producers queue command
// lists and page markers; a thread of its own writes them through the head
// of the IO chain and, once the bytes before a marker are written, reports
// page progress and finished pages to CUPS under the status reporter's
// output lock.
//
// Over a direct interface the thread gathers lists into writes of 64 KiB or
// the interface's buffer size when larger (a larger list goes out in one
// piece): few calls, few wake-ups. Over a buffered interface it hands each
// section on as it is. Producers run ahead of the device by what it takes
// in four writes (GetQueueLimit: 256 KiB with the usual 64 KiB writes) and
// then wait until it has taken one more: a printer takes bytes far more
// slowly than the pages are made, so a longer queue only holds memory, as
// much as the printer is slow, and the job ends no sooner. When the thread
// cannot be started, every list is written and every marker reported on
// the producer's thread.
#ifndef RENDER_ACOMMANDSENDER_H
#define RENDER_ACOMMANDSENDER_H

#include <render/ICommandSender.h>

#include <trvutils/ACondition.h>
#include <trvutils/AMutex.h>
#include <trvutils/AQVException.h>
#include <trvutils/AThread.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class ABucket;
class IIOInterface;
class IStatusNotification;
class IStatusReporter;

class ACommandSender : public ICommandSender {
public:
    // Producers wait at this many writes' worth of queued bytes and go on
    // at the lower count.
    static constexpr std::uint64_t kQueueWrites = 4;
    static constexpr std::uint64_t kResumeWrites = 3;
    static constexpr std::uint64_t kMinimumWrite = 65536;
    static constexpr float kProgressStep = 10.0f;  // percent between progress lines
    static constexpr std::uint64_t kWriteBufferUnit = 4096;

    // Nothing is owned. The status reporter and notification may be null:
    // markers are then not reported.
    ACommandSender(IIOInterface* ioInterface, IStatusNotification* notification, IStatusReporter* statusReporter);
    // Stops (everything queued is written first) and waits for the thread.
    ~ACommandSender() override;
    ACommandSender(ACommandSender const&) = delete;
    ACommandSender& operator=(ACommandSender const&) = delete;

    void Send(ACommandSectionList const& list) override;
    void Stop() override;
    void Kill() override;
    void Cancel() override;
    void ClearCancel() override;
    bool IsCancelled() const override;
    void Purge(bool keepInFlight) override;
    bool IsIdle() override;
    bool WasPurged() const override;
    bool HasTakenBytes() const override;
    std::uint64_t GetListMark() const override;
    bool HasTakenListsAfter(std::uint64_t mark) const override;
    void KeepListsWhole(std::uint64_t mark) override;
    void Flush(bool all) override;
    void SendProgressMarker(std::uint64_t page, float progress) override;
    void SendPageEndMarker(std::uint64_t page) override;

    // Whether lists are written on the producer's thread.
    bool IsSynchronous() const { return thread_ == nullptr; }
    // The queued bytes at which producers wait, and at which they go on.
    std::uint64_t GetQueueLimit() const { return kQueueWrites * WriteUnit(); }
    std::uint64_t GetResumeLevel() const { return kResumeWrites * WriteUnit(); }

    class ICommandQueueElement;
    class ACommandElement;
    class AMarkersElement;

private:
    using ElementPtr = boost::shared_ptr<ICommandQueueElement>;
    using Queue = std::deque<ElementPtr>;

    // What the device takes in one write.
    std::uint64_t WriteUnit() const { return std::max<std::uint64_t>(bufferSize_, kMinimumWrite); }
    void Enqueue(ACommandSectionList const* list, ABucket const* markers);
    // Drops the queued work a purge does not keep; returns the bytes kept.
    std::uint64_t DropQueued(bool keepInFlight);
    // Whether this call set the stop request.
    bool RequestStop(bool cancelThread);
    void WriteNow(ACommandSectionList const* list, ABucket const* markers);
    void WakeThread();
    void WaitForSpace();
    void BytesWritten(std::uint64_t count);
    void NotifySpace();
    void TakeBatch();
    bool ShouldRun();
    void Run();
    void CoalescingWriter();
    void ElementWriter();
    void ReportMarkers(ABucket const& markers);
    void ReportPendingMarkers(std::vector<ABucket>& pending);
    void ReleaseOutputLock();
    void Fail(trvutils::AQVException const& failure);
    void ThrowIfFailed();

    IIOInterface* const ioInterface_;
    IStatusReporter* const statusReporter_;
    IStatusNotification* const notification_;
    bool const buffered_;
    std::uint32_t const bufferSize_;

    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> purged_{false};
    std::atomic<bool> taken_{false};
    // Lists are numbered from 1 in the order they are queued: the number of
    // the last list queued, of the last taken by the writer, and of the last
    // of a batch a purge kept.
    std::atomic<std::uint64_t> listsQueued_{0};
    std::atomic<std::uint64_t> listsTaken_{0};
    std::atomic<std::uint64_t> listsKept_{0};
    std::atomic<bool> failed_{false};

    // Guarded by spaceMutex_.
    trvutils::AMutex spaceMutex_;
    trvutils::ACondition spaceCondition_;
    bool producerWaiting_ = false;
    bool drainWaiting_ = false;
    std::uint64_t queuedBytes_ = 0;
    bool threadEnded_ = false;
    trvutils::AQVException failure_;

    // Guarded by queueLock_ (the consumer queue's contents by writeLock_).
    trvutils::AMutex queueLock_;
    trvutils::AMutex writeLock_;
    trvutils::ACondition wakeCondition_;
    std::uint64_t bytesSinceWake_ = 0;
    Queue queues_[2];
    Queue* producerQueue_ = &queues_[0];
    Queue* consumerQueue_ = &queues_[1];
    // The wholes not yet taken entirely, oldest first: the numbers of their
    // first and last lists.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> wholes_;

    // The thread's own.
    std::uint64_t lastReportedPage_ = 0;
    float lastReportedProgress_ = 0.0f;

    std::unique_ptr<trvutils::AThread> thread_;
};

#endif
