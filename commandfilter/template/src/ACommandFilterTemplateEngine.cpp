/*
 * Ties a service creator to a template processor and passes requests for values and errors on to
 * the processor. When the creator or the template is missing, no processor is made, and both
 * requests then answer nil or null. An exception raised while computing a value ends here and
 * becomes nil.
 */
#include <commandfilter/ACommandFilterTemplateEngine.h>

#include <commandfilter/ADMDMFStatusServiceCreator.h>

ACommandFilterTemplateEngine* ACommandFilterTemplateEngine::newWithServiceInfo(ADMServiceInfo* serviceInfo,
                                                                               CFDictionaryRef configurationTemplate,
                                                                               CFDictionaryRef inputParameters) {
  return new ACommandFilterTemplateEngine(ADMDMFStatusServiceCreator::create(serviceInfo), configurationTemplate,
                                          inputParameters);
}

// The processor is built from the creator's stored pointer, so serviceCreator_ must stay declared
// before templateProcessor_.
ACommandFilterTemplateEngine::ACommandFilterTemplateEngine(std::unique_ptr<ADMStatusServiceCreator> serviceCreator,
                                                           CFDictionaryRef configurationTemplate,
                                                           CFDictionaryRef inputParameters)
    : serviceCreator_(std::move(serviceCreator)),
      templateProcessor_(ADMTemplateProcessor::create(serviceCreator_.get(), configurationTemplate, inputParameters)) {}

// The processor goes first because it holds a plain pointer to the creator.
ACommandFilterTemplateEngine::~ACommandFilterTemplateEngine() { templateProcessor_.reset(); }

ADMValue ACommandFilterTemplateEngine::templateValueForKey(CFStringRef key) {
  if (!templateProcessor_) return {};
  try {
    return templateProcessor_->valueForKey(key);
  } catch (...) {
    return {};
  }
}

CFDictionaryRef ACommandFilterTemplateEngine::copyErrorInfo() {
  return templateProcessor_ ? templateProcessor_->copyErrorInfo() : nullptr;
}
