/*
 * Carries command lists and markers from producers to the device in queue order, on a thread
 * started by the constructor. Producers append to one queue; the thread swaps it for its own
 * drained one and writes from that, so the two sides meet only briefly. A count of queued bytes
 * holds producers back and tells a drain when it is done. A failure on the thread is kept and
 * raised to the callers that send lists or flush. Where locks nest, spaceMutex_ or writeLock_ is
 * taken before queueLock_, and those two are not held together.
 */
#include <render/ACommandSender.h>

#include "CommandQueueElements.h"

#include <io/IIOInterface.h>
#include <trvutils/ABucket.h>
#include <render/ACommandSectionList.h>
#include <printerstatus/IStatusNotification.h>
#include <printerstatus/IStatusReporter.h>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

char const kPageNumber[] = "PageNumber";
char const kPageProgress[] = "PageProgress";
char const kEndPageNumber[] = "EndPageNumber";

// The smallest multiple of the write buffer unit that holds `size` bytes.
std::uint64_t RoundedCapacity(std::uint64_t size)
{
    std::uint64_t const unit = ACommandSender::kWriteBufferUnit;
    // Integer division drops the remainder, so with a unit of 100 a size of 101 gives 200, while
    // 100 stays 100.
    return (size + unit - 1) / unit * unit;
}

// The percent as CUPS gets it; a value outside 0 to 2^32 - 1 (or NaN) is
// held at the nearer end rather than converted out of range.
unsigned long TruncatedPercent(float progress)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up at 0.
    if (!(progress > 0.0f))
        return 0;
    // As a float the constant rounds up to 2^32. The largest float below it is 4294967040, which
    // still converts within 32 bits.
    if (progress >= 4294967295.0f)
        return 4294967295UL;
    return static_cast<unsigned long>(progress);
}

}  // namespace

ACommandSender::ACommandSender(IIOInterface* ioInterface, IStatusNotification* notification,
                               IStatusReporter* statusReporter)
    : ioInterface_(ioInterface),
      statusReporter_(statusReporter),
      notification_(notification),
      buffered_(ioInterface != nullptr && ioInterface->IsBuffered()),
      bufferSize_(ioInterface != nullptr
                      ? std::max<std::uint32_t>(ioInterface->GetBufferSize(), static_cast<std::uint32_t>(kMinimumWrite))
                      : 0)
{
    // A thread that cannot be made or started is no error here: thread_ stays null, and Enqueue
    // then writes on the caller's own thread.
    try {
        thread_ = std::make_unique<trvutils::AThread>(boost::bind(&ACommandSender::Run, this));
        if (thread_->Start() != 0)
            thread_.reset();
    } catch (...) {
        thread_.reset();
    }
}

ACommandSender::~ACommandSender()
{
    try {
        Stop();
    } catch (...) {
    }
    // After Kill the thread is still ending; it uses this object until then.
    if (thread_ != nullptr)
        thread_->WaitForThreadToEnd();
}

// ---------------------------------------------------------------- producers

void ACommandSender::Send(ACommandSectionList const& list)
{
    if (list.GetTotalBytes() != 0)
        Enqueue(&list, nullptr);
}

void ACommandSender::SendProgressMarker(std::uint64_t page, float progress)
{
    ABucket markers;
    markers.Add<std::uint64_t>(kPageNumber, page);
    markers.Add<float>(kPageProgress, progress);
    Enqueue(nullptr, &markers);
}

void ACommandSender::SendPageEndMarker(std::uint64_t page)
{
    ABucket markers;
    markers.Add<std::uint64_t>(kEndPageNumber, page);
    Enqueue(nullptr, &markers);
}

