/*
 * Stands between an evaluation context and a named status service, keeping answers so that a
 * repeated question does not reach the printer's service again. Feature paths and forwarded
 * operations are two ways in, and both store into the one dictionary the creator keeps for the
 * service name. The proxy itself holds just the creator and the name, so after the creator drops
 * its services the next use finds a new service and an empty cache. Nil answers are stored as
 * kCFNull, which tells them from questions not yet asked.
 */
#include <commandfilter/ADMStatusServiceProxy.h>

#include <commandfilter/ADMOperationCall.h>

#include <objcruntime/AutoreleasePool.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

namespace {

OBJC_REGISTER_CLASS(
    kProxyClass,
    {"ADMStatusServiceProxy", nullptr, []() -> objc::Object* { return new ADMStatusServiceProxy(); }, {}, {}});

CFStringRef NewText(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// The signature's codes: the result first, then one per parameter.
std::vector<std::string> Codes(const char* types) {
  std::vector<std::string> codes;
  for (const char* p = types; p && *p;) {
    const char* start = p;
    // A leading 'r' or '^' is taken together with the character after it, so "^v" is one code and
    // not two.
    if ((*p == 'r' || *p == '^') && p[1]) ++p;
    ++p;
    codes.emplace_back(start, p);
  }
  // Drops the receiver and the selector, which stand after the result: "@@:@" splits into "@",
  // "@", ":", "@" and leaves "@", "@", an object result and one object parameter.
  if (codes.size() >= 3) codes.erase(codes.begin() + 1, codes.begin() + 3);
  return codes;
}

// What a cache key says of an argument: its kind, then its text, so that the
// number 1 and the text "1" are two questions.
CFStringRef NewArgumentKey(const ADMValue& value) {
  const char* kind = value.isString()    ? "s"
                     : value.isNumber()  ? "n"
                     : value.isBoolean() ? "b"
                     : value.isNil()     ? "z"
                                         : "o";
  // The text "1" becomes "s:1" and the number 1 becomes "n:1".
  TRVCFOwner<CFStringRef> text(value.copyTextForm());
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s:%@"), kind, text.get());
}

bool Answers(objc::Object* service, const char* operation) {
  return ADMRespondsToSelector(service, objc::sel_registerName(operation));
}

ADMValue Call(objc::Object* service, const char* operation, const std::vector<ADMValue>& arguments) {
  // Starts as nil and stays so if the call writes no answer; whether the call succeeded is not
  // passed on.
  ADMValue result;
  ADMCallOperation(service, objc::sel_registerName(operation), arguments, result);
  return result;
}

void SetError(CFStringRef* errorInfo, const char* text) {
  // The caller owns the new text, and may pass null when it wants none.
  if (errorInfo) *errorInfo = NewText(text);
}

}  // namespace

ADMValue ADMStatusServiceProxy::proxyForServiceCreator(ADMStatusServiceCreatorBase* serviceCreator,
                                                       CFStringRef serviceName) {
  if (serviceCreator == nullptr || serviceName == nullptr) return {};
  // The returned value retains the proxy before this owner lets go, so the value is left holding
  // it.
  ObjectOwner<ADMStatusServiceProxy> proxy(
      static_cast<ADMStatusServiceProxy*>(objc::class_createInstance(kProxyClass)));
  proxy->serviceCreator_ = serviceCreator;
  proxy->serviceName_ = TRVCFOwner<CFStringRef>(static_cast<CFStringRef>(CFRetain(serviceName)));
  return ADMValue::retainedInstance(proxy.get());
}

ADMStatusServiceProxy::~ADMStatusServiceProxy() = default;

objc::Object* ADMStatusServiceProxy::realServiceObject() { return serviceCreator_->statusServiceForName(serviceName_); }

CFMutableDictionaryRef ADMStatusServiceProxy::cache() { return serviceCreator_->userInfoForServiceName(serviceName_); }

ADMValue ADMStatusServiceProxy::valueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo) {
  *errorInfo = nullptr;
  // Joins the components' texts with "#": "supportedSupplies" and "count" give the key
  // "supportedSupplies#count".
  TRVCFOwner<CFMutableStringRef> key(CFStringCreateMutable(nullptr, 0));
  for (CFIndex i = 0; components && i < CFArrayGetCount(components); ++i) {
    if (i) CFStringAppend(key, CFSTR("#"));
    TRVCFOwner<CFStringRef> text(ADMValue::retained(CFArrayGetValueAtIndex(components, i)).copyTextForm());
    CFStringAppend(key, text);
  }
  CFMutableDictionaryRef answers = cache();
  ADMValue value;
  if (CFTypeRef cached = CFDictionaryGetValue(answers, key)) {
    // A stored kCFNull is read back as nil, so the service is not asked again.
    if (cached != kCFNull) value = ADMValue::retained(cached);
  } else {
    value = serviceValueForFeaturePathComponents(components, errorInfo);
    CFDictionarySetValue(answers, key, value.object() ? value.object() : kCFNull);
  }
  return value;
}

