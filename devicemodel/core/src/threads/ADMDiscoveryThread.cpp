// The discovery thread: a detached worker that runs a run loop and executes
// the actions other threads hand to it, one at a time, under its lock.
#include <Core/DMThreads.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <new>
#include <utility>

namespace {

OBJC_REGISTER_CLASS(kADMDiscoveryThread, {"ADMDiscoveryThread", "ADMWorkerThread", nullptr, {}, {}});

// One handed-over action; freed on the discovery thread after it ran.
struct ActionRecord {
  void* argument;
  ObjectOwner<ADMPOSIXMutex> completion;
  ADMDiscoveryThread* thread;
  DMDiscoveryAction action;
};

CFRunLoopTimerRef FireNow(CFRunLoopTimerCallBack callback, void* info) {
  CFRunLoopTimerContext context{0, info, nullptr, nullptr, nullptr};
  return CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 0, 0, 0, callback, &context);
}

}  // namespace

void ADMDiscoveryThread_DummyCallback(CFRunLoopTimerRef, void*) {}

void ADMDiscoveryThread_ActionCallback(CFRunLoopTimerRef, void* info) {
  auto* record = static_cast<ActionRecord*>(info);
  record->thread->lock_->lock();
  record->action(record->argument);
  record->thread->lock_->unlock();
  record->completion->unlock();  // wakes a waiting caller
  delete record;
}

void ADMDiscoveryThread_StopRunLoop(void* runLoop) {
  if (runLoop) CFRunLoopStop(static_cast<CFRunLoopRef>(runLoop));
}

ADMDiscoveryThread::ADMDiscoveryThread() : lock_(ADMPOSIXMutex::newRecursiveMutex()) { setRunDetached(); }

ADMDiscoveryThread* ADMDiscoveryThread::newThread() {
  ObjectOwner<ADMDiscoveryThread> thread(new ADMDiscoveryThread());
  return thread->start() == 0 ? thread.take() : nullptr;
}

ADMDiscoveryThread::~ADMDiscoveryThread() {
  lock_->lock();
  if (running_) stop();
  lock_->unlock();
}

CFRunLoopRef ADMDiscoveryThread::runLoop() {
  std::lock_guard<std::mutex> guard(loopGuard_);
  return runLoop_;
}

ADMPOSIXMutex* ADMDiscoveryThread::performAction(DMDiscoveryAction action, void* argument) {
  if (!action) return nullptr;
  auto* record = new (std::nothrow) ActionRecord{argument, ObjectOwner<ADMPOSIXMutex>(), this, action};
  if (!record) return nullptr;
  record->completion.reset(ADMPOSIXMutex::newMutex());
  record->completion->lock();
  TRVCFOwner<CFRunLoopTimerRef> timer(FireNow(ADMDiscoveryThread_ActionCallback, record));
  TRVCFOwner<CFRunLoopRef> loop;
  {
    std::lock_guard<std::mutex> guard(loopGuard_);
    if (runLoop_) *loop.out() = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(runLoop_)));
  }
  if (!timer || !loop) {
    timer = TRVCFOwner<CFRunLoopTimerRef>();
    loop = TRVCFOwner<CFRunLoopRef>();
    record->completion->unlock();
    delete record;
    return nullptr;
  }
  // The caller's reference; the record keeps its own until the action ran.
  auto completion = ObjectOwner<ADMPOSIXMutex>::Retained(record->completion);
  CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
  return completion.take();
}

void ADMDiscoveryThread::signalForStop() {
  ADMWorkerThread::signalForStop();
  CFRunLoopRef loop = runLoop();
  if (!loop) return;
  if (loop == CFRunLoopGetCurrent()) {
    CFRunLoopStop(loop);
    return;
  }
  if (ObjectOwner<ADMPOSIXMutex> completion{performAction(ADMDiscoveryThread_StopRunLoop, loop)}) {
    // The stopping thread holds the lock once; the stop action needs it.
    lock_->unlock();
    completion->lock();
    lock_->lock();
    completion->unlock();
  }
}

void* ADMDiscoveryThread::run() {
  // A timer that fires at the first pass and then every 1000 seconds keeps
  // the loop from running empty.
  CFRunLoopTimerContext context{0, nullptr, nullptr, nullptr, nullptr};
  TRVCFOwner<CFRunLoopTimerRef> timer(
      CFRunLoopTimerCreate(nullptr, 1000.0, 1000.0, 0, 0, ADMDiscoveryThread_DummyCallback, &context));
  if (!timer) {
    sync_->unlock();
    return nullptr;
  }
  CFRunLoopRef loop = CFRunLoopGetCurrent();
  {
    std::lock_guard<std::mutex> guard(loopGuard_);
    runLoop_ = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(loop)));
  }
  CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
  sync_->unlock();  // start signal: the loop has its timer
  CFRunLoopRun();
  CFRunLoopTimerInvalidate(timer);
  timer = TRVCFOwner<CFRunLoopTimerRef>();
  TRVCFOwner<CFRunLoopRef> retained;  // the reference runLoop_ held
  {
    std::lock_guard<std::mutex> guard(loopGuard_);
    retained = TRVCFOwner<CFRunLoopRef>(std::exchange(runLoop_, nullptr));
  }
  return nullptr;
}

void* ADMDiscoveryThread::threadEntry() {
  void* result = run();
  result_ = result;
  running_ = false;
  GiveEndSignal();
  return result;
}
