// A pool of output buffers lent without copying: a caller takes a copy of
// a pooled buffer (sharing its storage) and drops it when done, possibly on
// another thread (the command sender writes and releases the sections that
// hold it). A buffer is free again once the pool's copy is its only holder.
//
// Buffers come back in the order they were lent (the sender writes in
// order), so the pool keeps them in that order and looks only at the
// oldest: one check per buffer lent, however many are out.
#ifndef RENDER_ABUFFERPOOL_H
#define RENDER_ABUFFERPOOL_H

#include <trvutils/ABuffer.h>

#include <cstdint>
#include <vector>

class ABufferPool {
public:
    explicit ABufferPool(std::uint64_t maxKept);
    virtual ~ABufferPool() = default;
    ABufferPool(ABufferPool const&) = delete;
    ABufferPool& operator=(ABufferPool const&) = delete;

    // A buffer of `size` bytes (contents not kept): the oldest lent buffer
    // when it has come back, else a new one, kept while the pool holds
    // fewer than maxKept and otherwise not kept (freed once its holders
    // drop it; it has exactly `size` bytes of storage). Storage a kept
    // buffer gets has room for `room` bytes when that is more, so that
    // sizes up to it need no more. The reference stays valid until the next
    // call. A size of 0 is served with one byte of storage so that the
    // buffer can come back (a buffer without storage would count as busy
    // for ever).
    trvutils::ABuffer& Get(std::uint64_t size, std::uint64_t room = 0);

    std::uint64_t Count() const noexcept { return buffers_.size(); }
    std::uint64_t MaxKept() const noexcept { return maxKept_; }

private:
    static bool IsFree(trvutils::ABuffer const& buffer) noexcept { return buffer.use_count() == 1; }

    // A ring in the order lent: buffers_[oldest_] first.
    std::vector<trvutils::ABuffer> buffers_;
    std::size_t oldest_ = 0;
    trvutils::ABuffer loose_;
    std::uint64_t maxKept_;
};

#endif
