// Private: the values of an array or a set, kept in order and owned through
// the collection's callbacks.
#ifndef TRV_COREFOUNDATION_CFVALUELIST_H
#define TRV_COREFOUNDATION_CFVALUELIST_H

#include <CoreFoundation/CFBase.h>

#include "CFCollectionPrivate.h"
#include "CFRuntime.h"

#include <string>
#include <vector>

// CallBacks is CFArrayCallBacks or CFSetCallBacks: both start with version,
// retain, release, copyDescription and equal. No callbacks given means none
// of them is called.
template <class CallBacks>
struct __CFValueList : __CFObject {
  __CFValueList(CFTypeID type, bool isMutable, const CallBacks* callBacks)
      : __CFObject(type), isMutable(isMutable), cb(callBacks ? *callBacks : CallBacks{}) {}
  ~__CFValueList() override {
    for (const void* v : values)
      Release(v);
  }

  CFHashCode Hash() const override { return values.size(); }

  // The values one to a line between `open` and `close`.
  std::string DescribeValues(const char* open, const char* close) const {
    std::string text = open;
    for (size_t k = 0; k < values.size(); ++k) {
      text += k == 0 ? "\n    " : ",\n    ";
      text += __CFIndentFollowingLines(__CFDescribeElement(values[k], cb.copyDescription));
    }
    return text + (values.empty() ? "" : "\n") + close;
  }

  const void* Retain(const void* v) const { return cb.retain ? cb.retain(kCFAllocatorSystemDefault, v) : v; }
  void Release(const void* v) const {
    if (cb.release) cb.release(kCFAllocatorSystemDefault, v);
  }
  bool Same(const void* a, const void* b) const { return a == b || (cb.equal && cb.equal(a, b)); }

  const bool isMutable;
  const CallBacks cb;
  std::vector<const void*> values;
};

#endif
