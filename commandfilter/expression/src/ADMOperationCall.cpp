/*
 * Calls a method of a runtime object with ADMValue arguments and turns its C result into an
 * ADMValue. ADMCallOperation reads the type codes of the method, checks them against the arguments
 * and picks the result type; CallAny and its two helpers settle the parameter types, and Invoke
 * casts the implementation to that signature. The checks have to come before the cast, because
 * calling through a wrong function type is undefined. A selector that the target does not respond
 * to goes to its forwarder, if it has that role.
 */
#include <commandfilter/ADMOperationCall.h>

#include <commandfilter/ADMBoxedValue.h>
#include <commandfilter/ADMOperationForwarder.h>

#include <commandfilter/ADMTextUTF8.h>

#include <objcruntime/AutoreleasePool.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// The type codes of a signature, one entry per code ("r*" and "^v" are one
// code each).
std::vector<std::string> SplitTypes(const char* types) {
  // For example, "v@:r*i" splits into "v", "@", ":", "r*" and "i".
  std::vector<std::string> codes;
  for (const char* p = types; *p;) {
    const char* start = p;
    if ((*p == 'r' || *p == '^') && p[1]) ++p;
    // A struct up to its first closing brace is a single code.
    if (*p == '{') {
      while (*p && *p != '}')
        ++p;
    }
    if (*p) ++p;
    codes.emplace_back(start, p);
  }
  return codes;
}

std::optional<int64_t> IntegerForm(const ADMValue& value, bool textAllowed) {
  if (value.isBoolean()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value.object())) ? 1 : 0;
  if (value.isNumber()) {
    auto number = static_cast<CFNumberRef>(value.object());
    if (CFNumberIsFloatType(number)) {
      double d = 0;
      CFNumberGetValue(number, kCFNumberFloat64Type, &d);
      // The bounds lie just inside the 64-bit range, since casting a double from outside that
      // range is undefined. Larger values are clamped. The negated test also catches NaN, which
      // ends as the minimum because NaN > 0 is false.
      if (!(d > -9.2e18 && d < 9.2e18))
        return d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
      // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<int64_t>(d);
    }
    int64_t n = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &n);
    return n;
  }
  if (textAllowed && value.isString()) {
    std::string text;
    ADMAppendUTF8(text, static_cast<CFStringRef>(value.object()));
    // Leading digits are enough: "12ab" gives 12, and a text without a number gives 0 rather than
    // a failure.
    return std::strtoll(text.c_str(), nullptr, 10);
  }
  return std::nullopt;
}

std::optional<double> RealForm(const ADMValue& value) {
  // A text never fails here; one that does not start with a number gives 0.
  if (value.isString()) return CFStringGetDoubleValue(static_cast<CFStringRef>(value.object()));
  if (value.isBoolean()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value.object())) ? 1.0 : 0.0;
  if (!value.isNumber()) return std::nullopt;
  double d = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value.object()), kCFNumberFloat64Type, &d);
  return d;
}

ADMValue Number(CFNumberType type, const void* value) {
  return ADMValue::adopted(CFNumberCreate(nullptr, type, value));
}

// Results by C type.
ADMValue ResultValue(bool r) { return ADMValue::retained(r ? kCFBooleanTrue : kCFBooleanFalse); }
ADMValue ResultValue(unsigned char r) {
  auto v = static_cast<int8_t>(r);
  // The codes 0 and 1 come back as booleans, the others as signed 8-bit numbers, so 200 becomes
  // -56.
  if (v == 0 || v == 1) return ResultValue(v == 1);
  return Number(kCFNumberSInt8Type, &v);
}
// An unsigned result is kept as the signed number of its size, bit for bit.
template <class Unsigned>
ADMValue SignedNumber(CFNumberType type, Unsigned r) {
  // An unsigned short of 65535 becomes -1.
  auto v = static_cast<std::make_signed_t<Unsigned>>(r);
  return Number(type, &v);
}
ADMValue ResultValue(short r) { return Number(kCFNumberSInt16Type, &r); }
ADMValue ResultValue(unsigned short r) { return SignedNumber(kCFNumberSInt16Type, r); }
ADMValue ResultValue(int r) { return Number(kCFNumberSInt32Type, &r); }
ADMValue ResultValue(unsigned r) { return SignedNumber(kCFNumberSInt32Type, r); }
ADMValue ResultValue(long r) { return Number(kCFNumberSInt64Type, &r); }
ADMValue ResultValue(unsigned long r) { return SignedNumber(kCFNumberSInt64Type, r); }
ADMValue ResultValue(float r) { return Number(kCFNumberFloat32Type, &r); }
ADMValue ResultValue(double r) { return Number(kCFNumberFloat64Type, &r); }
ADMValue ResultValue(objc::Object* r) { return ADMBoxedValue::valueOf(r); }
ADMValue ResultValue(const char* r) {
  // The characters are copied, so the method's buffer need not outlive the call.
  return r ? ADMValue::adopted(CFStringCreateWithCString(nullptr, r, kCFStringEncodingUTF8)) : ADMValue();
}

