/*
 * Ties repeating CoreFoundation timers to the current run loop and ends them.
 */
#include "RunLoopTimers.h"

namespace dot4 {

CFRunLoopTimerRef Dot4TimerCreate(CFTimeInterval interval, CFRunLoopTimerCallBack callout, void* info) {
  if (!callout || !info) return nullptr;
  // Without a retain callback the timer only borrows `info`, which must outlive it.
  CFRunLoopTimerContext context{0, info, nullptr, nullptr, nullptr};
  CFRunLoopTimerRef timer =
      CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), interval, 0, 0, callout, &context);
  if (timer) CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
  return timer;
}

void Dot4TimerRemove(CFRunLoopTimerRef timer) {
  if (!timer) return;
  // Invalidating precedes dropping the creator's reference.
  CFRunLoopTimerInvalidate(timer);
  CFRelease(timer);
}

}  // namespace dot4