// Takes either a list or markers, the other being null. The early tests run without a lock and
// only save work; the cancel test that counts is repeated below under spaceMutex_.
void ACommandSender::Enqueue(ACommandSectionList const* list, ABucket const* markers)
{
    if ((list == nullptr && markers == nullptr) || cancelled_)
        return;
    if (thread_ == nullptr) {
        WriteNow(list, markers);
        return;
    }
    // After Stop or Kill nothing more is taken. After a failed write markers
    // are dropped (nothing before them was written); lists raise the failure.
    if (stopRequested_ || (failed_ && list == nullptr))
        return;
    ThrowIfFailed();

    std::uint64_t const bytes = list != nullptr ? list->GetTotalBytes() : 0;
    bool wake = false;
    {
        // Held from the wait through the append, so that two producers cannot both pass the limit
        // on the same count. A list enters whole once the count is below the limit, so the count
        // may exceed it by part of that list.
        trvutils::AMutex::ALock space(spaceMutex_);
        if (list != nullptr)
            WaitForSpace();
        trvutils::AMutex::ALock queue(queueLock_);
        // A cancel may have ended the wait. Cancel sets the flag under spaceMutex_, so it cannot
        // become set between this test and the append.
        if (cancelled_)
            return;
        // Counted here, together with the append: bytes that never reach the
        // queue must not keep a drain waiting.
        queuedBytes_ += bytes;
        if (list != nullptr) {
            // Lists are numbered from 1 in queue order; marks, purges and the taken count all
            // compare these numbers.
            producerQueue_->push_back(boost::make_shared<ACommandElement>(*list, ++listsQueued_));
        } else {
            producerQueue_->push_back(boost::make_shared<AMarkersElement>(*markers));
        }
        // Markers and buffered interfaces wake the thread at once. Otherwise lists gather first:
        // with a bufferSize_ of 100 and lists of 40 bytes, the third one (120) wakes it.
        if (buffered_ || list == nullptr) {
            wake = true;
        } else {
            bytesSinceWake_ += bytes;
            wake = bytesSinceWake_ >= bufferSize_;
        }
        if (wake)
            wakeCondition_.Signal();
    }
}

// The path without a thread: a failing write raises straight to the caller. The list counts as
// taken before the write, since a write that fails may still have reached the device in part.
void ACommandSender::WriteNow(ACommandSectionList const* list, ABucket const* markers)
{
    if (list != nullptr) {
        std::vector<unsigned char> buffer(list->GetTotalBytes());
        list->CopyTo(buffer.data());
        listsTaken_ = ++listsQueued_;
        taken_ = true;
        ioInterface_->ToDevice(buffer.data(), buffer.size(), 0);
        return;
    }
    ReportMarkers(*markers);
    ReleaseOutputLock();
}

// Called with spaceMutex_ held, which the wait gives up meanwhile. It also returns on a cancel or
// when the thread has ended, so a return does not prove that there is space.
void ACommandSender::WaitForSpace()
{
    while (queuedBytes_ >= GetQueueLimit() && !cancelled_ && !failed_ && !threadEnded_) {
        producerWaiting_ = true;
        // The thread may be asleep with lists below its wake threshold; without this signal
        // neither side would move.
        WakeThread();
        spaceCondition_.Wait(spaceMutex_);
        producerWaiting_ = false;
    }
    ThrowIfFailed();
}

void ACommandSender::WakeThread()
{
    // The thread tests its queue and goes to sleep under this lock, so the signal cannot fall
    // between the test and the wait.
    trvutils::AMutex::ALock queue(queueLock_);
    wakeCondition_.Signal();
}

// ------------------------------------------------------------ job's control

void ACommandSender::Stop()
{
    // Only the first request to stop waits here; a Stop after Kill or after another Stop returns
    // at once.
    if (RequestStop(false) && thread_ != nullptr)
        thread_->WaitForThreadToEnd();
}

void ACommandSender::Kill()
{
    RequestStop(true);
}

// Answers whether this call was the first request. The lock is held until the thread is cancelled
// too, so a thread woken by the signal sees both states when it tests them again.
bool ACommandSender::RequestStop(bool cancelThread)
{
    trvutils::AMutex::ALock queue(queueLock_);
    if (stopRequested_)
        return false;
    stopRequested_ = true;
    wakeCondition_.Signal();
    if (cancelThread && thread_ != nullptr)
        thread_->Cancel();
    return true;
}

// Queued lists stay where they are; dropping them is left to Purge. The broadcast lets waiting
// producers and drains see the flag.
void ACommandSender::Cancel()
{
    trvutils::AMutex::ALock space(spaceMutex_);
    cancelled_ = true;
    spaceCondition_.Broadcast();
}

void ACommandSender::ClearCancel()
{
    cancelled_ = false;
}

bool ACommandSender::IsCancelled() const
{
    return cancelled_;
}

