// Run-loop timers: absolute fire dates, an optional repeat interval,
// invalidation from any thread.
#include <CoreFoundation/CFRunLoop.h>

#include "CFRunLoopInternal.h"

#include <cmath>

namespace {

CFRunLoopTimerRef TimerRef(__CFRunLoopTimer* t) {
  return reinterpret_cast<CFRunLoopTimerRef>(static_cast<__CFObject*>(t));
}

}  // namespace

__CFRunLoopTimer::__CFRunLoopTimer(CFAbsoluteTime date, CFTimeInterval every, CFIndex o, CFRunLoopTimerCallBack call,
                                   const CFRunLoopTimerContext& c)
    : __CFObject(kCFTypeIDRunLoopTimer), fireDate(date), interval(every), order(o), callout(call), context(c) {
  // A null context arrives here zeroed, so there is nothing to retain or release.
  if (context.retain && context.info) context.info = const_cast<void*>(context.retain(context.info));
}

__CFRunLoopTimer::~__CFRunLoopTimer() {
  // Skipped when an invalidation has already released the info, so it is released once.
  if (!infoReleased && context.release && context.info) context.release(context.info);
}

extern "C" {

CFTypeID CFRunLoopTimerGetTypeID(void) { return kCFTypeIDRunLoopTimer; }

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval, CFOptionFlags,
                                       CFIndex order, CFRunLoopTimerCallBack callout, CFRunLoopTimerContext* context) {
  // NaN compares false with everything, so a timer with such a date would never be found due.
  if (!callout || std::isnan(fireDate) || std::isnan(interval)) return nullptr;
  CFRunLoopTimerContext c{};
  if (context) c = *context;
  // An interval of -5 is stored as 0.0, which makes a timer that DoTimers invalidates after its
  // first firing.
  return TimerRef(new __CFRunLoopTimer(fireDate, interval > 0.0 ? interval : 0.0, order, callout, c));
}

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  if (!t) return 0.0;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  // During the callout this is still the date being fired, since DoTimers advances it only once
  // the callout returns.
  return t->fireDate;
}

void CFRunLoopTimerSetNextFireDate(CFRunLoopTimerRef timer, CFAbsoluteTime fireDate) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  if (!t || std::isnan(fireDate)) return;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  if (!t->valid) return;
  // Set from inside the callout, a different date survives: DoTimers sees that it no longer equals
  // the fired one and neither advances it nor invalidates a one-shot timer.
  t->fireDate = fireDate;
  // A loop asleep until 100 would otherwise miss a date moved up to 40, as its poll() timeout is
  // already fixed.
  if (t->loop) t->loop->Wake();
}

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  return t ? t->interval : 0.0;
}

Boolean CFRunLoopTimerDoesRepeat(CFRunLoopTimerRef timer) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  return t && t->interval > 0.0;
}

CFIndex CFRunLoopTimerGetOrder(CFRunLoopTimerRef timer) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  return t ? t->order : 0;
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  if (!t) return;
  CFRetain(timer);
  __CFRunLoopDetached out;
  void* info = nullptr;
  void (*release)(const void*) = nullptr;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    // A second invalidation finds the flag cleared and does nothing more.
    if (t->valid) {
      t->valid = false;
      if (t->loop) t->loop->Wake();
      __CFRunLoopTimerDetachLocked(t, out);
      // A running callout still uses the info: the firing loop releases it.
      if (!t->firing) {
        // Marked under the lock, so that neither DoTimers nor the destructor releases the info
        // again.
        t->infoReleased = true;
        info = t->context.info;
        release = t->context.release;
      }
    }
  }
  // Needs the lock released: dropping the loop's references may run destructors that take it, and
  // the release callback may call run-loop functions.
  out.Finish();
  if (release && info) release(info);
  CFRelease(timer);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) { return __CFRunLoopObjectIsValid(__CFRunLoopTimerCast(timer)); }

void CFRunLoopTimerGetContext(CFRunLoopTimerRef timer, CFRunLoopTimerContext* context) {
  __CFRunLoopTimer* t = __CFRunLoopTimerCast(timer);
  if (t && context) *context = t->context;
}

}  // extern "C"
