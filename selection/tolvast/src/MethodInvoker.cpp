/*
 * Carries calls from any thread to one run loop. applyInvocation puts a function in a locked queue
 * and signals a run-loop source; the run loop then calls Perform, which runs the queued functions
 * in order. Functions queued before setupOnRunLoop wait until a run loop is given.
 */
#include <Tolvast/MethodInvoker.h>

#include <CoreFoundation/CFNotificationCenter.h>

namespace tolvast {

const CFStringRef kRKPrinterFoundNotification = CFSTR("RKPrinterDidFound");
const CFStringRef kRKPrinterLostNotification = CFSTR("RKPronterDidLost");

MethodInvoker::MethodInvoker() {
  CFRunLoopSourceContext context{};
  context.info = this;
  context.perform = &MethodInvoker::Perform;
  source_ = CFRunLoopSourceCreate(nullptr, 0, &context);
}

MethodInvoker::~MethodInvoker() {
  if (runLoop_ != nullptr) {
    CFRunLoopRemoveSource(runLoop_, source_, kCFRunLoopDefaultMode);
    CFRelease(runLoop_);
  }
  CFRunLoopSourceInvalidate(source_);
  CFRelease(source_);
}

MethodInvoker* MethodInvoker::sharedInvoker() {
  static MethodInvoker* invoker = new MethodInvoker();
  return invoker;
}

void MethodInvoker::setupOnRunLoop(CFRunLoopRef runLoop) {
  std::lock_guard<std::mutex> hold(lock_);
  // Setting the same run loop again changes nothing, so the source is not added twice.
  if (runLoop == runLoop_) return;
  if (runLoop_ != nullptr) {
    CFRunLoopRemoveSource(runLoop_, source_, kCFRunLoopDefaultMode);
    CFRelease(runLoop_);
  }
  runLoop_ = runLoop;
  if (runLoop_ == nullptr) return;
  CFRetain(runLoop_);
  CFRunLoopAddSource(runLoop_, source_, kCFRunLoopDefaultMode);
  // Calls that waited for a run loop run now.
  if (!queue_.empty()) {
    CFRunLoopSourceSignal(source_);
    CFRunLoopWakeUp(runLoop_);
  }
}

void MethodInvoker::applyInvocation(std::function<void()> invocation) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(std::move(invocation));
  CFRunLoopSourceSignal(source_);
  if (runLoop_ != nullptr) CFRunLoopWakeUp(runLoop_);
}

void MethodInvoker::Perform(void* info) {
  auto* self = static_cast<MethodInvoker*>(info);
  std::deque<std::function<void()>> calls;
  {
    // The queue is emptied under the lock but the calls run without it, so a call may itself use
    // applyInvocation without deadlock; what it adds waits for another pass.
    std::lock_guard<std::mutex> hold(self->lock_);
    calls.swap(self->queue_);
  }
  for (auto& call : calls)
    call();
}

// Delivery happens on whatever run loop the shared invoker was given. Name and object are retained
// here and released after posting, since the caller may drop them before that.
void postInMainThreadNotification(CFStringRef name, CFTypeRef object) {
  if (name != nullptr) CFRetain(name);
  if (object != nullptr) CFRetain(object);
  MethodInvoker::sharedInvoker()->applyInvocation([name, object] {
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), name, object, nullptr, true);
    if (name != nullptr) CFRelease(name);
    if (object != nullptr) CFRelease(object);
  });
}

}  // namespace tolvast
