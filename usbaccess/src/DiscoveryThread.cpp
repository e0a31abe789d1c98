#include "DiscoveryThread.h"

#include "CocoaWrapper.h"

#include <new>

namespace si {
namespace {

DiscoveryThread* gShared = nullptr;  // guarded by DiscoveryThreadLock()

void Nothing(CFRunLoopTimerRef, void*) {}

struct PerformRecord {
  DiscoveryThread* thread;
  DiscoveryThread::Function function;
  void* context;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

void PerformCallout(CFRunLoopTimerRef, void* info) {
  auto* record = static_cast<PerformRecord*>(info);
  {
    LockHolder hold(record->thread->ThreadLock());
    record->function(record->context);
  }
  std::lock_guard<std::mutex> hold(record->mutex);
  record->finished = true;
  record->done.notify_all();
}

}  // namespace

DiscoveryThread::~DiscoveryThread() {
  users_ = 0;
  // Here, where the run loop's stop is still this class's.
  if (Running()) Stop(true);
}

int DiscoveryThread::Run() {
  ScopedAutoreleasePool pool;
  CFRunLoopTimerRef keepAlive =
      CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 1000.0, 1000.0, 0, 0, Nothing, nullptr);
  CFRunLoopRef runLoop = CFRunLoopGetCurrent();
  if (keepAlive) CFRunLoopAddTimer(runLoop, keepAlive, kCFRunLoopDefaultMode);
  {
    std::lock_guard<std::mutex> hold(startMutex_);
    runLoop_.store(keepAlive ? runLoop : nullptr);
    startDone_ = true;
    started_.notify_all();
  }
  if (!keepAlive) return -1;
  while (!StopRequested())
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false);
  {
    // Under the mutex a stop request wakes the run loop with: once this
    // thread ends, its run loop is gone.
    std::lock_guard<std::mutex> hold(startMutex_);
    runLoop_.store(nullptr);
  }
  CFRunLoopTimerInvalidate(keepAlive);
  CFRelease(keepAlive);
  return 0;
}

bool DiscoveryThread::Acquire() {
  LockHolder hold(lock_);
  if (users_ == 0) {
    {
      std::lock_guard<std::mutex> reset(startMutex_);
      startDone_ = false;
    }
    if (Start() != 0) return false;
    std::unique_lock<std::mutex> wait(startMutex_);
    started_.wait(wait, [this] { return startDone_; });
    if (!runLoop_.load()) {
      wait.unlock();
      Join();
      return false;
    }
  }
  ++users_;
  return true;
}

void DiscoveryThread::Release() {
  {
    LockHolder hold(lock_);
    if (users_ == 0 || --users_ > 0) return;
  }
  // Without the lock: work still queued on the thread takes it. Asked from
  // the thread itself, the stop does not wait on itself.
  Stop(!OnThread());
}

void DiscoveryThread::RequestStop() {
  // The flag first: the run loop looks at it each time it returns.
  WorkerThread::RequestStop();
  // The run loop is the thread's: it lives while the thread has not taken
  // it back under this mutex.
  std::lock_guard<std::mutex> hold(startMutex_);
  if (CFRunLoopRef loop = runLoop_.load()) {
    CFRunLoopStop(loop);
    CFRunLoopWakeUp(loop);
  }
}

bool DiscoveryThread::Perform(Function function, void* context) {
  CFRunLoopRef runLoop = runLoop_.load();
  if (!runLoop) return false;
  if (OnThread()) {
    LockHolder hold(lock_);
    function(context);
    return true;
  }
  auto* record = new (std::nothrow) PerformRecord{this, function, context, {}, {}, false};
  if (!record) return false;
  CFRunLoopTimerContext timerContext = {0, record, nullptr, nullptr, nullptr};
  CFRunLoopTimerRef timer =
      CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0, PerformCallout, &timerContext);
  if (!timer) {
    delete record;
    return false;
  }
  {
    // The run loop lives while the thread has not taken it back under this
    // mutex; the work it runs may end the thread before the wake-up.
    std::lock_guard<std::mutex> hold(startMutex_);
    runLoop = runLoop_.load();
    if (!runLoop) {
      CFRelease(timer);
      delete record;
      return false;
    }
    CFRunLoopAddTimer(runLoop, timer, kCFRunLoopDefaultMode);
    CFRunLoopWakeUp(runLoop);
  }
  {
    // Callers hold none of the thread's locks here: the function takes it.
    std::unique_lock<std::mutex> wait(record->mutex);
    record->done.wait(wait, [record] { return record->finished; });
  }
  CFRunLoopTimerInvalidate(timer);
  CFRelease(timer);
  delete record;
  return true;
}

DiscoveryThread* AcquireDiscoveryThread() {
  LockHolder hold(DiscoveryThreadLock());
  if (!gShared) {
    gShared = new (std::nothrow) DiscoveryThread;
    if (!gShared) return nullptr;
    gShared->SetDetached(true);
  }
  if (!gShared->Acquire()) return nullptr;
  return gShared;
}

void ReleaseDiscoveryThread() {
  LockHolder hold(DiscoveryThreadLock());
  if (!gShared) return;
  gShared->Release();
  if (gShared->Users() == 0) {
    delete gShared;
    gShared = nullptr;
  }
}

}  // namespace si
