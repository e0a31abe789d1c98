// The owner of one reference to an object of the runtime, released when the
// owner goes or takes another.
#ifndef TRV_QVUTILITY_KLDOBJECTOWNER_H
#define TRV_QVUTILITY_KLDOBJECTOWNER_H

#include <objcruntime/Runtime.h>

#include <utility>

namespace kld::utility {

template <class T>
class KLDObjectOwner {
public:
    // Adopts `object` (no retain); null is allowed.
    explicit KLDObjectOwner(T* object = nullptr) noexcept : object_(object) {}
    ~KLDObjectOwner() { reset(); }
    KLDObjectOwner(KLDObjectOwner&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    KLDObjectOwner& operator=(KLDObjectOwner&& other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    KLDObjectOwner(const KLDObjectOwner&) = delete;
    KLDObjectOwner& operator=(const KLDObjectOwner&) = delete;

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Adopts `object`, releasing the one held before.
    void reset(T* object = nullptr) noexcept
    {
        T* old = std::exchange(object_, object);
        if (old)
            old->release();
    }

private:
    T* object_;
};

}  // namespace kld::utility

#endif
