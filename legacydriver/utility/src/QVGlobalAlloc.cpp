/*
 * Allocates and frees through malloc and free, with an optional observer that can refuse a request
 * and hears of blocks coming and going.
 */
#include <legacyutility/QVGlobalAlloc.h>

#include <atomic>
#include <cstdlib>

namespace classic {

namespace {

std::atomic<QVGlobalAllocObserver*> gObserver{nullptr};

}  // namespace

void* QVGlobalAlloc(std::size_t size) noexcept
{
    // Loaded once, so both calls reach the same observer even if it is exchanged meanwhile.
    QVGlobalAllocObserver* const observer = gObserver.load();
    if (observer != nullptr && !observer->WillAllocate(size))
        return nullptr;
    // Zero bytes still yield a distinct block, so null means refusal or failure.
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (observer != nullptr && block != nullptr)
        observer->DidAllocate(block, size);
    return block;
}

void QVGlobalFree(void* block) noexcept
{
    if (block == nullptr)
        return;
    if (QVGlobalAllocObserver* const observer = gObserver.load())
        observer->WillFree(block);
    std::free(block);
}

QVGlobalAllocObserver* SetQVGlobalAllocObserver(QVGlobalAllocObserver* observer) noexcept
{
    return gObserver.exchange(observer);
}

}  // namespace classic
