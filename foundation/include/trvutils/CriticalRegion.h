// Critical-region hooks around the changes of shared counts (shared pointers
// and shared arrays of the library and the driver).
//
// While at most one thread is registered the hooks only flag the lock word;
// from the second registered thread on they spin on it.
#ifndef TRVUTILS_CRITICALREGION_H
#define TRVUTILS_CRITICALREGION_H

#include <trvutils/TRVExport.h>

#include <cstdint>

extern "C" {

typedef void (*QVCriticalRegionHook)(std::int32_t* lockWord);

TRV_EXPORT extern QVCriticalRegionHook __begin_critical_region;
TRV_EXPORT extern QVCriticalRegionHook __end_critical_region;

// Counts one more / one less thread that uses shared pointers.
TRV_EXPORT void __qv_register_thread(void);
TRV_EXPORT void __qv_unregister_thread(void);
}

// Brackets one shared-count change: begins the region on `lockWord` for its
// lifetime.
class QVCriticalRegion {
public:
    explicit QVCriticalRegion(std::int32_t* lockWord) noexcept : word_(lockWord)
    {
        __atomic_load_n(&__begin_critical_region, __ATOMIC_ACQUIRE)(word_);
    }
    ~QVCriticalRegion() { __atomic_load_n(&__end_critical_region, __ATOMIC_ACQUIRE)(word_); }

    QVCriticalRegion(QVCriticalRegion const&) = delete;
    QVCriticalRegion& operator=(QVCriticalRegion const&) = delete;

private:
    std::int32_t* word_;
};

// An object's reference count, 1 at first, each change and reading inside
// the count's own critical region. Each call answers the count it leaves.
class QVRegionCount {
public:
    long Increment() noexcept
    {
        QVCriticalRegion region(&lock_);
        return ++count_;
    }
    long Decrement() noexcept
    {
        QVCriticalRegion region(&lock_);
        return --count_;
    }
    long Get() const noexcept
    {
        QVCriticalRegion region(&lock_);
        return count_;
    }

private:
    long count_ = 1;
    mutable std::int32_t lock_ = 0;
};

#endif