template <class R, class... A>
ADMValue Invoke(objc::Object* target, objc::SEL selector, objc::IMP imp, A... arguments) {
  // The receiver and the selector come before the declared arguments. The compiler cannot check
  // this cast, so R and A have to match the type codes of the method.
  auto function = reinterpret_cast<R (*)(objc::Object*, objc::SEL, A...)>(imp);
  if constexpr (std::is_void_v<R>) {
    function(target, selector, arguments...);
    return {};
  } else {
    return ResultValue(function(target, selector, arguments...));
  }
}

// Calls with the result type R after converting the one argument (or none).
template <class R>
bool CallReturning(objc::Object* target, objc::SEL selector, objc::IMP imp, const std::string* parameter,
                   const ADMValue* argument, ADMValue& result) {
  // A null parameter means a method without arguments, and argument is then null as well.
  if (parameter == nullptr) {
    result = Invoke<R>(target, selector, imp);
    return true;
  }
  const std::string& code = *parameter;
  const ADMValue& value = *argument;
  if (code == "@") {
    result = Invoke<R, objc::Object*>(target, selector, imp, ADMBoxedValue::autoreleasedObjectFor(value));
    return true;
  }
  if (code == "r*") {
    if (!value.isString()) return false;
    std::string text;
    ADMAppendUTF8(text, static_cast<CFStringRef>(value.object()));
    // The pointer refers to the local text, so the method can use it only during the call.
    result = Invoke<R, const char*>(target, selector, imp, text.c_str());
    return true;
  }
  if (code == "f" || code == "d") {
    std::optional<double> real = RealForm(value);
    if (!real) return false;
    result = code == "f" ? Invoke<R, float>(target, selector, imp, static_cast<float>(*real))
                         : Invoke<R, double>(target, selector, imp, *real);
    return true;
  }
  // Texts offer their 32-bit and 64-bit integers only.
  bool wide = code == "i" || code == "I" || code == "q" || code == "Q";
  std::optional<int64_t> integer = IntegerForm(value, wide);
  if (!integer) return false;
  // A text for a 32-bit code is read again, so that a number too large is clamped instead of cut:
  // "5000000000" gives 2147483647, where keeping the low 32 bits would give 705032704.
  if (value.isString() && (code == "i" || code == "I")) {
    integer = CFStringGetIntValue(static_cast<CFStringRef>(value.object()));
  }
  // The casts below keep the low bits of the integer: 300 passed for "C" arrives as 44. For "c"
  // the low 8 bits are tested against zero, so 2 arrives as true and 256 as false. "l" and "L" are
  // passed in 32 bits, like "i" and "I".
  auto bits = static_cast<uint64_t>(*integer);
  if (code == "c")
    result = Invoke<R, bool>(target, selector, imp, static_cast<int8_t>(bits) != 0);
  else if (code == "C")
    result = Invoke<R, unsigned char>(target, selector, imp, static_cast<unsigned char>(bits));
  else if (code == "s")
    result = Invoke<R, short>(target, selector, imp, static_cast<short>(bits));
  else if (code == "S")
    result = Invoke<R, unsigned short>(target, selector, imp, static_cast<unsigned short>(bits));
  else if (code == "i" || code == "l")
    result = Invoke<R, int>(target, selector, imp, static_cast<int>(static_cast<int32_t>(bits)));
  else if (code == "I" || code == "L")
    result = Invoke<R, unsigned>(target, selector, imp, static_cast<unsigned>(bits));
  else if (code == "q")
    result = Invoke<R, long>(target, selector, imp, static_cast<long>(bits));
  else if (code == "Q")
    result = Invoke<R, unsigned long>(target, selector, imp, static_cast<unsigned long>(bits));
  else
    return false;
  return true;
}

// Operations whose parameters are all objects take up to three of them.
template <class R>
bool CallWithObjects(objc::Object* target, objc::SEL selector, objc::IMP imp, const std::vector<ADMValue>& arguments,
                     ADMValue& result) {
  std::vector<objc::Object*> objects;
  for (const ADMValue& argument : arguments)
    objects.push_back(ADMBoxedValue::autoreleasedObjectFor(argument));
  using O = objc::Object*;
  // CallAny comes here only with more than one argument, and ADMCallOperation lets no more than
  // three through.
  switch (objects.size()) {
    case 2:
      result = Invoke<R, O, O>(target, selector, imp, objects[0], objects[1]);
      return true;
    case 3:
      result = Invoke<R, O, O, O>(target, selector, imp, objects[0], objects[1], objects[2]);
      return true;
    default:
      return false;
  }
}

