// Release pools: objects handed out "for the caller's current pool" are
// released when the innermost pool of the calling thread drains. Pools nest
// per thread; an object handed out on a thread with no pool is released
// when that thread ends.
#ifndef TRV_OBJCRUNTIME_AUTORELEASEPOOL_H
#define TRV_OBJCRUNTIME_AUTORELEASEPOOL_H

#include <objcruntime/Runtime.h>

#include <cstddef>

namespace objc {

class OBJC_EXPORT AutoreleasePool {
 public:
  AutoreleasePool();
  ~AutoreleasePool();  // releases what was added since it was made
  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

 private:
  std::size_t mark_;  // the size of the thread's list when it was made
};

// Adds the caller's reference of `object` to the thread's innermost pool and
// answers the object (null stays null).
OBJC_EXPORT Object* Autorelease(Object* object);

// The objects waiting in the calling thread's pools.
OBJC_EXPORT std::size_t AutoreleasePendingCount();

}  // namespace objc

#endif
