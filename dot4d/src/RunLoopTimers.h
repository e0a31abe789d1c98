// Repeating timers on the calling thread's run loop, first firing at once.
#ifndef TRV_DOT4D_RUNLOOPTIMERS_H
#define TRV_DOT4D_RUNLOOPTIMERS_H

#include <CoreFoundation/CFRunLoop.h>

namespace dot4 {

// Null without callout or info.
CFRunLoopTimerRef Dot4TimerCreate(CFTimeInterval interval, CFRunLoopTimerCallBack callout, void* info);
// Takes the timer off the run loop and releases it.
void Dot4TimerRemove(CFRunLoopTimerRef timer);

}  // namespace dot4

#endif