template <class R>
bool CallAny(objc::Object* target, objc::SEL selector, objc::IMP imp, const std::string* parameter,
             const std::vector<ADMValue>& arguments, ADMValue& result) {
  // The parameter code is not needed for several arguments, since ADMCallOperation has already
  // checked that all of them are objects.
  if (arguments.size() > 1) return CallWithObjects<R>(target, selector, imp, arguments, result);
  return CallReturning<R>(target, selector, imp, parameter, arguments.empty() ? nullptr : &arguments[0], result);
}

// These are the codes CallReturning has a branch for, so the two have to be changed together.
bool KnownParameter(const std::string& code) {
  static const char* const kCodes[] = {"c", "C", "s", "S", "i", "I", "l", "L", "q", "Q", "f", "d", "@", "r*"};
  for (const char* known : kCodes)
    if (code == known) return true;
  return false;
}

}  // namespace

objc::SEL ADMSelectorForName(CFStringRef name) {
  if (name == nullptr || CFStringGetLength(name) == 0) return nullptr;
  std::string text;
  ADMAppendUTF8(text, name);
  // A zero character inside the name would end it early at c_str and register a different
  // selector.
  if (text.find('\0') != std::string::npos) return nullptr;
  return objc::sel_registerName(text.c_str());
}

bool ADMRespondsToSelector(objc::Object* target, objc::SEL selector) {
  if (!target || !selector) return false;
  // The same two routes as in ADMCallOperation. True does not promise that a call succeeds,
  // because the type codes and the arguments are checked only there.
  if (target->respondsToSelector(selector)) return true;
  auto* forwarder = dynamic_cast<ADMOperationForwarder*>(target);
  return forwarder && forwarder->forwardeeRespondsToSelector(selector);
}

// For a method of the target itself, false means that it was not called: its signature did not fit
// or an argument could not be converted. A void method gives true with an empty result.
bool ADMCallOperation(objc::Object* target, objc::SEL selector, const std::vector<ADMValue>& arguments,
                      ADMValue& result) {
  if (!target || !selector) return false;
  if (!target->respondsToSelector(selector)) {
    auto* forwarder = dynamic_cast<ADMOperationForwarder*>(target);
    return forwarder && forwarder->forwardOperation(selector, arguments, result);
  }
  const char* types = objc::class_getMethodTypes(target->getClass(), selector);
  objc::IMP imp = objc::class_getMethodImplementation(target->getClass(), selector);
  if (types == nullptr || imp == nullptr) return false;
  std::vector<std::string> codes = SplitTypes(types);
  // The result, the receiver and the selector, then one code per parameter.
  if (codes.size() < 3 || codes[1] != "@" || codes[2] != ":") return false;
  // At least three codes are present here, so the subtraction cannot wrap around.
  if (codes.size() - 3 != arguments.size() || arguments.size() > 3) return false;
  const std::string* parameter = arguments.empty() ? nullptr : &codes[3];
  if (parameter && !KnownParameter(*parameter)) return false;
  // Several parameters are accepted only when all are objects: "v@:@@" can be called with two
  // arguments, "v@:@i" cannot.
  if (arguments.size() > 1) {
    for (size_t i = 3; i < codes.size(); ++i)
      if (codes[i] != "@") return false;
  }
  const std::string& code = codes[0];
  // The pool ends after the result has been converted, so the autoreleased argument objects last
  // through the call and the conversion.
  objc::AutoreleasePool pool;
  if (code == "v") return CallAny<void>(target, selector, imp, parameter, arguments, result);
  // A "c" result is read as bool and always gives a boolean, while "C" below can also give a
  // number.
  if (code == "c") return CallAny<bool>(target, selector, imp, parameter, arguments, result);
  if (code == "C") return CallAny<unsigned char>(target, selector, imp, parameter, arguments, result);
  if (code == "s") return CallAny<short>(target, selector, imp, parameter, arguments, result);
  if (code == "S") return CallAny<unsigned short>(target, selector, imp, parameter, arguments, result);
  if (code == "i" || code == "l") return CallAny<int>(target, selector, imp, parameter, arguments, result);
  if (code == "I" || code == "L") return CallAny<unsigned>(target, selector, imp, parameter, arguments, result);
  if (code == "q") return CallAny<long>(target, selector, imp, parameter, arguments, result);
  if (code == "Q") return CallAny<unsigned long>(target, selector, imp, parameter, arguments, result);
  if (code == "f") return CallAny<float>(target, selector, imp, parameter, arguments, result);
  if (code == "d") return CallAny<double>(target, selector, imp, parameter, arguments, result);
  if (code == "@") return CallAny<objc::Object*>(target, selector, imp, parameter, arguments, result);
  if (code == "r*") return CallAny<const char*>(target, selector, imp, parameter, arguments, result);
  return false;
}