void ACommandSender::Purge(bool keepInFlight)
{
    if (thread_ != nullptr) {
        // The write lock is only held while the thread takes elements, so
        // the batch is seen whole, before or after each take.
        writeLock_.Lock();
        std::uint64_t kept = 0;
        {
            trvutils::AMutex::ALock queue(queueLock_);
            kept = DropQueued(keepInFlight);
            bytesSinceWake_ = 0;
            purged_ = true;
        }
        writeLock_.Unlock();
        trvutils::AMutex::ALock space(spaceMutex_);
        // Dropped bytes never reach BytesWritten, so the count is set to what was kept; otherwise
        // a drain would wait for them without end.
        queuedBytes_ = kept;
        NotifySpace();
    }
    purged_ = true;
}

// Decides by list number what survives a purge and answers the bytes of the lists left. Purge
// calls it with writeLock_ and queueLock_ held, so the thread cannot take an element meanwhile.
std::uint64_t ACommandSender::DropQueued(bool keepInFlight)
{
    std::uint64_t taken = listsTaken_;
    // The thread's own queue counts as taken here. listsKept_ records that apart from listsTaken_,
    // so HasTakenListsAfter already answers true for lists still to be written.
    if (keepInFlight) {
        for (ElementPtr const& element : *consumerQueue_)
            taken = std::max(taken, element->GetNumber());
        if (taken != listsTaken_) {
            taken_ = true;
            listsKept_ = taken;
        }
    }
    // A whole that was begun keeps its rest; the lists after it go.
    std::uint64_t keepUpTo = taken;
    // With lists 3 to 6 made whole and 4 the last one taken, 5 and 6 are kept and 7 goes. With
    // only 2 taken, the whole has not begun and goes altogether.
    for (auto const& whole : wholes_)
        if (whole.first <= taken && taken < whole.second)
            keepUpTo = whole.second;
    wholes_.clear();
    std::uint64_t bytes = 0;
    for (Queue* queue : {consumerQueue_, producerQueue_}) {
        auto end = queue->begin();
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            ACommandSectionList* list = (*it)->GetSections();
            if (list == nullptr)
                continue;
            if ((*it)->GetNumber() > keepUpTo)
                break;
            bytes += list->GetTotalBytes();
            // The end moves only past a kept list: markers before such a list stay, those after
            // the last one go with the dropped lists.
            end = it + 1;
        }
        if (queue == producerQueue_ || !keepInFlight)
            queue->erase(end, queue->end());
    }
    return bytes;
}

void ACommandSender::KeepListsWhole(std::uint64_t mark)
{
    trvutils::AMutex::ALock queue(queueLock_);
    // Wholes are added with rising end numbers, so the ones taken completely are found at the
    // front.
    while (!wholes_.empty() && wholes_.front().second <= listsTaken_)
        wholes_.pop_front();
    // Needs at least two lists after the mark, as a single list is taken whole anyway. With mark 4
    // and 7 lists queued the whole is 5 to 7; with 5 queued none is noted.
    if (listsQueued_ > mark + 1)
        wholes_.emplace_back(mark + 1, listsQueued_);
}

bool ACommandSender::IsIdle()
{
    if (thread_ == nullptr)
        return true;
    trvutils::AMutex::ALock write(writeLock_);
    trvutils::AMutex::ALock queue(queueLock_);
    // Both are tested because the producer and consumer pointers trade places with every batch.
    return queues_[0].empty() && queues_[1].empty();
}

bool ACommandSender::WasPurged() const
{
    return purged_;
}

bool ACommandSender::HasTakenBytes() const
{
    return taken_;
}

std::uint64_t ACommandSender::GetListMark() const
{
    return listsQueued_;
}

bool ACommandSender::HasTakenListsAfter(std::uint64_t mark) const
{
    return std::max<std::uint64_t>(listsTaken_, listsKept_) > mark;
}

void ACommandSender::Flush(bool all)
{
    if (thread_ != nullptr) {
        trvutils::AMutex::ALock space(spaceMutex_);
        ThrowIfFailed();
        if (queuedBytes_ != 0 && !cancelled_) {
            // An unbuffered sender's thread may still be waiting for more lists to gather; a
            // buffered one was signalled by each append.
            if (!buffered_)
                WakeThread();
            drainWaiting_ = true;
            while (queuedBytes_ != 0 && !cancelled_ && !failed_ && !threadEnded_)
                spaceCondition_.Wait(spaceMutex_);
            drainWaiting_ = false;
            ThrowIfFailed();
        }
    }
    ioInterface_->Flush(all);
}

