// A pool of output buffers lent without copying: a caller takes a copy of
// a pooled buffer (sharing its storage) and drops it when done, possibly on
// another thread (the command sender writes and releases the sections that
// hold it). A buffer is free again once the pool's copy is its only holder.
#ifndef RENDER_ABUFFERPOOL_H
#define RENDER_ABUFFERPOOL_H

#include <trvutils/ABuffer.h>

#include <cstdint>
#include <memory>
#include <vector>

class ABufferPool {
public:
    explicit ABufferPool(std::uint64_t maxKept) : maxKept_(maxKept) {}
    virtual ~ABufferPool() = default;
    ABufferPool(ABufferPool const&) = delete;
    ABufferPool& operator=(ABufferPool const&) = delete;

    // The first free buffer, resized to `size` bytes (contents not kept),
    // after the free buffers behind it were dropped while the pool holds
    // more than maxKept; a new buffer when none is free. Busy buffers are
    // never dropped, so the pool may hold more than maxKept while they are
    // in use. A size of 0 is served with one byte of storage so that the
    // buffer can come back (a buffer without storage would count as busy
    // for ever).
    trvutils::ABuffer& Get(std::uint64_t size);

    std::uint64_t Count() const noexcept { return buffers_.size(); }
    std::uint64_t MaxKept() const noexcept { return maxKept_; }

private:
    static bool IsFree(trvutils::ABuffer const& buffer) noexcept { return buffer.use_count() == 1; }
    void Trim(std::size_t position);

    std::vector<std::unique_ptr<trvutils::ABuffer>> buffers_;
    std::uint64_t maxKept_;
};

#endif
