// The library's locks: plain and recursive POSIX mutexes behind one
// interface, each answering 0, the thread library's error, or -1 when its
// mutex could not be made; and the four locks of the process.
#ifndef TRV_USBACCESS_LOCKS_H
#define TRV_USBACCESS_LOCKS_H

#include <pthread.h>

namespace si {

class Lock {
 public:
  virtual ~Lock() = default;
  virtual int Acquire() = 0;
  virtual int Release() = 0;
  virtual int TryAcquire() = 0;
};

class POSIXMutex : public Lock {
 public:
  POSIXMutex() : POSIXMutex(false) {}
  ~POSIXMutex() override;
  POSIXMutex(const POSIXMutex&) = delete;
  POSIXMutex& operator=(const POSIXMutex&) = delete;
  int Acquire() override { return mutex_ ? pthread_mutex_lock(mutex_) : -1; }
  int Release() override { return mutex_ ? pthread_mutex_unlock(mutex_) : -1; }
  int TryAcquire() override { return mutex_ ? pthread_mutex_trylock(mutex_) : -1; }

 protected:
  explicit POSIXMutex(bool recursive);

 private:
  pthread_mutex_t* mutex_ = nullptr;
};

class POSIXRecursiveMutex : public POSIXMutex {
 public:
  POSIXRecursiveMutex() : POSIXMutex(true) {}
};

// Holds a lock for a scope; Held() tells whether acquiring succeeded.
class LockHolder {
 public:
  explicit LockHolder(Lock& lock) : lock_(lock), held_(lock.Acquire() == 0) {}
  ~LockHolder() {
    if (held_) lock_.Release();
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Held() const { return held_; }

 private:
  Lock& lock_;
  bool held_;
};

// The process's locks, made in this order when the library is loaded.
Lock& DiscoveryThreadLock();  // recursive: guards the shared discovery thread
Lock& AddressHelperLock();    // the name-resolution helper and the system databases
Lock& PlugInRegistryLock();   // loading the address plug-ins
Lock& DescriptionLibraryLock();

}  // namespace si

#endif
