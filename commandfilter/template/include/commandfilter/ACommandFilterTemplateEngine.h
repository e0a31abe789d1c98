// What an executor asks for printer values: the template engine over one
// template, for the printer its status services are made for.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERTEMPLATEENGINE_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERTEMPLATEENGINE_H

#include <commandfilter/ADMTemplateProcessor.h>
#include <commandfilter/ICommandFilterTemplateEngineFactory.h>

#include <Core/DMServiceInfo.h>

#include <memory>

class ACommandFilterTemplateEngine : public ICommandFilterTemplateEngine {
 public:
  // A new engine (the caller releases it) whose status services are made
  // for the printer's service info; without a service info or a template
  // it answers nil to everything.
  static ACommandFilterTemplateEngine* newWithServiceInfo(ADMServiceInfo* serviceInfo,
                                                          CFDictionaryRef configurationTemplate,
                                                          CFDictionaryRef inputParameters);
  // Without a creator or a template the engine answers nil to everything.
  ACommandFilterTemplateEngine(std::unique_ptr<ADMStatusServiceCreator> serviceCreator,
                               CFDictionaryRef configurationTemplate, CFDictionaryRef inputParameters);
  ~ACommandFilterTemplateEngine() override;

  // The key's value; nil also when computing it raised an exception (the
  // value is then computed again at the next request).
  ADMValue templateValueForKey(CFStringRef key) override;
  // See ADMTemplateProcessor::copyErrorInfo.
  CFDictionaryRef copyErrorInfo() override;
  ADMTemplateProcessor* templateProcessor() { return templateProcessor_.get(); }
  ADMStatusServiceCreator* serviceCreator() { return serviceCreator_.get(); }

 private:
  std::unique_ptr<ADMStatusServiceCreator> serviceCreator_;
  std::unique_ptr<ADMTemplateProcessor> templateProcessor_;
};

#endif
