// The procedures that read the template's input parameters and values and
// reach the status services.
#include <commandfilter/ADMStatusService.h>

#include "ADMProcedures.h"

#include <CoreFoundation/TRVCFOwner.h>

namespace {

bool NonEmptyText(const ADMValue& value) {
  // The type test must come first, since the length is read through an unchecked cast.
  return value.isString() && CFStringGetLength(static_cast<CFStringRef>(value.object())) > 0;
}

// An unchecked cast: callers reach it only after NonEmptyText() has accepted the value.
CFStringRef TextOf(const ADMValue& value) { return static_cast<CFStringRef>(value.object()); }

// The configuration a lookup by its one argument reads, and that key: null
// (the count reported as an error) unless there is one argument, a non-empty
// text, and a configuration.
const ADMGlobalConfiguration* KeyLookup(ADMEvaluationContextBase& context, const ADMItemsList* arguments,
                                        CFStringRef countError, ADMValue& key) {
  // Only a wrong count is reported. A key that is empty or no text gives null silently, and the
  // procedures turn that into nil.
  if (ADMArgumentCount(arguments) != 1) {
    ADMRuntimeError(context, countError);
    return nullptr;
  }
  key = ADMArgumentValue(arguments, 0, context);
  return NonEmptyText(key) ? context.globalConfiguration() : nullptr;
}

}  // namespace

ADMValue ADMExecuteInputValueProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  ADMValue key;
  const ADMGlobalConfiguration* configuration =
      KeyLookup(context, arguments, CFSTR("Incorrect number of arguments in _InputValue"), key);
  // Past this test the key is known to be a non-empty text, so its object can serve as a
  // dictionary key.
  if (!configuration || !configuration->inputParameters) return {};
  return ADMValue::retained(CFDictionaryGetValue(configuration->inputParameters, key.object()));
}

ADMValue ADMExecuteTemplateValueProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  ADMValue key;
  const ADMGlobalConfiguration* configuration =
      KeyLookup(context, arguments, CFSTR("Incorrect number of arguments in _TemplateValue"), key);
  if (!configuration || !configuration->entireTemplateProcessor) return {};
  return configuration->entireTemplateProcessor->valueForKey(TextOf(key));
}

// Without a name, or with nil or the null marker, the result is the context's own status service.
// A non-empty text is passed to the service creator, which is optional: without one the result is
// nil and no error is reported.
ADMValue ADMExecuteServiceProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  size_t count = ADMArgumentCount(arguments);
  if (count >= 2) return ADMRuntimeError(context, CFSTR("Incorrect number of arguments in _Service"));
  // Read even when there are no arguments; the count test that follows then decides without
  // looking at the name.
  ADMValue name = ADMArgumentValue(arguments, 0, context);
  if (count == 0 || name.isNil() || name.isNullMarker()) return ADMValue::retainedInstance(context.statusService());
  if (!NonEmptyText(name)) {
    context.report(ADMEvaluationError::kRuntime, CFSTR("Incorrect argument in _Service"));
    return {};
  }
  const ADMGlobalConfiguration* configuration = context.globalConfiguration();
  if (!configuration || !configuration->serviceCreator) return {};
  return configuration->serviceCreator->proxyForServiceName(TextOf(name));
}

// The first argument is the service and the others form the feature path asked of it.
ADMValue ADMExecuteServiceValueProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  size_t count = ADMArgumentCount(arguments);
  if (count == 0) {
    context.report(ADMEvaluationError::kRuntime, CFSTR("Incorrect number of arguments in _ServiceValue"));
    return {};
  }
  ADMValue service = ADMArgumentValue(arguments, 0, context);
  // A nil service means the context's own one. The cast below turns a null target, or an object of
  // another class, into null, which ends in nil with no error.
  objc::Object* target = service.isNil() ? context.statusService() : service.instance();
  auto* statusService = dynamic_cast<ADMStatusService*>(target);
  if (statusService == nullptr) return {};
  TRVCFOwner<CFMutableArrayRef> components(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // The first argument without a CF object ends the path: after the service, "a", @nil, "b" asks
  // for "a" alone, and "b" is not read.
  for (size_t i = 1; i < count; ++i) {
    ADMValue component = ADMArgumentValue(arguments, i, context);
    // Only values a list can hold are path components.
    if (component.object() == nullptr) break;
    CFArrayAppendValue(components, component.object());
  }
  // Holds a reference across the call. When the service argument is nil, target is a bare pointer
  // from the context and nothing else here keeps the object alive.
  ADMValue keep = ADMValue::retainedInstance(statusService);
  TRVCFOwner<CFStringRef> errorInfo;
  ADMValue value = statusService->valueForFeaturePathComponents(components, errorInfo.out());
  // An error text outweighs the value, which is dropped even if the service returned one.
  if (errorInfo) {
    context.setRuntimeError(errorInfo);
    return {};
  }
  return value;
}
