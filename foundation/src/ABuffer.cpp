#include <trvutils/ABuffer.h>

#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

void ABuffer::resize(unsigned long newSize, bool preserve)
{
    if (capacity_ < newSize) {
        ASharedArray<unsigned char> grown(newSize);
        if (preserve && capacity_ != 0)
            std::memcpy(grown.Get(), storage_.Get(), capacity_);
        storage_ = std::move(grown);
        capacity_ = newSize;
    } else if (newSize == 0) {
        storage_.Reset();
        capacity_ = 0;
    }
    size_ = newSize;
}

void ABuffer::append(ABufferRef const& bytes)
{
    unsigned long const length = bytes.size();
    if (length == 0)
        return;
    if (length > static_cast<unsigned long>(-1) - size_)
        throw AQVInternalException();
    // Spare room in storage another buffer holds is not ours to write.
    bool const shared = storage_.UseCount() > 1;
    // The bytes may lie in this buffer's own storage, which growing lets go of.
    ASharedArray<unsigned char> const keep(storage_);
    unsigned long const end = size_;
    unsigned long const needed = end + length;
    if (capacity_ < needed || shared) {
        // Doubling keeps a run of appends linear in the bytes appended.
        unsigned long const doubled = capacity_ > static_cast<unsigned long>(-1) / 2 ? needed : capacity_ * 2;
        unsigned long const grown = doubled > needed ? doubled : needed;
        ASharedArray<unsigned char> storage(grown);
        if (end != 0)
            std::memcpy(storage.Get(), storage_.Get(), end);
        storage_ = std::move(storage);
        capacity_ = grown;
    }
    size_ = needed;
    std::memmove(storage_.Get() + end, bytes.data(), length);
}

void ABuffer::append(ABuffer const& other)
{
    append(ABufferRef(other.data(), other.size()));
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
