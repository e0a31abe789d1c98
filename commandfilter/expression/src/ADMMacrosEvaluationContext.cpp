/*
 * Evaluates the arguments of a call once and answers selectors from the results. The constructor
 * fills arguments_; processSelector looks there first and passes names it does not find to the
 * parent context, except those starting with "arg". Feature paths go straight to the parent.
 */
#include <commandfilter/ADMMacrosEvaluationContext.h>

#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMItemsList.h>

ADMMacrosEvaluationContext::ADMMacrosEvaluationContext(const ADMItemsList* arguments,
                                                       ADMEvaluationContextBase& parentContext)
    : ADMEvaluationContextBase(parentContext.statusService(), parentContext.globalConfiguration()),
      parentContext_(parentContext),
      arguments_(
          CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)) {
  TRVCFOwner<CFMutableArrayRef> argv(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  int32_t argc = 0;
  if (arguments) {
    for (const ADMEvaluationItemBase* item : arguments->items()) {
      // Evaluating in the parent context makes an arg0 written in a nested call mean the argument
      // of the caller, not of this call.
      ADMValue value = item ? item->evaluate(parentContext) : ADMValue();
      // Runtime objects and items lists have no place in a dictionary.
      CFTypeRef stored = value.object() ? value.object() : kCFNull;
      // Two arguments are stored as arg0 and arg1, with argc 2 and both values in argv.
      TRVCFOwner<CFStringRef> key(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("arg%d"), static_cast<int>(argc)));
      CFDictionarySetValue(arguments_, key, stored);
      CFArrayAppendValue(argv, stored);
      ++argc;
    }
  }
  TRVCFOwner<CFNumberRef> count(CFNumberCreate(nullptr, kCFNumberSInt32Type, &argc));
  CFDictionarySetValue(arguments_, CFSTR("argc"), count);
  CFDictionarySetValue(arguments_, CFSTR("argv"), argv);
}

ADMMacrosEvaluationContext::~ADMMacrosEvaluationContext() = default;

ADMValue ADMMacrosEvaluationContext::processSelector(CFStringRef name) {
  if (name == nullptr) return {};
  CFTypeRef value = CFDictionaryGetValue(arguments_, name);
  // A nil argument was stored as kCFNull, so it is found here and does not reach the parent.
  if (value) return value == kCFNull ? ADMValue() : ADMValue::retained(value);
  // With two arguments, arg5 is empty instead of showing the parent's arg5.
  if (CFStringHasPrefix(name, CFSTR("arg"))) return {};
  return parentContext_.processSelector(name);
}

ADMValue ADMMacrosEvaluationContext::valueForFeaturePathComponents(CFArrayRef components) {
  return parentContext_.valueForFeaturePathComponents(components);
}
