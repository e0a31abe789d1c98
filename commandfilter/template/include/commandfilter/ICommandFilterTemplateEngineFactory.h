// The template engine as executors reach it: the context's service
// "TemplateEngineFactory" makes engines for a template, given or read from
// a model database, and an engine answers the template's values by key.
#ifndef TRV_COMMANDFILTER_ICOMMANDFILTERTEMPLATEENGINEFACTORY_H
#define TRV_COMMANDFILTER_ICOMMANDFILTERTEMPLATEENGINEFACTORY_H

#include <commandfilter/ADMValue.h>
#include <commandfilter/ICommandFilterService.h>

class ICommandFilterTemplateEngine : public objc::Object {
 public:
  // The key's value, or nil.
  virtual ADMValue templateValueForKey(CFStringRef key) = 0;
  // Key to {"category", "description"} for each requested key with an
  // error, or null (the caller owns the result).
  virtual CFDictionaryRef copyErrorInfo() = 0;
};

class ICommandFilterTemplateEngineFactory : public ICommandFilterService {
 public:
  // A new engine for the caller's release pool, or null without a template.
  virtual ICommandFilterTemplateEngine* templateEngineForTemplate(CFDictionaryRef configurationTemplate,
                                                                  CFDictionaryRef inputParameters) = 0;
  // The same for the "CommandFilterTemplate" of the printer's model in the
  // model-info table `databaseName` at the folder `databaseLocation`; null
  // when the table cannot be registered.
  virtual ICommandFilterTemplateEngine* templateEngineForDatabaseName(CFStringRef databaseName,
                                                                      CFStringRef databaseLocation,
                                                                      CFDictionaryRef inputParameters) = 0;
};

#endif
