// A context that steps through a list: @element (or @identifier) is the
// current element, @index its index, and selectors call the service's
// operation with the current element.
#ifndef TRV_COMMANDFILTER_ADMARRAYEVALUATIONCONTEXT_H
#define TRV_COMMANDFILTER_ADMARRAYEVALUATIONCONTEXT_H

#include <commandfilter/ADMEvaluationContextBase.h>

#include <CoreFoundation/TRVCFOwner.h>

class ADMArrayEvaluationContext : public ADMEvaluationContextBase {
 public:
  // `elementsList` may be null (an empty list).
  ADMArrayEvaluationContext(objc::Object* statusService, const ADMGlobalConfiguration* globalConfiguration,
                            CFArrayRef elementsList);
  ~ADMArrayEvaluationContext() override;

  // A list that is not null replaces the current one; the iteration starts
  // over at index 0.
  void resetIteration(CFArrayRef elementsList);
  bool endOfIteration() const { return currentElement_ >= listSize_; }
  // Advances; true while the index is still inside the list.
  bool iterateNext();

  // The current element, nil once the iteration has ended.
  ADMValue currentElementValue() const;
  ADMValue currentIndexValue() const;
  ADMValue defaultServiceSymbolValue() override { return currentElementValue(); }

 protected:
  ADMValue serviceSymbolForNameImpl(CFStringRef name) override;
  ADMValue processSelectorImpl(objc::SEL selector) override;

 private:
  TRVCFOwner<CFArrayRef> elementsList_;
  CFIndex listSize_ = 0;
  CFIndex currentElement_ = 0;
};

#endif
