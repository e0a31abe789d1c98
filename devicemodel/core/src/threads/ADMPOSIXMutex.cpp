// Locks: a binary semaphore (plain) or a recursive POSIX mutex.
#include <Core/DMThreads.h>

#include <errno.h>

#include <cstdlib>

namespace {
OBJC_REGISTER_CLASS(kADMPOSIXMutex,
                    {"ADMPOSIXMutex",
                     nullptr,
                     []() -> objc::Object* { return new ADMPOSIXMutex(false); },
                     {"IDMLock"},
                     {objc::Method<&ADMPOSIXMutex::lock>("lock"), objc::Method<&ADMPOSIXMutex::unlock>("unlock"),
                      objc::Method<&ADMPOSIXMutex::trylock>("trylock")}});
const objc::Protocol* const kIDMLock = objc::objc_registerProtocol(
    "IDMLock", {{"lock", "i@:", true, true}, {"unlock", "i@:", true, true}, {"trylock", "i@:", true, true}});
}  // namespace

ADMPOSIXMutex::ADMPOSIXMutex(bool recursive) : recursive_(recursive) {
  // The plain kind needs no POSIX mutex; it works with `held_`, `state_` and `released_` alone.
  if (!recursive_) return;
  auto* m = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  pthread_mutexattr_t attributes;
  if (!m) return;
  if (pthread_mutexattr_init(&attributes) != 0) {
    std::free(m);
    return;
  }
  bool ok =
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 && pthread_mutex_init(m, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  // On failure `mutex_` stays unset, and the recursive lock's operations return -1 instead of
  // using a mutex that was never initialised.
  if (ok)
    mutex_ = m;
  else
    std::free(m);
}

ADMPOSIXMutex::~ADMPOSIXMutex() {
  if (mutex_) {
    pthread_mutex_destroy(mutex_);
    std::free(mutex_);
  }
}

int ADMPOSIXMutex::lock() {
  if (recursive_) return mutex_ ? pthread_mutex_lock(mutex_) : -1;
  std::unique_lock<std::mutex> guard(state_);
  // The plain lock records no owner. A thread that locks it twice waits until some thread unlocks
  // it, which lets one thread wait for another's signal. The condition is tested again after each
  // wake-up, so a spurious one does no harm.
  released_.wait(guard, [this] { return !held_; });
  held_ = true;
  return 0;
}

int ADMPOSIXMutex::unlock() {
  if (recursive_) return mutex_ ? pthread_mutex_unlock(mutex_) : -1;
  // Notified under the mutex: a waiter that wakes may free this lock at once.
  std::lock_guard<std::mutex> guard(state_);
  // Unlocks do not add up: a second one without a lock in between returns EPERM and leaves the
  // lock free for just one taker.
  if (!held_) return EPERM;
  held_ = false;
  released_.notify_one();
  return 0;
}

int ADMPOSIXMutex::trylock() {
  if (recursive_) return mutex_ ? pthread_mutex_trylock(mutex_) : -1;
  std::lock_guard<std::mutex> guard(state_);
  // Never waits for a holder: EBUSY means that the lock is taken, possibly by the calling thread
  // itself.
  if (held_) return EBUSY;
  held_ = true;
  return 0;
}
