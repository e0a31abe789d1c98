#include "render/ABufferPool.h"

#include <algorithm>

using trvutils::ABuffer;

namespace {

// Room reserved up front, so that the pool's own bookkeeping allocates
// nothing while it grows to a usual limit.
constexpr std::uint64_t kReserved = 64;

}  // namespace

ABufferPool::ABufferPool(std::uint64_t maxKept) : maxKept_(maxKept)
{
    buffers_.reserve(static_cast<std::size_t>(std::min(maxKept, kReserved)));
}

ABuffer& ABufferPool::Get(std::uint64_t size, std::uint64_t room)
{
    unsigned long const wanted = static_cast<unsigned long>(std::max<std::uint64_t>(size, 1));
    unsigned long const storage = static_cast<unsigned long>(std::max<std::uint64_t>(wanted, room));
    loose_ = ABuffer();
    if (!buffers_.empty() && IsFree(buffers_[oldest_])) {
        // The oldest becomes the newest: the next one is now the oldest.
        ABuffer& buffer = buffers_[oldest_];
        oldest_ = (oldest_ + 1) % buffers_.size();
        if (buffer.capacity() < wanted)
            buffer.resize(storage, false);
        buffer.resize(wanted, false);
        return buffer;
    }
    if (buffers_.size() < maxKept_) {
        // The newest sits just before the oldest in the ring.
        auto const at = buffers_.emplace(buffers_.begin() + static_cast<std::ptrdiff_t>(oldest_), storage);
        oldest_ = (oldest_ + 1) % buffers_.size();
        at->resize(wanted, false);
        return *at;
    }
    loose_ = ABuffer(wanted);
    return loose_;
}
