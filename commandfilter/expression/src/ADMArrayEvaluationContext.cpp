/*
 * Walks an array by an index that runs from 0 to the list's size, where the size itself means the
 * end. Names and service operations are answered for the element at that index, so their values
 * change with each iterateNext().
 */
#include <commandfilter/ADMArrayEvaluationContext.h>

#include <commandfilter/ADMOperationCall.h>
#include "ADMProcedures.h"

ADMArrayEvaluationContext::ADMArrayEvaluationContext(objc::Object* statusService,
                                                     const ADMGlobalConfiguration* globalConfiguration,
                                                     CFArrayRef elementsList)
    : ADMEvaluationContextBase(statusService, globalConfiguration) {
  resetIteration(elementsList);
}

ADMArrayEvaluationContext::~ADMArrayEvaluationContext() = default;

void ADMArrayEvaluationContext::resetIteration(CFArrayRef elementsList) {
  // A null list keeps the one already held and only restarts it. The CFRetain supplies the
  // reference that the owner takes over.
  if (elementsList) elementsList_ = TRVCFOwner<CFArrayRef>(static_cast<CFArrayRef>(CFRetain(elementsList)));
  listSize_ = elementsList_ ? CFArrayGetCount(elementsList_) : 0;
  currentElement_ = 0;
}

bool ADMArrayEvaluationContext::iterateNext() {
  // The index stops at the size, so extra calls are harmless: with two elements it goes 0, 1
  // (true), 2 (false) and then stays at 2.
  if (currentElement_ < listSize_) ++currentElement_;
  return currentElement_ < listSize_;
}

ADMValue ADMArrayEvaluationContext::currentElementValue() const {
  if (endOfIteration()) return {};
  return ADMValue::retained(CFArrayGetValueAtIndex(elementsList_, currentElement_));
}

ADMValue ADMArrayEvaluationContext::currentIndexValue() const {
  return ADMUnsignedNumber(static_cast<uint32_t>(currentElement_));
}

ADMValue ADMArrayEvaluationContext::serviceSymbolForNameImpl(CFStringRef name) {
  if (CFEqual(name, CFSTR("identifier")) || CFEqual(name, CFSTR("element"))) {
    // A list holds no nil; past the end the element is the null marker.
    ADMValue element = currentElementValue();
    return element.isNil() ? ADMValue::retained(kCFNull) : element;
  }
  if (CFEqual(name, CFSTR("index"))) return currentIndexValue();
  return ADMEvaluationContextBase::serviceSymbolForNameImpl(name);
}

ADMValue ADMArrayEvaluationContext::processSelectorImpl(objc::SEL selector) {
  ADMValue result;
  // The current element is the single argument, so an operation with another parameter count is
  // not called and gives nil.
  return ADMCallOperation(statusService(), selector, {currentElementValue()}, result) ? result : ADMValue();
}
