#include "render/ABufferPool.h"

#include <algorithm>

using trvutils::ABuffer;

ABuffer& ABufferPool::Get(std::uint64_t size)
{
    unsigned long const wanted = static_cast<unsigned long>(std::max<std::uint64_t>(size, 1));
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        ABuffer& buffer = *buffers_[i];
        if (!IsFree(buffer))
            continue;
        buffer.resize(wanted, false);
        Trim(i + 1);
        return *buffers_[i];
    }
    buffers_.push_back(std::make_unique<ABuffer>(wanted));
    return *buffers_.back();
}

void ABufferPool::Trim(std::size_t position)
{
    while (position < buffers_.size() && buffers_.size() > maxKept_) {
        if (IsFree(*buffers_[position]))
            buffers_.erase(buffers_.begin() + static_cast<std::ptrdiff_t>(position));
        else
            ++position;
    }
}
