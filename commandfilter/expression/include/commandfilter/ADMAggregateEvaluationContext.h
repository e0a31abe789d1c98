// The context of an iteration procedure's steps: the array context's
// element and index, @initial the value accumulated so far, the service's
// operations with the current element, and every other name answered by the
// context the procedure was called in. Its errors stay here.
#ifndef TRV_COMMANDFILTER_ADMAGGREGATEEVALUATIONCONTEXT_H
#define TRV_COMMANDFILTER_ADMAGGREGATEEVALUATIONCONTEXT_H

#include <commandfilter/ADMArrayEvaluationContext.h>

class ADMAggregateEvaluationContext : public ADMArrayEvaluationContext {
 public:
  // `parentContext` must outlive this context.
  ADMAggregateEvaluationContext(ADMEvaluationContextBase& parentContext,
                                const ADMGlobalConfiguration* globalConfiguration, CFArrayRef elementsList,
                                ADMValue initialValue);

  const ADMValue& initialValue() const { return initialValue_; }
  void setInitialValue(ADMValue value) { initialValue_ = std::move(value); }

  ADMValue processSelector(CFStringRef name) override;
  int macroDepth() const override { return parentContext_.macroDepth(); }

 private:
  ADMEvaluationContextBase& parentContext_;
  ADMValue initialValue_;
};

#endif
