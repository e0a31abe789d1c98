// The thread that runs the run loop of every discovery object of the
// process: made by the first discovery object, stopped and deleted with the
// last. Work handed to it runs under its recursive lock.
#ifndef TRV_USBACCESS_DISCOVERYTHREAD_H
#define TRV_USBACCESS_DISCOVERYTHREAD_H

#include "Locks.h"
#include "WorkerThread.h"

#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace si {

class DiscoveryThread : public WorkerThread {
 public:
  using Function = void (*)(void* context);

  DiscoveryThread() = default;
  ~DiscoveryThread() override;
  DiscoveryThread(const DiscoveryThread&) = delete;
  DiscoveryThread& operator=(const DiscoveryThread&) = delete;

  // Add and drop a user; the first starts the thread and waits for its run
  // loop, the last stops it and waits for it to end. Acquire answers
  // false when the thread or its run loop cannot be made.
  bool Acquire();
  void Release();
  // Runs `function` on the thread under its lock and returns after it ran;
  // on the thread itself it runs at once. False when it cannot be scheduled.
  bool Perform(Function function, void* context);
  // Stops the run loop, then sets the flag; from the thread itself too.
  void RequestStop() override;
  CFRunLoopRef RunLoop() const { return runLoop_.load(); }
  Lock& ThreadLock() { return lock_; }
  unsigned Users() const { return users_; }

 protected:
  int Run() override;

 private:
  std::atomic<CFRunLoopRef> runLoop_{nullptr};
  unsigned users_ = 0;
  POSIXRecursiveMutex lock_;
  std::mutex startMutex_;
  std::condition_variable started_;
  bool startDone_ = false;
};

// The shared thread, made by the first caller; null when it cannot run.
DiscoveryThread* AcquireDiscoveryThread();
void ReleaseDiscoveryThread();

}  // namespace si

#endif
