// What a runtime object that stands for another (a proxy) adds to it:
// operations its own class does not have are handed to it to forward, and it
// answers for the operations of the object it stands for.
#ifndef TRV_COMMANDFILTER_ADMOPERATIONFORWARDER_H
#define TRV_COMMANDFILTER_ADMOPERATIONFORWARDER_H

#include <commandfilter/ADMValue.h>

#include <objcruntime/Runtime.h>

#include <vector>

class ADMOperationForwarder {
 public:
  virtual ~ADMOperationForwarder() = default;
  // True when the object it stands for has the operation.
  virtual bool forwardeeRespondsToSelector(objc::SEL selector) = 0;
  // Calls the operation on the object it stands for, as ADMCallOperation
  // does; false when the call cannot be made.
  virtual bool forwardOperation(objc::SEL selector, const std::vector<ADMValue>& arguments, ADMValue& result) = 0;
};

#endif
