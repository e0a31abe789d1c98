// ABuffer: a growable byte buffer whose copies share storage until one is
// made unique; ABufferRef: a view of bytes to append.
#ifndef TRVUTILS_ABUFFER_H
#define TRVUTILS_ABUFFER_H

#include <trvutils/AQVException.h>
#include <trvutils/ASharedArray.h>
#include <trvutils/TRVExport.h>

#include <cstddef>
#include <cstring>

namespace com_trv_cups_disc_printer_util_1_0_0 {

// Non-owning pointer and length; a view of length 0 holds a null pointer.
class ABufferRef {
public:
    ABufferRef() noexcept = default;
    ABufferRef(void const* data, unsigned long long length) noexcept
        : data_(length == 0 ? nullptr : static_cast<unsigned char const*>(data)), length_(data_ ? length : 0)
    {
    }

    unsigned char const* data() const noexcept { return data_; }
    unsigned long long size() const noexcept { return length_; }

private:
    unsigned char const* data_ = nullptr;
    unsigned long long length_ = 0;
};

class TRV_EXPORT ABuffer {
public:
    // Storage of exactly `size` bytes, not cleared; 0 allocates nothing.
    explicit ABuffer(unsigned long size = 0) : storage_(size), capacity_(size), size_(size) {}

    // A copy of `size` bytes.
    ABuffer(void const* bytes, std::size_t size) : storage_(size), capacity_(size), size_(size)
    {
        if (size != 0)
            std::memcpy(storage_.Get(), bytes, size);
    }

    // Copies share the storage; the size is per object.
    ABuffer(ABuffer const&) noexcept = default;
    ABuffer& operator=(ABuffer const&) noexcept = default;
    ABuffer(ABuffer&& other) noexcept
        : storage_(std::move(other.storage_)), capacity_(other.capacity_), size_(other.size_)
    {
        other.capacity_ = other.size_ = 0;
    }
    ABuffer& operator=(ABuffer&& other) noexcept
    {
        ABuffer taken(std::move(other));
        storage_.Swap(taken.storage_);
        std::swap(capacity_, taken.capacity_);
        std::swap(size_, taken.size_);
        return *this;
    }
    ~ABuffer() = default;

    // Grows to exactly newSize bytes when the capacity is smaller (copying
    // the old bytes when `preserve` is set; other holders keep the old
    // storage), frees the storage for 0, and otherwise keeps it.
    void resize(unsigned long newSize, bool preserve);

    // Appends the other bytes behind the current end (room grows twofold).
    void append(ABufferRef const& bytes);
    void append(ABuffer const& other);

    // Gives this buffer a private copy of the storage when another buffer shares it.
    void MakeUnique()
    {
        if (storage_.UseCount() > 1) {
            ASharedArray<unsigned char> own(capacity_);
            std::memcpy(own.Get(), storage_.Get(), capacity_);
            storage_ = std::move(own);
        }
    }

    unsigned char& operator[](unsigned long index)
    {
        if (index >= size_)
            throw AQVBadParameterException("Bad index passed to ABuffer::operator[]");
        return storage_.Get()[index];
    }
    unsigned char const& operator[](unsigned long index) const
    {
        if (index >= size_)
            throw AQVBadParameterException("Bad index passed to ABuffer::operator[]");
        return storage_.Get()[index];
    }

    unsigned char* data() noexcept { return storage_.Get(); }
    unsigned char const* data() const noexcept { return storage_.Get(); }
    unsigned long size() const noexcept { return size_; }
    unsigned long capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    // Holders of the storage (0 without storage); 1 means this buffer alone.
    long use_count() const noexcept { return storage_.UseCount(); }

private:
    ASharedArray<unsigned char> storage_;
    unsigned long capacity_ = 0;
    unsigned long size_ = 0;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
