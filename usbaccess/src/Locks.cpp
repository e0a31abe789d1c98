/*
 * Builds the heap-held pthread mutexes behind the lock interface and hands out the four
 * process-wide ones by reference. A failed construction leaves the pointer null, which the inline
 * methods in the header answer with -1.
 */
#include "Locks.h"

#include <new>

namespace si {

POSIXMutex::POSIXMutex(bool recursive) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return;
  // If the recursive type can't be set, no mutex is made: a plain one could deadlock a thread that
  // locks twice.
  if (!recursive || pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0) {
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex && pthread_mutex_init(mutex, &attributes) == 0) {
      mutex_ = mutex;
    } else {
      delete mutex;
    }
  }
  pthread_mutexattr_destroy(&attributes);
}

POSIXMutex::~POSIXMutex() {
  if (mutex_) {
    pthread_mutex_destroy(mutex_);
    delete mutex_;
  }
}

namespace {

// Made at load time in this order; they live as long as the library.
POSIXRecursiveMutex gDiscoveryThreadLock;
POSIXMutex gAddressHelperLock;
POSIXMutex gPlugInRegistryLock;
POSIXMutex gDescriptionLibraryLock;

}  // namespace

Lock& DiscoveryThreadLock() { return gDiscoveryThreadLock; }
Lock& AddressHelperLock() { return gAddressHelperLock; }
Lock& PlugInRegistryLock() { return gPlugInRegistryLock; }
Lock& DescriptionLibraryLock() { return gDescriptionLibraryLock; }

}  // namespace si
