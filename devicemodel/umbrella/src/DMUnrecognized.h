// The error of an operation that a front of the umbrella does not answer
// itself: raised as the runtime raises an unrecognised operation.
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMUNRECOGNIZED_H
#define TRV_DEVICEMODEL_UMBRELLA_DMUNRECOGNIZED_H

#include <objcruntime/Runtime.h>

#include <string>

namespace dmumbrella {

[[noreturn]] inline void RaiseUnrecognized(const char* className, const char* operation) {
  throw objc::NSException(objc::NSInvalidArgumentException,
                          std::string(className) + ": unrecognized operation " + operation);
}

}  // namespace dmumbrella

#endif
