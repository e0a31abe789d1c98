// All keys of one template: each computed on first request through its value
// representation and kept until a new session, with the template's global
// configuration (constants, macros, input parameters, the other values and
// the service creator) shared by every key, and the errors of each key.
#ifndef TRV_COMMANDFILTER_ADMTEMPLATEPROCESSOR_H
#define TRV_COMMANDFILTER_ADMTEMPLATEPROCESSOR_H

#include <commandfilter/ADMEvaluationBudget.h>
#include <commandfilter/ADMGlobalConstantsProcessor.h>
#include <commandfilter/ADMStatusValueRepresentation.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <memory>
#include <set>
#include <string>

class ADMTemplateProcessor;

// What expressions reach the other template values through ([Name],
// _TemplateValue): a reference to the processor, which owns the holder.
class ADMTemplateProcessorHolder : public ADMTemplateValueSource {
 public:
  explicit ADMTemplateProcessorHolder(ADMTemplateProcessor& processor) : processor_(processor) {}
  ADMValue valueForKey(CFStringRef key) override;

 private:
  ADMTemplateProcessor& processor_;
};

class ADMTemplateProcessor {
 public:
  // Null unless both a creator and a template are given. The creator must
  // outlive the processor; the dictionaries are retained.
  static std::unique_ptr<ADMTemplateProcessor> create(ADMStatusServiceCreator* serviceCreator,
                                                      CFDictionaryRef configurationTemplate,
                                                      CFDictionaryRef inputParameters);
  ~ADMTemplateProcessor();
  ADMTemplateProcessor(const ADMTemplateProcessor&) = delete;
  ADMTemplateProcessor& operator=(const ADMTemplateProcessor&) = delete;

  // The computed value of the key, or nil.
  ADMValue valueForKey(CFStringRef key);
  // Key to value for every key that gives one; null when none does. The
  // caller owns the result.
  CFDictionaryRef copyEntireInfo();
  // Key to {"category", "description"} for each requested key with an error;
  // null without errors. The caller owns the result.
  CFDictionaryRef copyErrorInfo();
  // The key's representation, made on first use; null when it cannot be.
  ADMStatusValueRepresentation* valueRepresentationForKey(CFStringRef key);
  const ADMGlobalConfiguration* globalConfiguration();
  // Forgets every computed value; with `resetServices` the services and
  // their caches too.
  void startNewSession(bool resetServices);
  bool servicesAvailable() { return serviceCreator_->servicesAvailable(); }

 private:
  ADMTemplateProcessor(ADMStatusServiceCreator* serviceCreator, CFDictionaryRef configurationTemplate,
                       CFDictionaryRef inputParameters);

  TRVCFOwner<CFDictionaryRef> template_;
  TRVCFOwner<CFDictionaryRef> valuesTemplate_;
  ADMStatusServiceCreator* serviceCreator_;
  TRVCFOwner<CFDictionaryRef> inputParameters_;
  // A null representation stands for one that could not be made.
  std::map<std::string, std::unique_ptr<ADMStatusValueRepresentation>> valueRepresentations_;
  std::map<std::string, ADMValue> templateValuesCache_;
  // Keys being computed: a value that asks for itself gets nil.
  std::set<std::string> computing_;
  // What the values of the session spent together.
  ADMEvaluationSession session_;
  bool globalConfigurationInitialized_ = false;
  ADMGlobalConfiguration globalConfiguration_;
  std::unique_ptr<ADMGlobalConstantsProcessor> constants_;
  ADMTemplateProcessorHolder holder_{*this};
};

#endif
