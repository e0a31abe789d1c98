// Private: one-shot timers that call a resolver on its run loop, holding
// the resolver until they fire or are invalidated.
#ifndef TRV_DEVICEMODEL_CORE_DMRESOLVERTIMER_H
#define TRV_DEVICEMODEL_CORE_DMRESOLVERTIMER_H

#include <Core/DMServiceResolver.h>

namespace dmcore {
// A new timer firing `seconds` from now.
CFRunLoopTimerRef ResolverTimerCreate(ADMBaseServiceResolver* resolver, double seconds,
                                      CFRunLoopTimerCallBack callback);
}  // namespace dmcore

#endif
