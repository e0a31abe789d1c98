/*
 * Holds one evaluation result as a CF object, a runtime object or an argument list, and manages
 * the references to the first two. The factories differ in whether they add a reference or take
 * over the caller's; copies retain, assignment swaps, and the destructor releases. The type tests
 * look only at the CF object, and the conversions and comparison build on them.
 */
#include <commandfilter/ADMValue.h>

#include <commandfilter/ADMItemsList.h>

#include <string>

ADMValue ADMValue::retained(CFTypeRef object) {
  ADMValue value;
  value.object_ = object ? CFRetain(object) : nullptr;
  return value;
}

// Takes over a reference the caller already owns, as from a CF Create or Copy call. Passing a
// borrowed object here would release it once too often.
ADMValue ADMValue::adopted(CFTypeRef object) {
  ADMValue value;
  value.object_ = object;
  return value;
}

ADMValue ADMValue::retainedInstance(objc::Object* instance) {
  ADMValue value;
  value.instance_ = instance ? instance->retain() : nullptr;
  return value;
}

ADMValue::ADMValue(const ADMValue& other)
    : object_(other.object_ ? CFRetain(other.object_) : nullptr),
      instance_(other.instance_ ? other.instance_->retain() : nullptr),
      list_(other.list_) {}

ADMValue& ADMValue::operator=(const ADMValue& other) {
  // The temporary copy retains first, then swaps in; the old contents are released when the
  // temporary dies.
  if (this != &other) *this = ADMValue(other);
  return *this;
}

// Nothing is released here: the old contents move into `other` and go when it is destroyed.
ADMValue& ADMValue::operator=(ADMValue&& other) noexcept {
  std::swap(object_, other.object_);
  std::swap(instance_, other.instance_);
  std::swap(list_, other.list_);
  return *this;
}

ADMValue::~ADMValue() {
  if (object_) CFRelease(object_);      // the value is itself the owner of its CF object
  if (instance_) instance_->release();  // and of its runtime object
}

// kCFNull is a single shared object, so comparing pointers is enough.
bool ADMValue::isNullMarker() const { return object_ == kCFNull; }

bool ADMValue::isBoolean() const { return object_ && CFGetTypeID(object_) == CFBooleanGetTypeID(); }
// True only for the boolean false; nil and the number 0 are not false.
bool ADMValue::isFalse() const { return isBoolean() && !CFBooleanGetValue(static_cast<CFBooleanRef>(object_)); }
bool ADMValue::isNumber() const { return object_ && CFGetTypeID(object_) == CFNumberGetTypeID(); }
bool ADMValue::isString() const { return object_ && CFGetTypeID(object_) == CFStringGetTypeID(); }
bool ADMValue::isArray() const { return object_ && CFGetTypeID(object_) == CFArrayGetTypeID(); }
bool ADMValue::isDictionary() const { return object_ && CFGetTypeID(object_) == CFDictionaryGetTypeID(); }

// Fractions are cut off, so 2.5 gives 2. Anything but a number gives 0, booleans included.
int32_t ADMValue::intValue() const {
  if (!isNumber()) return 0;
  int32_t value = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(object_), kCFNumberSInt32Type, &value);
  return value;
}

// The order matters: once nil, lists and instances are dealt with, both sides have a CF object,
// which CFEqual requires. Lists and instances are compared with ==, CF objects by content.
bool ADMValue::isEqual(const ADMValue& other) const {
  if (isNil() || other.isNil()) return isNil() && other.isNil();
  if (list_ || other.list_) return list_ == other.list_;
  if (instance_ || other.instance_) return instance_ == other.instance_;
  return CFEqual(object_, other.object_);
}

// The caller releases the result. The CFSTR constants can be returned without a retain because
// they are never freed.
CFStringRef ADMValue::copyTextForm() const {
  if (isNil()) return CFSTR("");
  if (list_) {
    std::string text = list_->description();
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  }
  if (instance_) {
    objc::Class cls = instance_->getClass();
    std::string text = std::string("<") + (cls ? objc::class_getName(cls) : "object") + ">";
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
  }
  if (isString()) return static_cast<CFStringRef>(CFRetain(object_));
  if (isBoolean()) return CFBooleanGetValue(static_cast<CFBooleanRef>(object_)) ? CFSTR("1") : CFSTR("0");
  // Numbers describe themselves in decimal.
  CFStringRef description = CFCopyDescription(object_);
  return description ? description : CFSTR("");
}
