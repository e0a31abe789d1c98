/* A stand-in pool facility for the tests: it counts the pools that are open. */
#include <stdatomic.h>

#define EXPORT __attribute__((visibility("default")))

static atomic_int open_pools;

EXPORT void* AutoreleasePoolStart(void) {
  atomic_fetch_add(&open_pools, 1);
  return (void*)&open_pools;
}

EXPORT void AutoreleasePoolStop(void* pool) {
  if (pool == (void*)&open_pools) atomic_fetch_sub(&open_pools, 1);
}

EXPORT int CocoaWrapperOpenPools(void) { return atomic_load(&open_pools); }
