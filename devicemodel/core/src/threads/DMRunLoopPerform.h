// Private: a call carried to a client's run loop by a one-shot timer in
// each of its scheduled modes, so that it runs once, on that loop, in
// whichever of the modes runs first. The timer owns the call (and what it
// captured) until it has fired or its run loop lets it go.
#ifndef TRV_DEVICEMODEL_CORE_DMRUNLOOPPERFORM_H
#define TRV_DEVICEMODEL_CORE_DMRUNLOOPPERFORM_H

#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "support/DMSetValues.h"

#include <utility>
#include <vector>

namespace dmcore {

// Nothing is scheduled when `modes` is null or empty: the call is dropped.
template <class Call>
void PerformInModes(CFRunLoopRef loop, CFSetRef modes, CFTimeInterval delay, Call call) {
  const std::vector<const void*> names = SetValues(modes);
  if (!loop || names.empty()) return;
  CFRunLoopTimerContext context = {0, new Call(std::move(call)), nullptr,
                                   [](const void* held) { delete static_cast<Call*>(const_cast<void*>(held)); },
                                   nullptr};
  TRVCFOwner<CFRunLoopTimerRef> timer(CFRunLoopTimerCreate(
      nullptr, CFAbsoluteTimeGetCurrent() + delay, 0, 0, 0,
      [](CFRunLoopTimerRef, void* held) { (*static_cast<Call*>(held))(); }, &context));
  for (const void* mode : names)
    CFRunLoopAddTimer(loop, timer, static_cast<CFStringRef>(mode));
  CFRunLoopWakeUp(loop);
}

}  // namespace dmcore

#endif
