// Run-time invocations: the registered signature is read, every argument
// checked against its type code, then the call is made through a function
// type built from the arguments' kinds.
#include <objcruntime/Invocation.h>

#include <CoreFoundation/CFBase.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace objc {

namespace {

// The type codes of a signature, one entry per value: the result, the
// receiver, the selector, then each argument ("r*" and "^v" are one each).
std::vector<std::string> SplitTypes(std::string_view types) {
  std::vector<std::string> codes;
  std::size_t i = 0;
  while (i < types.size()) {
    std::size_t length = 1;
    if ((types[i] == 'r' || types[i] == '^') && i + 1 < types.size()) length = 2;
    codes.emplace_back(types.substr(i, length));
    i += length;
  }
  return codes;
}

using Argument = Invocation::Argument;

template <class R>
struct Outcome {
  R value{};
};
template <>
struct Outcome<void> {};

// Calls `imp` with the arguments from `index` on, each passed as an
// object pointer or a plain pointer by its kind; the kinds gathered so far
// are the parameter pack.
template <class R, class... A>
void CallFrom(IMP imp, Object* self, SEL sel, const std::vector<Argument>& arguments, std::size_t index,
              Outcome<R>& outcome, A... gathered) {
  if (index == arguments.size()) {
    auto function = reinterpret_cast<R (*)(Object*, SEL, A...)>(imp);
    if constexpr (std::is_void_v<R>)
      function(self, sel, gathered...);
    else
      outcome.value = function(self, sel, gathered...);
    return;
  }
  if constexpr (sizeof...(A) < Invocation::kMaxArguments) {
    const Argument& next = arguments[index];
    if (next.isObject)
      CallFrom<R>(imp, self, sel, arguments, index + 1, outcome, gathered...,
                  static_cast<Object*>(const_cast<void*>(next.value)));
    else
      CallFrom<R>(imp, self, sel, arguments, index + 1, outcome, gathered..., next.value);
  }
}

void Refuse(Class cls, SEL sel, const std::string& why) {
  std::fprintf(stderr, "-[%s %s]: %s; not invoked\n", class_getName(cls), sel ? sel_getName(sel) : "(null)",
               why.c_str());
}

}  // namespace

Invocation::~Invocation() {
  for (const Argument& a : arguments_) {
    if (!a.value) continue;  // a null argument was not retained
    if (a.isObject)
      static_cast<Object*>(const_cast<void*>(a.value))->release();
    else
      CFRelease(a.value);
  }
}

void Invocation::addObject(Object* object) {
  if (object) object->retain();
  arguments_.push_back(Argument{true, object});
}

void Invocation::addValue(CFTypeRef value) {
  if (value) CFRetain(value);
  arguments_.push_back(Argument{false, value});
}

bool Invocation::invokeWithTarget(Object* target) {
  Class cls = target ? target->getClass() : nullptr;
  const char* types = cls && selector_ ? class_getMethodTypes(cls, selector_) : nullptr;
  if (!types) {
    Refuse(cls, selector_, "unrecognized selector");
    return false;
  }
  const std::vector<std::string> codes = SplitTypes(types);
  if (codes.size() < 3 || codes[1] != "@" || codes[2] != ":") {
    Refuse(cls, selector_, std::string("signature ") + types + " cannot be invoked");
    return false;
  }
  const std::size_t takes = codes.size() - 3;
  if (takes != arguments_.size() || takes > kMaxArguments) {
    Refuse(cls, selector_,
           "takes " + std::to_string(takes) + " arguments (" + types + "), given " + std::to_string(arguments_.size()));
    return false;
  }
  for (std::size_t i = 0; i < takes; ++i) {
    const std::string& code = codes[i + 3];
    const bool fits = arguments_[i].isObject ? code == "@" : code == "^v";
    if (!fits) {
      Refuse(cls, selector_,
             "argument " + std::to_string(i + 1) + " is " + code + " (" + types + "), given " +
                 (arguments_[i].isObject ? "an object" : "a value"));
      return false;
    }
  }
  IMP imp = class_getMethodImplementation(cls, selector_);
  const std::string& result = codes[0];
  boolResult_ = false;
  objectResult_ = nullptr;
  valueResult_ = nullptr;
  if (result == "v") {
    Outcome<void> outcome;
    CallFrom<void>(imp, target, selector_, arguments_, 0, outcome);
  } else if (result == "c") {
    Outcome<bool> outcome;
    CallFrom<bool>(imp, target, selector_, arguments_, 0, outcome);
    boolResult_ = outcome.value;
  } else if (result == "@") {
    Outcome<Object*> outcome;
    CallFrom<Object*>(imp, target, selector_, arguments_, 0, outcome);
    objectResult_ = outcome.value;
  } else if (result == "^v") {
    Outcome<const void*> outcome;
    CallFrom<const void*>(imp, target, selector_, arguments_, 0, outcome);
    valueResult_ = outcome.value;
  } else {
    Refuse(cls, selector_, "result " + result + " cannot be taken");
    return false;
  }
  return true;
}

}  // namespace objc
