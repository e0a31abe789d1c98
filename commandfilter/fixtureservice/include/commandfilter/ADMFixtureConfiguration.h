// The template configuration of a fixture dictionary: "TemplateMacroses",
// "TemplateConstants" and "InputParameters" entries, and a service creator
// whose named services are fixture services over "Services"'s entry of that
// name, one per name until the services are reinitialized. External procedures for fixtures: _External("Count") answers
// how many times it has been called in the process; _External("Echo", ...) and _External("EchoItems", ...) answer a
// text naming what they received (values, or the items themselves).
#ifndef TRV_COMMANDFILTER_ADMFIXTURECONFIGURATION_H
#define TRV_COMMANDFILTER_ADMFIXTURECONFIGURATION_H

#include <commandfilter/ADMEvaluationContext.h>
#include <commandfilter/ADMGlobalConstantsProcessor.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <map>
#include <memory>
#include <string>

class ADMFixtureStatusService;

class ADMFixtureConfiguration : public ADMStatusServiceCreator {
 public:
  // `fixture` may be null (an empty configuration).
  explicit ADMFixtureConfiguration(CFDictionaryRef fixture);
  ~ADMFixtureConfiguration() override;
  ADMFixtureConfiguration(const ADMFixtureConfiguration&) = delete;
  ADMFixtureConfiguration& operator=(const ADMFixtureConfiguration&) = delete;

  const ADMGlobalConfiguration* configuration() const { return &configuration_; }
  ADMValue proxyForServiceName(CFStringRef serviceName) override;
  // True unless the fixture's "ServicesAvailable" is false.
  bool servicesAvailable() override;
  void reinitializeServices() override;
  // The service made for that name, or null.
  ADMFixtureStatusService* service(const char* name) const;
  int reinitializations = 0;
  ADMGlobalConstantsProcessor& constants() { return *constants_; }

 private:
  TRVCFOwner<CFDictionaryRef> fixture_;
  std::map<std::string, ADMValue> services_;
  std::unique_ptr<ADMGlobalConstantsProcessor> constants_;
  ADMGlobalConfiguration configuration_;
};

// The fixture property list at `path`; null (and `error` set) when it cannot
// be read or is no dictionary.
CFDictionaryRef ADMCopyFixture(const char* path, std::string& error);
// The same from the text of a property list; null when it is no dictionary.
CFDictionaryRef ADMCopyFixtureFromText(const std::string& text);

// "nil", or the value: texts in quotes, numbers and booleans as they read,
// arrays and dictionaries by their elements, runtime objects by class.
std::string ADMShowValue(const ADMValue& value);
// "category: description" of the context's last error, or "".
std::string ADMShowLastError(const ADMEvaluationContext& context);

#endif
