// The template's named constants: each expression is computed on first use,
// without status service or configuration, and kept for the processor's
// life.
#ifndef TRV_COMMANDFILTER_ADMGLOBALCONSTANTSPROCESSOR_H
#define TRV_COMMANDFILTER_ADMGLOBALCONSTANTSPROCESSOR_H

#include <commandfilter/ADMEvaluationContextBase.h>

#include <CoreFoundation/TRVCFOwner.h>

class ADMGlobalConstantsProcessor : public ADMGlobalConstantsSource {
 public:
  // `info`: constant name to expression text (retained; may be null).
  explicit ADMGlobalConstantsProcessor(CFDictionaryRef info);
  ~ADMGlobalConstantsProcessor() override;
  ADMGlobalConstantsProcessor(const ADMGlobalConstantsProcessor&) = delete;
  ADMGlobalConstantsProcessor& operator=(const ADMGlobalConstantsProcessor&) = delete;

  ADMValue valueOfConstant(CFStringRef name) override;
  // Where the constants' errors stay.
  const ADMEvaluationContextBase& context() const { return context_; }

 private:
  TRVCFOwner<CFDictionaryRef> info_;
  ADMSingleValueEvaluationContext context_;
  TRVCFOwner<CFMutableDictionaryRef> evaluatedConstants_;
};

#endif
