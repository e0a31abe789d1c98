// The older library's memory blocks: QVGlobalAlloc answers null when memory
// runs out; QVGlobalFree takes what it gave (null is allowed). Tests watch and
// refuse allocations through an observer.
#ifndef LEGACYUTILITY_QVGLOBALALLOC_H
#define LEGACYUTILITY_QVGLOBALALLOC_H

#include <cstddef>

namespace classic {

void* QVGlobalAlloc(std::size_t size) noexcept;
void QVGlobalFree(void* block) noexcept;

class QVGlobalAllocObserver {
public:
    // False makes the allocation fail (null).
    virtual bool WillAllocate(std::size_t size) = 0;
    virtual void DidAllocate(void* block, std::size_t size) = 0;
    virtual void WillFree(void* block) = 0;

protected:
    ~QVGlobalAllocObserver() = default;
};

// Installs the observer (null removes it); answers the one before. For tests.
QVGlobalAllocObserver* SetQVGlobalAllocObserver(QVGlobalAllocObserver* observer) noexcept;

}  // namespace classic

#endif
