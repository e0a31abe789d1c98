// How one key of a template is computed: its value template (an expression
// text, or a dictionary of value templates), the evaluation context over the
// key's status service, an optional filter and an optional range whose
// elements the value is computed for.
#ifndef TRV_COMMANDFILTER_ADMSTATUSVALUEREPRESENTATION_H
#define TRV_COMMANDFILTER_ADMSTATUSVALUEREPRESENTATION_H

#include <commandfilter/ADMEvaluationContextBase.h>
#include <commandfilter/ADMEvaluationProcessor.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <memory>
#include <string>

class ADMStatusValueRepresentation {
 public:
  // Null without a "Value" entry. `creator` and `globalConfiguration` may be
  // null and must outlive the representation.
  static std::unique_ptr<ADMStatusValueRepresentation> create(CFDictionaryRef info, ADMStatusServiceCreator* creator,
                                                              const ADMGlobalConfiguration* globalConfiguration);
  ~ADMStatusValueRepresentation();
  ADMStatusValueRepresentation(const ADMStatusValueRepresentation&) = delete;
  ADMStatusValueRepresentation& operator=(const ADMStatusValueRepresentation&) = delete;

  ADMValue representationData();
  // The value of a text or dictionary template; nil for anything else.
  ADMValue calculateValue(CFTypeRef valueTemplate, int depth = 0);
  // The compiled expression of `text`, compiled once; null for an empty text.
  ADMEvaluationProcessor* processorForExpression(CFStringRef text);
  void resetEvaluations() { context_->resetEvaluations(); }
  ADMEvaluationErrorRef lastError() const { return context_->lastError(); }

 private:
  ADMStatusValueRepresentation() = default;
  ADMValue evaluate(CFStringRef text);

  std::unique_ptr<ADMEvaluationContextBase> context_;
  TRVCFOwner<CFTypeRef> valueInfo_;
  TRVCFOwner<CFStringRef> filterExpression_;
  TRVCFOwner<CFStringRef> rangeExpression_;
  bool doNotReturnEmptyArray_ = false;
  std::map<std::string, std::unique_ptr<ADMEvaluationProcessor>> evaluationProcessorsCache_;
};

#endif
