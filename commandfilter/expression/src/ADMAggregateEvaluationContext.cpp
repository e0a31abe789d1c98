/*
 * Resolves a selector name for one step of a list iteration. The names of the iteration itself
 * win, then an operation of the status service taken from the parent, and whatever is left goes to
 * the parent context.
 */
#include <commandfilter/ADMAggregateEvaluationContext.h>

#include <commandfilter/ADMOperationCall.h>

ADMAggregateEvaluationContext::ADMAggregateEvaluationContext(ADMEvaluationContextBase& parentContext,
                                                             const ADMGlobalConfiguration* globalConfiguration,
                                                             CFArrayRef elementsList, ADMValue initialValue)
    : ADMArrayEvaluationContext(parentContext.statusService(), globalConfiguration, elementsList),
      parentContext_(parentContext),
      initialValue_(std::move(initialValue)) {}

ADMValue ADMAggregateEvaluationContext::processSelector(CFStringRef name) {
  if (name == nullptr) return {};
  if (CFEqual(name, CFSTR("element"))) return currentElementValue();
  if (CFEqual(name, CFSTR("index"))) return currentIndexValue();
  if (CFEqual(name, CFSTR("initial"))) return initialValue_;
  objc::SEL selector = ADMSelectorForName(name);
  // Once the service has the operation, its answer is final: a call that cannot be made gives nil
  // and the parent is not asked.
  if (ADMRespondsToSelector(statusService(), selector)) return processSelectorImpl(selector);
  return parentContext_.processSelector(name);
}
