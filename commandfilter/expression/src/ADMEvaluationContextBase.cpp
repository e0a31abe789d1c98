/*
 * Resolves the selectors, feature paths and procedures of an expression against a status service
 * and a global configuration. A selector is tried as a fixed symbol first and then goes to
 * processSelectorImpl(), which a derived context overrides to call an operation. A procedure name
 * is tried as a built-in first and then as a template macro, whose text runs in a nested context.
 * Failures reported here yield nil, so only the recorded error tells them from a plain nil result.
 */
#include <commandfilter/ADMEvaluationContextBase.h>

#include <commandfilter/ADMEvaluationBudget.h>
#include <commandfilter/ADMEvaluationProcessor.h>
#include <commandfilter/ADMMacrosEvaluationContext.h>
#include <commandfilter/ADMStatusService.h>

#include <commandfilter/ADMOperationCall.h>
#include "ADMProcedures.h"

namespace {

// Macros may call macros, themselves included; deeper nesting than this is
// refused rather than run until the stack ends.
constexpr int kMaximumMacroDepth = 32;

}  // namespace

// The service is retained, so it lives at least as long as the context.
ADMEvaluationContextBase::ADMEvaluationContextBase(objc::Object* statusService,
                                                   const ADMGlobalConfiguration* globalConfiguration)
    : statusService_(ObjectOwner<objc::Object>::Retained(statusService)), globalConfiguration_(globalConfiguration) {}

ADMEvaluationContextBase::~ADMEvaluationContextBase() = default;

// Created on first use; the context keeps ownership of the returned dictionary.
CFMutableDictionaryRef ADMEvaluationContextBase::commonCache() {
  if (!commonCache_)
    commonCache_ = TRVCFOwner<CFMutableDictionaryRef>(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  return commonCache_;
}

void ADMEvaluationContextBase::resetEvaluations() {
  // Empties the dictionary but keeps it, so a pointer obtained from commonCache() earlier stays
  // valid.
  if (commonCache_) CFDictionaryRemoveAllValues(commonCache_);
}

// Two kinds of nothing are kept apart: nil says the name is no symbol, kCFNull says it is a symbol
// whose value is nil. A missing service therefore gives kCFNull, which stops processSelector()
// from looking for an operation called "service".
ADMValue ADMEvaluationContextBase::serviceSymbolForNameImpl(CFStringRef name) {
  if (CFEqual(name, CFSTR("service"))) {
    // The service is a runtime object, which a CF dictionary cannot hold.
    return statusService_ ? ADMValue::retainedInstance(statusService_.get()) : ADMValue::retained(kCFNull);
  }
  if (!serviceSymbols_) {
    serviceSymbols_ = TRVCFOwner<CFMutableDictionaryRef>(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(serviceSymbols_, CFSTR("nil"), kCFNull);
    CFDictionarySetValue(serviceSymbols_, CFSTR("true"), kCFBooleanTrue);
    CFDictionarySetValue(serviceSymbols_, CFSTR("false"), kCFBooleanFalse);
  }
  return ADMValue::retained(CFDictionaryGetValue(serviceSymbols_, name));
}

ADMValue ADMEvaluationContextBase::processSelectorImpl(objc::SEL) { return {}; }

ADMValue ADMEvaluationContextBase::processSelector(CFStringRef name) {
  if (name == nullptr) return {};
  ADMValue symbol = serviceSymbolForNameImpl(name);
  // The marker becomes a real nil here: @nil finds kCFNull and returns nil without a selector
  // search.
  if (!symbol.isNil()) return symbol.isNullMarker() ? ADMValue() : symbol;
  objc::SEL selector = ADMSelectorForName(name);
  if (selector == nullptr) {
    report(ADMEvaluationError::kRuntime, CFSTR("No such selector:%@"), name);
    return {};
  }
  return processSelectorImpl(selector);
}

// Replaces placeholders in the path before asking the service. With a default symbol value of "x",
// the components "a", "@", "b" become "a", "x", "b"; if that value has no CF object, the
// placeholder is dropped and the path gets shorter.
ADMValue ADMEvaluationContextBase::valueForFeaturePathComponents(CFArrayRef components) {
  if (components == nullptr || CFArrayGetCount(components) == 0) return {};
  TRVCFOwner<CFMutableArrayRef> path(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  for (CFIndex i = 0; i < CFArrayGetCount(components); ++i) {
    CFTypeRef component = CFArrayGetValueAtIndex(components, i);
    // The type is tested before the length, because a component may be some other CF object.
    bool standsForElement =
        CFGetTypeID(component) == CFStringGetTypeID() &&
        (CFStringGetLength(static_cast<CFStringRef>(component)) == 0 || CFEqual(component, CFSTR("@")));
    if (!standsForElement) {
      CFArrayAppendValue(path, component);
      continue;
    }
    ADMValue element = defaultServiceSymbolValue();
    if (element.object()) CFArrayAppendValue(path, element.object());
  }
  ADMValue value;
  // With no service, or an object of another class, the result is nil and no error is set.
  if (auto* service = dynamic_cast<ADMStatusService*>(statusService_.get())) {
    TRVCFOwner<CFStringRef> errorInfo;
    value = service->valueForFeaturePathComponents(path, errorInfo.out());
    if (errorInfo) {
      setRuntimeError(errorInfo);
      value = ADMValue();
    }
  }
  return value;
}

ADMValue ADMEvaluationContextBase::executeProcedure(CFStringRef name, const ADMItemsList* arguments) {
  if (name == nullptr) {
    report(ADMEvaluationError::kRuntime, CFSTR("Empty procedure name"));
    return {};
  }
  // Built-ins come first, so a macro with the same name as one is not reached.
  if (ADMProcedure procedure = ADMBuiltInProcedure(name)) return procedure(*this, arguments);
  CFTypeRef text = globalConfiguration_ && globalConfiguration_->templateMacroses
                       ? CFDictionaryGetValue(globalConfiguration_->templateMacroses, name)
                       : nullptr;
  // An entry that is not a text is treated like a missing macro and ends in the error at the
  // bottom.
  if (text && CFGetTypeID(text) == CFStringGetTypeID()) {
    // Tested before the text is charged and compiled, so a macro that calls itself ends in an
    // error and not in a stack overflow.
    if (macroDepth() >= kMaximumMacroDepth) {
      report(ADMEvaluationError::kRuntime, CFSTR("Macro %@ nested too deeply"), name);
      return {};
    }
    // Every call compiles the text again: that work counts too.
    if (ADMEvaluationBudget* budget = ADMEvaluationBudget::current();
        budget && !budget->chargeUnits(static_cast<uint64_t>(CFStringGetLength(static_cast<CFStringRef>(text))))) {
      setLastError(budget->error());
      return {};
    }
    ADMMacrosEvaluationContext macroContext(arguments, *this);
    ADMEvaluationProcessor processor(static_cast<CFStringRef>(text), macroContext);
    return processor.execute();
  }
  report(ADMEvaluationError::kRuntime, CFSTR("Can not find procedure %@"), name);
  return {};
}

ADMValue ADMSingleValueEvaluationContext::processSelectorImpl(objc::SEL selector) {
  ADMValue result;
  // When the call fails, whatever it left in result is ignored and nil is returned.
  return ADMCallOperation(statusService(), selector, {}, result) ? result : ADMValue();
}
