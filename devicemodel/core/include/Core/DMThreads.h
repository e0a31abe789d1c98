// Threads and locks of the device model: the lock protocol IDMLock and its
// POSIX lock, worker threads that are joined or waited for through a start
// and end handshake, the shared discovery thread that runs a run loop and
// executes actions other threads hand to it, and the helper that
// invalidates a timer on its own loop's thread.
#ifndef TRV_DEVICEMODEL_CORE_DMTHREADS_H
#define TRV_DEVICEMODEL_CORE_DMTHREADS_H

#include <Core/DMExport.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// lock, unlock, trylock: 0 on success, otherwise an error number.
class DM_EXPORT IDMLock {
 public:
  virtual ~IDMLock() = default;
  virtual int lock() = 0;
  virtual int unlock() = 0;
  virtual int trylock() = 0;
};

// A lock. The plain kind is a binary semaphore: one thread may take it and
// another release it (the handshakes below rely on that). The recursive kind
// is a recursive POSIX mutex, released by the thread that holds it.
class DM_EXPORT ADMPOSIXMutex : public objc::Object, public IDMLock {
 public:
  static ADMPOSIXMutex* newMutex() { return new ADMPOSIXMutex(false); }
  static ADMPOSIXMutex* newRecursiveMutex() { return new ADMPOSIXMutex(true); }
  explicit ADMPOSIXMutex(bool recursive = false);
  ~ADMPOSIXMutex() override;
  int lock() override;
  int unlock() override;
  int trylock() override;  // EBUSY without waiting when held

 private:
  const bool recursive_;
  pthread_mutex_t* mutex_ = nullptr;  // the recursive kind
  std::mutex state_;                  // the plain kind: a flag under a mutex
  std::condition_variable released_;
  bool held_ = false;
};

class DM_EXPORT ADMWorkerThread : public objc::Object {
 public:
  ADMWorkerThread() = default;
  ~ADMWorkerThread() override;  // does not stop a running thread
  // Before start: the thread is created detached and waited for through the
  // start and end signals.
  void setRunDetached();
  // 0, -1 when a thread runs already or its attributes cannot be made, or the
  // creation's error number. A detached start returns once the thread began.
  int start();
  // signalForStop, then waits for the end; the thread's result. Never on the
  // worker's own thread.
  void* stop();
  virtual void signalForStop() { shouldStop_ = true; }
  bool shouldStop() const { return shouldStop_; }
  bool runDetached() const { return runDetached_; }
  // The thread's work; the base raises objc::NSException.
  virtual void* run();
  virtual void* threadEntry();

 protected:
  std::atomic<bool> running_{false};  // a thread is recorded (_thread)
  ObjectOwner<ADMPOSIXMutex> sync_;   // start and end signal (_sync)
  // The starter has taken the start signal: only then may the thread give
  // its end signal, which the binary semaphore would otherwise merge into it.
  std::atomic<bool> startTaken_{false};
  void* result_ = nullptr;  // what run answered (_result)
  void GiveEndSignal();

 private:
  static void* ThreadProcedure(void* self);
  pthread_t thread_{};
  bool joinable_ = false;  // a joinable thread not yet joined
  std::atomic<bool> runDetached_{false};
  std::atomic<bool> shouldStop_{false};
};

// An action handed to the discovery thread.
typedef void (*DMDiscoveryAction)(void* argument);

class DM_EXPORT ADMDiscoveryThread : public ADMWorkerThread {
 public:
  // A running discovery thread (its run loop has its timer), or null.
  static ADMDiscoveryThread* newThread();
  ~ADMDiscoveryThread() override;  // stops the thread and waits for its end
  // Runs `action(argument)` on the thread, under its lock, after the actions
  // handed over before. Answers the completion lock, held until the action
  // ran (the caller may lock it to wait, then releases it), or null when
  // nothing was scheduled.
  ADMPOSIXMutex* performAction(DMDiscoveryAction action, void* argument);
  int lock() { return lock_->lock(); }
  int unlock() { return lock_->unlock(); }
  IDMLock* lockObject() { return lock_; }
  CFRunLoopRef runLoop();  // not retained; null when the loop does not run
  void signalForStop() override;
  void* run() override;
  void* threadEntry() override;

 private:
  ADMDiscoveryThread();
  ObjectOwner<ADMPOSIXMutex> lock_;  // recursive; every action runs under it
  std::mutex loopGuard_;
  CFRunLoopRef runLoop_ = nullptr;  // retained while set
  friend void ADMDiscoveryThread_ActionCallback(CFRunLoopTimerRef, void*);
};
DM_EXPORT void ADMDiscoveryThread_DummyCallback(CFRunLoopTimerRef timer, void* info);
DM_EXPORT void ADMDiscoveryThread_ActionCallback(CFRunLoopTimerRef timer, void* info);
DM_EXPORT void ADMDiscoveryThread_StopRunLoop(void* runLoop);

// Invalidates a timer on the thread of the loop it runs in.
class DM_EXPORT ADMInvalidateHelper : public objc::Object {
 public:
  ADMInvalidateHelper();
  ~ADMInvalidateHelper() override;
  // Takes over the caller's reference of the timer. False when an argument
  // is missing or an invalidation is under way; otherwise waits until the
  // loop's thread invalidated it. Never on that thread.
  bool invalidateTimer(CFRunLoopTimerRef timer, CFRunLoopRef runLoop, CFStringRef mode);
  void invalidateCallback();

 private:
  ObjectOwner<ADMPOSIXMutex> lock_;
  std::atomic<CFRunLoopTimerRef> timer_{nullptr};
};
DM_EXPORT void ADMInvalidateHelper_InvalidateCallback(CFRunLoopTimerRef timer, void* info);

extern "C" {
// Whether the protocol declares the operation as a required instance method.
DM_EXPORT Boolean DMProtocolHasSelector(const objc::Protocol* protocol, objc::SEL selector);
// The protocol's name (the caller releases it); "" when it has none.
DM_EXPORT CFStringRef DMGetProtocolName(const objc::Protocol* protocol);
// Runs once when the framework is loaded.
DM_EXPORT void DMCoreInit(void);
}

#endif
