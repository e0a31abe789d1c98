// The evaluation contexts the language runs in: the base answers the fixed
// symbols, selectors through the status service's operations, feature paths
// through the status service, and procedure calls through the built-in
// procedures or the template's macros; it keeps the last error.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONCONTEXTBASE_H
#define TRV_COMMANDFILTER_ADMEVALUATIONCONTEXTBASE_H

#include <commandfilter/ADMEvaluationContext.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

class ADMEvaluationContextBase : public ADMEvaluationContext {
 public:
  // Retains `statusService`; `globalConfiguration` must outlive the context.
  ADMEvaluationContextBase(objc::Object* statusService, const ADMGlobalConfiguration* globalConfiguration);
  ~ADMEvaluationContextBase() override;
  ADMEvaluationContextBase(const ADMEvaluationContextBase&) = delete;
  ADMEvaluationContextBase& operator=(const ADMEvaluationContextBase&) = delete;

  void clearErrors() override { lastError_.reset(); }
  void setLastError(ADMEvaluationErrorRef error) override { lastError_ = std::move(error); }
  ADMEvaluationErrorRef lastError() const override { return lastError_; }

  ADMValue valueForFeaturePathComponents(CFArrayRef components) override;
  ADMValue executeProcedure(CFStringRef name, const ADMItemsList* arguments) override;
  ADMValue processSelector(CFStringRef name) override;
  void resetEvaluations() override;
  objc::Object* statusService() override { return statusService_.get(); }
  const ADMGlobalConfiguration* globalConfiguration() override { return globalConfiguration_; }

  // Cached evaluation results, made on first use; the language stores
  // nothing there.
  CFMutableDictionaryRef commonCache();
  // What an empty or "@" feature-path component stands for; nil here.
  virtual ADMValue defaultServiceSymbolValue() { return {}; }
  // How many macro calls enclose this context.
  virtual int macroDepth() const { return 0; }

 protected:
  // A symbol's value, or nil; the base knows nil, service, true and false.
  virtual ADMValue serviceSymbolForNameImpl(CFStringRef name);
  // The selector's value from the status service; nil here.
  virtual ADMValue processSelectorImpl(objc::SEL selector);

 private:
  ObjectOwner<objc::Object> statusService_;
  const ADMGlobalConfiguration* globalConfiguration_;
  TRVCFOwner<CFMutableDictionaryRef> serviceSymbols_;
  TRVCFOwner<CFMutableDictionaryRef> commonCache_;
  ADMEvaluationErrorRef lastError_;
};

// A context for one value: selectors call the service's operation without
// argument.
class ADMSingleValueEvaluationContext : public ADMEvaluationContextBase {
 public:
  using ADMEvaluationContextBase::ADMEvaluationContextBase;

 protected:
  ADMValue processSelectorImpl(objc::SEL selector) override;
};

#endif
