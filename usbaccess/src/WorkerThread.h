// A thread that runs one body, joinable (the default) or detached. A
// detached start returns only once the new thread has begun, and a join of
// a detached thread waits until its body has finished. The body looks at
// StopRequested(); nothing cancels it.
#ifndef TRV_USBACCESS_WORKERTHREAD_H
#define TRV_USBACCESS_WORKERTHREAD_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace si {

class WorkerThread {
 public:
  WorkerThread() = default;
  // A body still running is asked to stop and waited for: it must not
  // outlive the object it runs on. A subclass whose stop needs more than
  // the flag stops its thread in its own destructor.
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // 0, or -21 while a thread runs (until it is joined) or when none can be made.
  int Start();
  // Asks the body to stop; with `wait`, joins it and answers its result,
  // else 0. A thread not waited for stays this object's until a join.
  int Stop(bool wait);
  // Sets the mode while no thread runs; answers the mode in force.
  bool SetDetached(bool detached);
  virtual void RequestStop();
  // Waits for the body and answers its result; 0 when no thread runs.
  int Join();

  bool StopRequested() const { return stopRequested_.load(); }
  bool Running() const;
  // True on the worker's own thread.
  bool OnThread() const;

 protected:
  virtual int Run() = 0;

 private:
  static void* Entry(void* self);

  mutable std::mutex mutex_;  // guards every field below but the stop flag
  std::condition_variable signal_;
  pthread_t thread_{};
  bool running_ = false;   // a thread was started and not yet joined
  bool begun_ = false;     // detached: the thread has begun
  bool finished_ = false;  // the body has returned
  bool detached_ = false;
  int result_ = 0;
  std::atomic<bool> stopRequested_{false};
};

}  // namespace si

#endif
