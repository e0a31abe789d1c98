#include "ADMOperationCall.h"

#include <commandfilter/ADMBoxedValue.h>

#include "ADMTextUTF8.h"

#include <objcruntime/AutoreleasePool.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

// The type codes of a signature, one entry per code ("r*" and "^v" are one
// code each).
std::vector<std::string> SplitTypes(const char* types) {
  std::vector<std::string> codes;
  for (const char* p = types; *p;) {
    const char* start = p;
    if ((*p == 'r' || *p == '^') && p[1]) ++p;
    if (*p == '{') {
      while (*p && *p != '}') ++p;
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
      if (!(d > -9.2e18 && d < 9.2e18)) return d > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    int64_t n = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &n);
    return n;
  }
  if (textAllowed && value.isString()) {
    std::string text;
    ADMAppendUTF8(text, static_cast<CFStringRef>(value.object()));
    return std::strtoll(text.c_str(), nullptr, 10);
  }
  return std::nullopt;
}

std::optional<double> RealForm(const ADMValue& value) {
  if (value.isString()) return CFStringGetDoubleValue(static_cast<CFStringRef>(value.object()));
  if (value.isBoolean()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value.object())) ? 1.0 : 0.0;
  if (!value.isNumber()) return std::nullopt;
  double d = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value.object()), kCFNumberFloat64Type, &d);
  return d;
}

ADMValue Number(CFNumberType type, const void* value) { return ADMValue::adopted(CFNumberCreate(nullptr, type, value)); }

// Results by C type.
ADMValue ResultValue(bool r) { return ADMValue::retained(r ? kCFBooleanTrue : kCFBooleanFalse); }
ADMValue ResultValue(unsigned char r) {
  auto v = static_cast<int8_t>(r);
  if (v == 0 || v == 1) return ResultValue(v == 1);
  return Number(kCFNumberSInt8Type, &v);
}
ADMValue ResultValue(short r) { return Number(kCFNumberSInt16Type, &r); }
ADMValue ResultValue(unsigned short r) {
  auto v = static_cast<int16_t>(r);
  return Number(kCFNumberSInt16Type, &v);
}
ADMValue ResultValue(int r) { return Number(kCFNumberSInt32Type, &r); }
ADMValue ResultValue(unsigned r) {
  auto v = static_cast<int32_t>(r);
  return Number(kCFNumberSInt32Type, &v);
}
ADMValue ResultValue(long r) { return Number(kCFNumberSInt64Type, &r); }
ADMValue ResultValue(unsigned long r) {
  auto v = static_cast<int64_t>(r);
  return Number(kCFNumberSInt64Type, &v);
}
ADMValue ResultValue(float r) { return Number(kCFNumberFloat32Type, &r); }
ADMValue ResultValue(double r) { return Number(kCFNumberFloat64Type, &r); }
ADMValue ResultValue(objc::Object* r) { return ADMBoxedValue::valueOf(r); }
ADMValue ResultValue(const char* r) {
  return r ? ADMValue::adopted(CFStringCreateWithCString(nullptr, r, kCFStringEncodingUTF8)) : ADMValue();
}

template <class R, class... A>
ADMValue Invoke(objc::Object* target, objc::SEL selector, objc::IMP imp, A... arguments) {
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
  if (value.isString() && (code == "i" || code == "I")) {
    integer = CFStringGetIntValue(static_cast<CFStringRef>(value.object()));
  }
  auto bits = static_cast<uint64_t>(*integer);
  if (code == "c") result = Invoke<R, bool>(target, selector, imp, static_cast<int8_t>(bits) != 0);
  else if (code == "C") result = Invoke<R, unsigned char>(target, selector, imp, static_cast<unsigned char>(bits));
  else if (code == "s") result = Invoke<R, short>(target, selector, imp, static_cast<short>(bits));
  else if (code == "S") result = Invoke<R, unsigned short>(target, selector, imp, static_cast<unsigned short>(bits));
  else if (code == "i" || code == "l") result = Invoke<R, int>(target, selector, imp, static_cast<int>(static_cast<int32_t>(bits)));
  else if (code == "I" || code == "L") result = Invoke<R, unsigned>(target, selector, imp, static_cast<unsigned>(bits));
  else if (code == "q") result = Invoke<R, long>(target, selector, imp, static_cast<long>(bits));
  else if (code == "Q") result = Invoke<R, unsigned long>(target, selector, imp, static_cast<unsigned long>(bits));
  else return false;
  return true;
}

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
  if (text.find('\0') != std::string::npos) return nullptr;
  return objc::sel_registerName(text.c_str());
}

bool ADMRespondsToSelector(objc::Object* target, objc::SEL selector) {
  return target && selector && target->respondsToSelector(selector);
}

bool ADMCallOperation(objc::Object* target, objc::SEL selector, const std::vector<ADMValue>& arguments,
                      ADMValue& result) {
  if (!ADMRespondsToSelector(target, selector)) return false;
  const char* types = objc::class_getMethodTypes(target->getClass(), selector);
  objc::IMP imp = objc::class_getMethodImplementation(target->getClass(), selector);
  if (types == nullptr || imp == nullptr) return false;
  std::vector<std::string> codes = SplitTypes(types);
  // The result, the receiver and the selector, then one code per parameter.
  if (codes.size() < 3 || codes[1] != "@" || codes[2] != ":") return false;
  if (codes.size() - 3 != arguments.size() || arguments.size() > 1) return false;
  const std::string* parameter = arguments.empty() ? nullptr : &codes[3];
  if (parameter && !KnownParameter(*parameter)) return false;
  const ADMValue* argument = arguments.empty() ? nullptr : &arguments[0];
  const std::string& code = codes[0];
  objc::AutoreleasePool pool;
  if (code == "v") return CallReturning<void>(target, selector, imp, parameter, argument, result);
  if (code == "c") return CallReturning<bool>(target, selector, imp, parameter, argument, result);
  if (code == "C") return CallReturning<unsigned char>(target, selector, imp, parameter, argument, result);
  if (code == "s") return CallReturning<short>(target, selector, imp, parameter, argument, result);
  if (code == "S") return CallReturning<unsigned short>(target, selector, imp, parameter, argument, result);
  if (code == "i" || code == "l") return CallReturning<int>(target, selector, imp, parameter, argument, result);
  if (code == "I" || code == "L") return CallReturning<unsigned>(target, selector, imp, parameter, argument, result);
  if (code == "q") return CallReturning<long>(target, selector, imp, parameter, argument, result);
  if (code == "Q") return CallReturning<unsigned long>(target, selector, imp, parameter, argument, result);
  if (code == "f") return CallReturning<float>(target, selector, imp, parameter, argument, result);
  if (code == "d") return CallReturning<double>(target, selector, imp, parameter, argument, result);
  if (code == "@") return CallReturning<objc::Object*>(target, selector, imp, parameter, argument, result);
  if (code == "r*") return CallReturning<const char*>(target, selector, imp, parameter, argument, result);
  return false;
}
