// Hands work from any thread to the thread of one run loop: calls queue in
// the order they are sent and run on that run loop, in its default mode.
// Calls sent before the invoker is set up on a run loop wait until it is.
#ifndef TOLVAST_METHODINVOKER_H
#define TOLVAST_METHODINVOKER_H

#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>

#include <deque>
#include <functional>
#include <mutex>

namespace tolvast {

class MethodInvoker {
 public:
  MethodInvoker();
  ~MethodInvoker();
  MethodInvoker(const MethodInvoker&) = delete;
  MethodInvoker& operator=(const MethodInvoker&) = delete;

  // The process-wide invoker; the first call must come before worker
  // threads use it.
  static MethodInvoker* sharedInvoker();

  // Attaches the invoker to `runLoop` (leaving the previous one).
  void setupOnRunLoop(CFRunLoopRef runLoop);
  // Queues the call; returns at once.
  void applyInvocation(std::function<void()> invocation);

 private:
  static void Perform(void* info);
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;
  CFRunLoopSourceRef source_ = nullptr;
  CFRunLoopRef runLoop_ = nullptr;  // retained while attached
};

// Posts the notification on the local center from the shared invoker's run
// loop (the main one); the object is retained until then.
void postInMainThreadNotification(CFStringRef name, CFTypeRef object);

// The selector's notifications of found and lost printers (names kept as
// the receiving applications spell them).
extern const CFStringRef kRKPrinterFoundNotification;
extern const CFStringRef kRKPrinterLostNotification;

}  // namespace tolvast

#endif
