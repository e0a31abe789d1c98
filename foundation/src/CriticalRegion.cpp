#include <trvutils/CriticalRegion.h>

#include <sched.h>

namespace {

// The plain pair: one thread, so flagging the word is enough. The stores are
// atomic so that the pair may be switched while a thread is inside a region.
void PlainBegin(std::int32_t* word)
{
    __atomic_store_n(word, 1, __ATOMIC_RELAXED);
}

void PlainEnd(std::int32_t* word)
{
    __atomic_store_n(word, 0, __ATOMIC_RELAXED);
}

// The spin-lock pair: test-and-set, yielding the processor between tries.
void SpinBegin(std::int32_t* word)
{
    while (__atomic_exchange_n(word, 1, __ATOMIC_ACQUIRE) != 0) {
        sched_yield();
    }
}

void SpinEnd(std::int32_t* word)
{
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
}

std::int32_t gRegistrationLock = 0;
std::int32_t gRegisteredThreads = 0;  // guarded by gRegistrationLock

void SetHooks(QVCriticalRegionHook begin, QVCriticalRegionHook end)
{
    __atomic_store_n(&__begin_critical_region, begin, __ATOMIC_RELEASE);
    __atomic_store_n(&__end_critical_region, end, __ATOMIC_RELEASE);
}

}  // namespace

extern "C" {

QVCriticalRegionHook __begin_critical_region = PlainBegin;
QVCriticalRegionHook __end_critical_region = PlainEnd;

void __qv_register_thread(void)
{
    SpinBegin(&gRegistrationLock);
    SetHooks(SpinBegin, SpinEnd);
    if (gRegisteredThreads++ == 0)
        SetHooks(PlainBegin, PlainEnd);
    SpinEnd(&gRegistrationLock);
}

void __qv_unregister_thread(void)
{
    SpinBegin(&gRegistrationLock);
    SetHooks(SpinBegin, SpinEnd);
    if (static_cast<std::uint32_t>(--gRegisteredThreads) < 2)
        SetHooks(PlainBegin, PlainEnd);
    SpinEnd(&gRegistrationLock);
}
}