// ------------------------------------------------------------------- thread

void ACommandSender::BytesWritten(std::uint64_t count)
{
    trvutils::AMutex::ALock space(spaceMutex_);
    // A purge may have lowered the count while these bytes were being written; the limit keeps the
    // unsigned count from wrapping.
    queuedBytes_ -= std::min(count, queuedBytes_);
    NotifySpace();
}

// Called with spaceMutex_ held. A producer is woken at the resume level, though its own loop tests
// the queue limit; a drain is woken only at zero.
void ACommandSender::NotifySpace()
{
    // Broadcast: a waiting producer and a drain may wait at once.
    if ((queuedBytes_ <= GetResumeLevel() && producerWaiting_) || (drainWaiting_ && queuedBytes_ == 0))
        spaceCondition_.Broadcast();
}

// Sleeps until there is something to take, a stop or a kill. The writers come back here only with
// their own queue empty, or else elements behind the swap would overtake older ones.
void ACommandSender::TakeBatch()
{
    trvutils::AMutex::ALock queue(queueLock_);
    while (!stopRequested_ && producerQueue_->empty() && !trvutils::AThread::IsCancelled())
        wakeCondition_.Wait(queueLock_);
    std::swap(producerQueue_, consumerQueue_);
    bytesSinceWake_ = 0;
}

bool ACommandSender::ShouldRun()
{
    if (trvutils::AThread::IsCancelled())
        return false;
    // After Stop the thread goes on until both queues are empty; after Kill it ends with elements
    // still queued.
    return !(stopRequested_ && IsIdle());
}

void ACommandSender::Run()
{
    // Nothing may leave the thread's function, so errors of other types are turned into an
    // AQVException that waiters can be given.
    try {
        if (buffered_) {
            ElementWriter();
        } else {
            CoalescingWriter();
        }
    } catch (trvutils::AQVException const& e) {
        Fail(e);
    } catch (std::exception const& e) {
        Fail(trvutils::AQVException(trvutils::kTamselInternalError, e.what(), 0, nullptr));
    } catch (...) {
        Fail(trvutils::AQVException(trvutils::kTamselInternalError, "Unknown failure in ACommandSender's thread", 0,
                                    nullptr));
    }
    // After Kill bytes may be left: nobody waits for them any more.
    trvutils::AMutex::ALock space(spaceMutex_);
    threadEnded_ = true;
    spaceCondition_.Broadcast();
}

// Packs lists into one buffer to make fewer, larger writes. With a capacity of 100 and lists of
// 60, 30 and 20 bytes, the first two go out as 90 and the third starts the next write.
void ACommandSender::CoalescingWriter()
{
    std::uint64_t capacity = bufferSize_ != 0 ? bufferSize_ : kWriteBufferUnit;
    std::vector<unsigned char> buffer(capacity);
    std::vector<ABucket> pending;

    while (ShouldRun()) {
        TakeBatch();
        if (trvutils::AThread::IsCancelled())
            return;
        std::uint64_t used = 0;
        writeLock_.Lock();
        while (!consumerQueue_->empty()) {
            ICommandQueueElement& element = *consumerQueue_->front();
            if (ABucket const* markers = element.GetMarkers()) {
                // The bytes before this marker may still sit unwritten in the buffer, so it is
                // held until the next write is done.
                pending.push_back(*markers);
                consumerQueue_->pop_front();
                continue;
            }
            ACommandSectionList const& list = *element.GetSections();
            std::uint64_t const size = list.GetTotalBytes();
            // The buffer is replaced only while it holds nothing. A list too large for it
            // otherwise falls through to the write below and comes back here with used at 0.
            if (used == 0 && size > capacity) {
                capacity = RoundedCapacity(size);
                std::vector<unsigned char>(capacity).swap(buffer);
            }
            if (used + size <= capacity) {
                list.CopyTo(buffer.data() + used);
                used += size;
                listsTaken_ = element.GetNumber();
                consumerQueue_->pop_front();
                taken_ = true;
                continue;
            }
            // The device may be slow, and Purge and IsIdle need this lock. A purge may remove the
            // front element meanwhile, so the loop fetches it anew after locking again.
            writeLock_.Unlock();
            ioInterface_->ToDevice(buffer.data(), used, 0);
            BytesWritten(used);
            ReportPendingMarkers(pending);
            if (trvutils::AThread::IsCancelled())
                return;
            writeLock_.Lock();
            used = 0;
        }
        writeLock_.Unlock();
        if (used > 0) {
            ioInterface_->ToDevice(buffer.data(), used, 0);
            BytesWritten(used);
        }
        ReportPendingMarkers(pending);
    }
    if (!trvutils::AThread::IsCancelled())
        ReportPendingMarkers(pending);
}

