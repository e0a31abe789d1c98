// The reference count of the older library's creatable objects: one block
// from QVGlobalAlloc per object ("CRAlloc failed" when there is none), a
// count that starts at 1 and changes inside a critical region, and a final
// step before the last release destroys the object.
#ifndef TICKETSETTINGS_ACREATABLE_H
#define TICKETSETTINGS_ACREATABLE_H

#include <legacyutility/ClassicTypes.h>
#include <legacyutility/QVGlobalAlloc.h>

#include <cstddef>
#include <cstdint>

namespace classic {

template <class Interface>
class ACreatable : public Interface {
public:
    ACreatable(ACreatable const&) = delete;
    ACreatable& operator=(ACreatable const&) = delete;

    long Retain() override
    {
        QVCriticalRegion const region(&regionWord_);
        return ++count_;
    }
    long Release() override
    {
        std::int32_t left;
        {
            QVCriticalRegion const region(&regionWord_);
            left = --count_;
        }
        if (left == 0) {
            Final();
            delete this;
        }
        return left;
    }
    long GetRetainCount() override
    {
        QVCriticalRegion const region(&regionWord_);
        return count_;
    }

    static void* operator new(std::size_t size)
    {
        void* const block = QVGlobalAlloc(size);
        if (block == nullptr)
            throw AQVInternalException("CRAlloc failed", 0, nullptr);
        return block;
    }
    static void operator delete(void* block) noexcept { QVGlobalFree(block); }

protected:
    ACreatable() = default;
    ~ACreatable() override = default;
    // Runs once before the last release destroys the object.
    virtual void Final() {}

private:
    std::int32_t count_ = 1;
    std::int32_t regionWord_ = 0;
};

}  // namespace classic

#endif
