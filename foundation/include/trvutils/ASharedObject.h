// Reference-counted driver objects: ASharedObject<T> adds a count to a
// concrete class whose interface declares Retain() and Release();
// ASharedObjectPtr<T> holds such an object through its interface.
#ifndef TRVUTILS_ASHAREDOBJECT_H
#define TRVUTILS_ASHAREDOBJECT_H

#include <cstdint>
#include <new>
#include <utility>

// The count is a plain counter: an object is retained and released by one
// thread at a time.
template <class T>
class ASharedObject : public T {
public:
    // Allocates without throwing and constructs T with `args`; answers null
    // when memory runs out or the constructor throws (nothing leaks).
    template <class... Args>
    static ASharedObject* Create(Args&&... args) noexcept
    {
        try {
            return new (std::nothrow) ASharedObject(std::forward<Args>(args)...);
        } catch (...) {
            return nullptr;
        }
    }

    long Retain() { return static_cast<long>(++count_); }

    long Release()
    {
        if (count_ == 1) {
            count_ = 0;
            delete this;
            return 0;
        }
        return static_cast<long>(--count_);
    }

    virtual ~ASharedObject() = default;

    ASharedObject(ASharedObject const&) = delete;
    ASharedObject& operator=(ASharedObject const&) = delete;

protected:
    template <class... Args>
    explicit ASharedObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

private:
    std::int64_t count_ = 1;
};

// Holds one reference to a shared object through its interface T.
template <class T>
class ASharedObjectPtr {
public:
    ASharedObjectPtr() noexcept = default;
    ASharedObjectPtr(std::nullptr_t) noexcept {}

    // With `retain` set the pointer is retained; clear, a reference the caller
    // already owns (as from Create) is adopted.
    ASharedObjectPtr(T* object, bool retain) noexcept : object_(object)
    {
        if (retain && object_ != nullptr)
            object_->Retain();
    }

    ASharedObjectPtr(ASharedObjectPtr const& other) noexcept : ASharedObjectPtr(other.object_, true) {}
    ASharedObjectPtr(ASharedObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

    ASharedObjectPtr& operator=(ASharedObjectPtr const& other) noexcept
    {
        Reset(other.object_, true);
        return *this;
    }

    ASharedObjectPtr& operator=(ASharedObjectPtr&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.object_, nullptr), false);
        return *this;
    }

    ~ASharedObjectPtr()
    {
        if (object_ != nullptr)
            object_->Release();
    }

    // Retains the new object first and releases the old one last, so
    // resetting to the held object is safe.
    void Reset(T* object = nullptr, bool retain = true) noexcept
    {
        if (retain && object != nullptr)
            object->Retain();
        T* old = std::exchange(object_, object);
        if (old != nullptr)
            old->Release();
    }

    T* Get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

#endif
