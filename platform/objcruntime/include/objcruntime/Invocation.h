// An operation called by name with arguments gathered at run time: a launch
// event appends its arguments to the ones a model configuration names, so
// their count and kinds come from outside the program. Before the call the
// arguments are checked against the signature the class registered; a
// wrong count or a wrong type refuses the call with one line on standard
// error, and nothing is called. (objc::Send, whose signature is fixed when
// the caller is compiled, raises instead.)
#ifndef TRV_OBJCRUNTIME_INVOCATION_H
#define TRV_OBJCRUNTIME_INVOCATION_H

#include <objcruntime/Runtime.h>

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <vector>

namespace objc {

class OBJC_EXPORT Invocation {
 public:
  // At most this many arguments after the receiver and the selector.
  static constexpr std::size_t kMaxArguments = 4;

  explicit Invocation(SEL selector) : selector_(selector) {}
  ~Invocation();
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  SEL selector() const { return selector_; }
  // Appends an argument, kept (retained) until the invocation goes: an
  // object for a "@" argument, a Core Foundation value for a "^v" one.
  void addObject(Object* object);
  void addValue(CFTypeRef value);
  std::size_t argumentCount() const { return arguments_.size(); }

  // Calls the operation on `target` when the target answers it with a
  // signature these arguments fit (result "v", "c", "@" or "^v"); false,
  // with a line on standard error, otherwise.
  bool invokeWithTarget(Object* target);
  // The last call's result: an operation answering "c" in `boolResult`,
  // "@" in `objectResult` (not retained), "^v" in `valueResult`.
  bool boolResult() const { return boolResult_; }
  Object* objectResult() const { return objectResult_; }
  const void* valueResult() const { return valueResult_; }

  // One argument: what it is and its value.
  struct Argument {
    bool isObject;
    const void* value;
  };

 private:
  SEL selector_;
  std::vector<Argument> arguments_;
  bool boolResult_ = false;
  Object* objectResult_ = nullptr;
  const void* valueResult_ = nullptr;
};

}  // namespace objc

#endif
