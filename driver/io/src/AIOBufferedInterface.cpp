/*
 * Collects small writes in a buffer and passes them to the next interface in larger pieces,
 * holding back the last bytes of the stream. Open sizes the buffer from the next interface's
 * answers and starts a thread that sends a few buffered bytes whenever an interval passes without
 * a turnover. Writers and that thread share buffer_, fill_ and cursor_ under mutex_: bytes from
 * cursor_ up to fill_ are unsent, those before cursor_ have gone out. While buffer_ is empty,
 * writes pass straight through. Close flushes first, while the next interface is still open.
 */
#include <io/AIOBufferedInterface.h>

#include <io/IOErrors.h>

#include <trvutils/AQVException.h>

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <cstring>

AIOBufferedInterface::AIOBufferedInterface(AConstructParam* parameter) : AIOInterface(parameter) {}

AIOBufferedInterface::~AIOBufferedInterface()
{
    StopTrickle();
}

// The caller holds mutex_, so job bytes and trickled bytes cannot overtake each other. Zero
// lengths stop here because AIODirectInterface::ToDevice throws on them.
void AIOBufferedInterface::SendLocked(unsigned char const* data, std::size_t length)
{
    if (length > 0)
        GetNextInterface()->ToDevice(data, length, 0);
}

void AIOBufferedInterface::Open(ABucket& parameters)
{
    IIOInterface* next = GetNextInterface();
    if (next == nullptr)
        throw trvutils::AQVInternalException("AIOBufferedInterface::Open needs a next interface");
    AIOInterface::Open(parameters);
    try {
        std::uint64_t const interval = next->GetTrickleInterval();
        std::size_t const holdBack = next->GetHoldBackSize();
        std::size_t const trickleSize = next->GetTrickleSize();
        std::size_t const capacity = next->GetBufferSize();
        // With no room beyond the held-back bytes, no buffer is set up and ToDevice forwards
        // directly.
        if (holdBack >= capacity)
            return;
        {
            trvutils::AMutex::ALock lock(mutex_);
            buffer_.assign(capacity, 0);
            fill_ = 0;
            cursor_ = 0;
            interval_ = interval;
            holdBack_ = holdBack;
            trickleSize_ = trickleSize;
            stop_ = false;
        }
        trickle_ = std::make_unique<trvutils::AThread>(boost::bind(&AIOBufferedInterface::TrickleLoop, this));
        if (trickle_->Start() != 0)
            trickle_.reset();
    } catch (...) {
        trickle_.reset();
    }
}

void AIOBufferedInterface::ToDevice(void const* data, std::size_t length, std::uint32_t flags)
{
    trvutils::AMutex::ALock lock(mutex_);
    if (buffer_.empty()) {
        AIOInterface::ToDevice(data, length, flags);
        return;
    }
    auto const bytes = static_cast<unsigned char const*>(data);
    std::size_t const capacity = buffer_.size();
    if (fill_ + length < capacity) {
        std::memcpy(buffer_.data() + fill_, bytes, length);
        fill_ += length;
        return;
    }
    // Cut the stream so that its last bytes stay held back, unsent.
    std::size_t const h = holdBack_;
    // Example: capacity 4096, h 16, fill_ 4090, cursor_ 0, length 10. The bytes don't fit,
    // keepFrom is 4084, 4084 bytes go out, 6 stay and fill_ becomes 16. The subtraction below
    // can't wrap, since fill_ + length >= capacity > h.
    if (length < h) {
        // Keep the last h - length buffered bytes, but only those not sent
        // yet (the trickle may have passed some of them on).
        std::size_t const keepFrom = std::max(cursor_, fill_ - (h - length));
        SendLocked(buffer_.data() + cursor_, keepFrom - cursor_);
        std::size_t const kept = fill_ - keepFrom;
        std::memmove(buffer_.data(), buffer_.data() + keepFrom, kept);
        std::memcpy(buffer_.data() + kept, bytes, length);
        fill_ = kept + length;
    } else {
        SendLocked(buffer_.data() + cursor_, fill_ - cursor_);
        // Recorded before the second send, so that a throw there doesn't leave these bytes counted
        // as unsent.
        cursor_ = fill_;
        SendLocked(bytes, length - h);
        std::memcpy(buffer_.data(), bytes + (length - h), h);
        fill_ = h;
    }
    cursor_ = 0;
    condition_.Signal();
}

void AIOBufferedInterface::TrickleLoop()
{
    try {
        trvutils::AMutex::ALock lock(mutex_);
        while (!stop_) {
            int const rc = condition_.TimedWait(mutex_, interval_);
            if (rc == 0 || stop_)
                continue;  // a turnover restarts the interval
            // The trickle ignores holdBack_ and may send held-back bytes too; they stay in the
            // buffer, behind cursor_.
            std::size_t const k = std::min(trickleSize_, fill_ - cursor_);
            if (k > 0) {
                SendLocked(buffer_.data() + cursor_, k);
                cursor_ += k;
            }
        }
    } catch (...) {
        // A failed trickle ends the thread; the job's next write reports it.
    }
}

// The join comes after the lock is released, because TrickleLoop needs mutex_ to see stop_ and
// leave. Swapping trickle_ out leaves a second call nothing to join.
void AIOBufferedInterface::StopTrickle()
{
    std::unique_ptr<trvutils::AThread> trickle;
    {
        trvutils::AMutex::ALock lock(mutex_);
        trickle.swap(trickle_);
        stop_ = true;
        condition_.Broadcast();
    }
    if (trickle != nullptr)
        trickle->WaitForThreadToEnd();
}

void AIOBufferedInterface::Flush(bool all)
{
    {
        trvutils::AMutex::ALock lock(mutex_);
        if (!buffer_.empty()) {
            std::size_t const unsent = fill_ - cursor_;
            if (all) {
                SendLocked(buffer_.data() + cursor_, unsent);
                cursor_ = 0;
                // With fill_ 100, cursor_ 10 and holdBack_ 16, 74 bytes go out and bytes 84 to 99
                // move to the front.
                fill_ = 0;
            } else if (unsent > holdBack_) {
                SendLocked(buffer_.data() + cursor_, unsent - holdBack_);
                std::memmove(buffer_.data(), buffer_.data() + fill_ - holdBack_, holdBack_);
                fill_ = holdBack_;
                cursor_ = 0;
            }
        }
    }
    if (GetNextInterface() != nullptr)
        GetNextInterface()->Flush(all);
}

void AIOBufferedInterface::Close()
{
    try {
        Flush(true);
    } catch (...) {
        StopTrickle();
        SetOpen(false);
        trvutils::AMutex::ALock lock(mutex_);
        buffer_.clear();
        throw;
    }
    StopTrickle();
    {
        trvutils::AMutex::ALock lock(mutex_);
        buffer_.clear();
        buffer_.shrink_to_fit();
    }
    AIOInterface::Close();
}

void AIOBufferedInterface::DeliverCancelSignal(bool cancelled)
{
    // On a real cancel the buffered bytes are not pushed out here.
    if (!cancelled)
        Flush(true);
    AIOInterface::DeliverCancelSignal(cancelled);
}
