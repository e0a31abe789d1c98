// ACFRef<T>: owner of one retain of a Core Foundation reference.
#ifndef TRVUTILS_ACFREF_H
#define TRVUTILS_ACFREF_H

#include <CoreFoundation/CFBase.h>

#include <utility>

template <class T>
class ACFRef {
public:
    ACFRef() noexcept = default;

    // Adopts `ref` (no retain); null is allowed.
    ACFRef(T ref) noexcept : ref_(ref) {}

    ACFRef(ACFRef const& other) noexcept : ref_(other.ref_)
    {
        if (ref_ != nullptr)
            CFRetain(ref_);
    }

    ACFRef(ACFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}

    ACFRef& operator=(ACFRef const& other) noexcept
    {
        Reset(other.ref_, true);
        return *this;
    }

    ACFRef& operator=(ACFRef&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.ref_, nullptr), false);
        return *this;
    }

    ~ACFRef()
    {
        if (ref_ != nullptr)
            CFRelease(ref_);
    }

    // Retains `ref` when asked (and not null), releases the held reference,
    // then holds `ref`.
    void Reset(T ref = nullptr, bool retain = false) noexcept
    {
        if (retain && ref != nullptr)
            CFRetain(ref);
        T old = std::exchange(ref_, ref);
        if (old != nullptr)
            CFRelease(old);
    }

    // Gives up ownership of the held reference without releasing it.
    T Detach() noexcept { return std::exchange(ref_, nullptr); }

    T Get() const noexcept { return ref_; }
    operator T() const noexcept { return ref_; }

private:
    T ref_ = nullptr;
};

#endif