ADMValue ADMStatusServiceProxy::serviceValueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo) {
  // A null array counts as an empty path.
  CFIndex count = components ? CFArrayGetCount(components) : 0;
  if (count == 0) {
    SetError(errorInfo, "Path is empty");
    return {};
  }
  if (count > 3) {
    SetError(errorInfo, "Incorrect path");
    return {};
  }
  objc::Object* service = realServiceObject();
  if (service == nullptr) {
    SetError(errorInfo, "Empty service");
    return {};
  }
  ADMValue feature = ADMValue::retained(CFArrayGetValueAtIndex(components, 0));
  // The check is optional for a service: one that does not answer isSupportedFeature: is asked for
  // the value straight away.
  if (Answers(service, "isSupportedFeature:") && Call(service, "isSupportedFeature:", {feature}).isFalse()) {
    SetError(errorInfo, "Feature is not supported");
    return {};
  }
  if (count == 1) {
    if (Answers(service, "valueForFeature:")) return Call(service, "valueForFeature:", {feature});
    SetError(errorInfo, "Value for feature functionality is not supported");
    return {};
  }
  ADMValue property = ADMValue::retained(CFArrayGetValueAtIndex(components, 1));
  // This operation takes the property first and the feature second, the reverse of the
  // valueForFeature: operations below. A refused property gives nil without an error text.
  if (Answers(service, "isSupportedProperty:forFeature:") &&
      Call(service, "isSupportedProperty:forFeature:", {property, feature}).isFalse())
    return {};
  if (count == 2) {
    // A service may offer only some path lengths. The capabilities adapter answers
    // valueForFeature: alone, so a path of two components ends in the error below.
    if (Answers(service, "valueForFeature:property:"))
      return Call(service, "valueForFeature:property:", {feature, property});
    SetError(errorInfo, "Value for feature and property functionality is not supported");
    return {};
  }
  ADMValue identifier = ADMValue::retained(CFArrayGetValueAtIndex(components, 2));
  if (Answers(service, "valueForFeature:property:identifier:"))
    return Call(service, "valueForFeature:property:identifier:", {feature, property, identifier});
  SetError(errorInfo, "Value for feature, property and identifier functionality is not supported");
  return {};
}

CFStringRef ADMStatusServiceProxy::copyCacheKey(objc::SEL selector, const std::vector<ADMValue>& arguments) {
  objc::Object* service = realServiceObject();
  if (service == nullptr || arguments.size() > 1) return nullptr;
  // The signature decides whether an answer may be kept: the result must be an object, and the
  // parameters must match the arguments in number. No signature gives no codes and so no key.
  std::vector<std::string> codes = Codes(objc::class_getMethodTypes(service->getClass(), selector));
  if (codes.empty() || codes[0] != "@" || codes.size() != arguments.size() + 1) return nullptr;
  if (arguments.empty()) return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("@%s"), objc::sel_getName(selector));
  if (codes[1] != "@") return nullptr;
  TRVCFOwner<CFStringRef> argument(NewArgumentKey(arguments[0]));
  // The text argument "C" to supplyLevelForIdentifier: gives "@supplyLevelForIdentifier:@s:C";
  // without an argument, deviceState gives just "@deviceState".
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("@%s@%@"), objc::sel_getName(selector), argument.get());
}

bool ADMStatusServiceProxy::forwardeeRespondsToSelector(objc::SEL selector) {
  return ADMRespondsToSelector(realServiceObject(), selector);
}

bool ADMStatusServiceProxy::forwardOperation(objc::SEL selector, const std::vector<ADMValue>& arguments,
                                             ADMValue& result) {
  objc::Object* service = realServiceObject();
  if (service == nullptr) {
    // No service: a zero result, nothing cached.
    result = ADMValue();
    return true;
  }
  // False tells the caller that the service has no such operation; `result` is left untouched.
  if (!ADMRespondsToSelector(service, selector)) return false;
  TRVCFOwner<CFStringRef> key(copyCacheKey(selector, arguments));
  // Without a key the service is called every time, as for operations with two arguments or a
  // result that is not an object.
  if (key == nullptr) return ADMCallOperation(service, selector, arguments, result);
  CFMutableDictionaryRef answers = cache();
  bool called = true;
  if (CFTypeRef cached = CFDictionaryGetValue(answers, key)) {
    result = cached == kCFNull ? ADMValue() : ADMValue::retained(cached);
  } else {
    // A call that fails is not stored, so the same question reaches the service again next time.
    called = ADMCallOperation(service, selector, arguments, result);
    // Answers that are runtime objects are not kept.
    if (called && (result.isNil() || result.object()))
      CFDictionarySetValue(answers, key, result.object() ? result.object() : kCFNull);
  }
  return called;
}
