// Private: what the bundle lookups need of the class table.
#ifndef TRV_OBJCRUNTIME_CLASSESPRIVATE_H
#define TRV_OBJCRUNTIME_CLASSESPRIVATE_H

#include <objcruntime/Runtime.h>

#include <string>

namespace objc {
// The first class registered from the library at `image` (a real path), or null.
Class FirstClassOfImage(const std::string& image);
}  // namespace objc

#endif