// For buffered interfaces: hands over one element at a time, section by section, without gathering
// the bytes in a buffer first.
void ACommandSender::ElementWriter()
{
    while (ShouldRun()) {
        TakeBatch();
        while (!trvutils::AThread::IsCancelled()) {
            ElementPtr element;
            bool empty = false;
            {
                trvutils::AMutex::ALock write(writeLock_);
                if (consumerQueue_->empty())
                    break;
                // The local pointer keeps the element alive once it is off the queue, so a purge
                // during the write cannot free its bytes.
                element = consumerQueue_->front();
                consumerQueue_->pop_front();
                empty = consumerQueue_->empty();
                if (element->GetSections() != nullptr) {
                    listsTaken_ = element->GetNumber();
                    taken_ = true;
                }
            }
            if (ACommandSectionList* list = element->GetSections()) {
                list->Rewind();
                unsigned char const* data = nullptr;
                std::uint64_t size = 0;
                while (list->NextSection(data, size))
                    ioInterface_->ToDevice(data, size, 0);
                BytesWritten(list->GetTotalBytes());
            } else if (ABucket const* markers = element->GetMarkers()) {
                ReportMarkers(*markers);
                ReleaseOutputLock();
            }
            if (empty)
                break;
        }
    }
}

// Takes the status output lock when there is something to report and leaves it held, so that a run
// of markers shares it; the caller releases it afterwards.
void ACommandSender::ReportMarkers(ABucket const& markers)
{
    std::uint64_t endPage = 0;
    bool const hasEnd = markers.FindNoThrow(kEndPageNumber, endPage);
    std::uint64_t page = 0;
    float progress = 0.0f;
    bool report = false;
    // A newer page is reported whatever its percentage, so page 2 at 1 percent follows page 1 at
    // 90. Within a page, progress must have grown by more than kProgressStep.
    if (markers.FindNoThrow(kPageNumber, page) && markers.FindNoThrow(kPageProgress, progress))
        report = lastReportedPage_ < page || progress - lastReportedProgress_ > kProgressStep;
    if (!hasEnd && !report)
        return;
    // Without the lock nothing is reported and the last reported values stay, so a later progress
    // marker is still compared with what was really shown.
    if (statusReporter_ != nullptr && !statusReporter_->IsOutputLocked() && !statusReporter_->LockOutput())
        return;
    if (report) {
        if (notification_ != nullptr)
            notification_->ReportProgress(page, TruncatedPercent(progress));
        lastReportedPage_ = page;
        lastReportedProgress_ = progress;
    }
    if (hasEnd && notification_ != nullptr)
        notification_->ReportPage(endPage, 1);
}

void ACommandSender::ReportPendingMarkers(std::vector<ABucket>& pending)
{
    for (ABucket const& markers : pending)
        ReportMarkers(markers);
    ReleaseOutputLock();
    pending.clear();
}

void ACommandSender::ReleaseOutputLock()
{
    if (statusReporter_ != nullptr && statusReporter_->IsOutputLocked())
        statusReporter_->UnlockOutput();
}

// ----------------------------------------------------------------- failures

void ACommandSender::Fail(trvutils::AQVException const& failure)
{
    try {
        // The failure may have struck while markers were being reported, with the output lock
        // held. An error from releasing it is swallowed so that the first failure is the one kept.
        ReleaseOutputLock();
    } catch (...) {
    }
    trvutils::AMutex::ALock space(spaceMutex_);
    failure_ = failure;
    failed_ = true;
    spaceCondition_.Broadcast();
}

void ACommandSender::ThrowIfFailed()
{
    // failure_ is written once, before failed_ is set, and never again.
    if (failed_)
        throw failure_;
}
