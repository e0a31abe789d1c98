// The context's service "TemplateEngineFactory": template engines for the
// printer of the run, whose service info it asks the context's provider for
// when an engine is made.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERTEMPLATEENGINEFACTORYSERVICE_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERTEMPLATEENGINEFACTORYSERVICE_H

#include <commandfilter/ICommandFilterTemplateEngineFactory.h>

#include <Core/DMServiceInfo.h>

#include <ObjectOwner.h>

class ACommandFilterTemplateEngineFactoryService : public ICommandFilterTemplateEngineFactory {
 public:
  // True when the device model's factory hub is in the process.
  static bool serviceCanBeLoaded();
  // Holds the provider (retained) and answers this service; nil when the
  // service cannot be loaded or the object does not answer "serviceInfo".
  objc::Object* initWithServiceInfoProvider(objc::Object* provider);
  ~ACommandFilterTemplateEngineFactoryService() override;

  ICommandFilterTemplateEngine* templateEngineForTemplate(CFDictionaryRef configurationTemplate,
                                                          CFDictionaryRef inputParameters) override;
  ICommandFilterTemplateEngine* templateEngineForDatabaseName(CFStringRef databaseName, CFStringRef databaseLocation,
                                                              CFDictionaryRef inputParameters) override;

 private:
  // The printer's service info, asked of the provider (not retained).
  ADMServiceInfo* serviceInfo();
  ObjectOwner<objc::Object> serviceInfoProvider_;
};

#endif
