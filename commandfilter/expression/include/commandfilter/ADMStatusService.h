// What the evaluation contexts ask of a status service beyond its
// operations by name: values by feature path.
#ifndef TRV_COMMANDFILTER_ADMSTATUSSERVICE_H
#define TRV_COMMANDFILTER_ADMSTATUSSERVICE_H

#include <commandfilter/ADMValue.h>

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

class ADMStatusService : public objc::Object {
 public:
  // The value at the path, or nil. A failure may hand back its text through
  // `errorInfo` (the caller owns it); it stays untouched otherwise.
  virtual ADMValue valueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo) = 0;
};

#endif
