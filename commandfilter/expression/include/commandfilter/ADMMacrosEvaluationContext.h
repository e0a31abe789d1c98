// The context a macro's text runs in: its arguments, evaluated once in the
// calling context, are @arg0, @arg1... with @argc and @argv; everything else,
// errors included, goes to the calling context.
#ifndef TRV_COMMANDFILTER_ADMMACROSEVALUATIONCONTEXT_H
#define TRV_COMMANDFILTER_ADMMACROSEVALUATIONCONTEXT_H

#include <commandfilter/ADMEvaluationContextBase.h>

#include <CoreFoundation/TRVCFOwner.h>

class ADMItemsList;

class ADMMacrosEvaluationContext : public ADMEvaluationContextBase {
 public:
  // `arguments` may be null (no argument list); `parentContext` must
  // outlive this context.
  ADMMacrosEvaluationContext(const ADMItemsList* arguments, ADMEvaluationContextBase& parentContext);
  ~ADMMacrosEvaluationContext() override;

  void clearErrors() override { parentContext_.clearErrors(); }
  void setLastError(ADMEvaluationErrorRef error) override { parentContext_.setLastError(std::move(error)); }
  ADMEvaluationErrorRef lastError() const override { return parentContext_.lastError(); }

  ADMValue processSelector(CFStringRef name) override;
  ADMValue valueForFeaturePathComponents(CFArrayRef components) override;
  ADMValue defaultServiceSymbolValue() override { return parentContext_.defaultServiceSymbolValue(); }
  int macroDepth() const override { return parentContext_.macroDepth() + 1; }

 private:
  ADMEvaluationContextBase& parentContext_;
  TRVCFOwner<CFMutableDictionaryRef> arguments_;
};

#endif
