// ASharedArray<T>: a counted array of plain elements shared between holders.
// The count lives in front of the elements; every change of it is made
// between the critical-region hooks on a lock word of its own, so holders may
// live on different registered threads. The array does not know its length:
// its holder keeps it.
#ifndef TRVUTILS_ASHAREDARRAY_H
#define TRVUTILS_ASHAREDARRAY_H

#include <trvutils/AQVException.h>
#include <trvutils/CriticalRegion.h>
#include <trvutils/TRVExport.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace com_trv_cups_disc_printer_util_1_0_0 {

template <class T>
class ASharedArray {
    static_assert(std::is_trivially_copyable_v<T>, "ASharedArray holds plain elements");

    struct alignas(16) Header {
        std::int64_t count;
        std::int32_t lockWord;
    };

public:
    ASharedArray() noexcept = default;

    // Storage for `count` elements, not cleared; 0 allocates nothing. An
    // impossible size raises AQVInternalException, a failed allocation
    // std::bad_alloc.
    explicit ASharedArray(std::size_t count)
    {
        if (count == 0)
            return;
        if (count > (std::numeric_limits<std::size_t>::max() - sizeof(Header)) / sizeof(T))
            throw AQVInternalException();
        void* memory = ::operator new(sizeof(Header) + count * sizeof(T));
        header_ = ::new (memory) Header{1, 0};
    }

    ASharedArray(ASharedArray const& other) noexcept : header_(other.header_) { AddHolder(); }
    ASharedArray(ASharedArray&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}

    ASharedArray& operator=(ASharedArray const& other) noexcept
    {
        ASharedArray copy(other);
        Swap(copy);
        return *this;
    }

    ASharedArray& operator=(ASharedArray&& other) noexcept
    {
        ASharedArray taken(std::move(other));
        Swap(taken);
        return *this;
    }

    ~ASharedArray() { DropHolder(); }

    // Lets go of this holder's share; the last holder frees the storage.
    void Reset() noexcept
    {
        DropHolder();
        header_ = nullptr;
    }

    void Swap(ASharedArray& other) noexcept { std::swap(header_, other.header_); }

    T* Get() const noexcept { return header_ == nullptr ? nullptr : reinterpret_cast<T*>(header_ + 1); }

    // The number of holders of the storage; 0 without storage.
    long UseCount() const noexcept
    {
        if (header_ == nullptr)
            return 0;
        QVCriticalRegion region(&header_->lockWord);
        return static_cast<long>(header_->count);
    }

    explicit operator bool() const noexcept { return header_ != nullptr; }

private:
    void AddHolder() noexcept
    {
        if (header_ == nullptr)
            return;
        QVCriticalRegion region(&header_->lockWord);
        ++header_->count;
    }

    void DropHolder() noexcept
    {
        if (header_ == nullptr)
            return;
        bool last;
        {
            QVCriticalRegion region(&header_->lockWord);
            last = --header_->count == 0;
        }
        if (last) {
            header_->~Header();
            ::operator delete(header_);
        }
    }

    Header* header_ = nullptr;
};

}  // namespace com_trv_cups_disc_printer_util_1_0_0

#endif
