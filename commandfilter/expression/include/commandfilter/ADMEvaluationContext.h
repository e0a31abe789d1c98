// What an expression evaluates against: the evaluation context receives the
// errors of the lexer, the compiler and the operators, and answers
// selectors, feature paths and procedure calls.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONCONTEXT_H
#define TRV_COMMANDFILTER_ADMEVALUATIONCONTEXT_H

#include <commandfilter/ADMEvaluationError.h>
#include <commandfilter/ADMValue.h>

#include <CoreFoundation/CoreFoundation.h>

class ADMItemsList;

// The template's constants ($Name).
class ADMGlobalConstantsSource {
 public:
  virtual ~ADMGlobalConstantsSource() = default;
  virtual ADMValue valueOfConstant(CFStringRef name) = 0;
};

// The template's own values ([Name]).
class ADMTemplateValueSource {
 public:
  virtual ~ADMTemplateValueSource() = default;
  virtual ADMValue valueForKey(CFStringRef key) = 0;
};

// Makes the status services of a template by name, for the printer the
// template is evaluated for.
class ADMStatusServiceCreator {
 public:
  virtual ~ADMStatusServiceCreator() = default;
  // The stand-in (proxy) of the status service of that name, or nil.
  virtual ADMValue proxyForServiceName(CFStringRef serviceName) = 0;
  // False when no service can be made (the printer was not resolved).
  virtual bool servicesAvailable() = 0;
  // Drops every service and every cached answer.
  virtual void reinitializeServices() = 0;
};

// The entries of the template's global configuration that expressions read;
// a missing entry is null. The template owns what they point to.
struct ADMGlobalConfiguration {
  ADMGlobalConstantsSource* templateConstants = nullptr;      // "TemplateConstants"
  CFDictionaryRef templateMacroses = nullptr;                 // "TemplateMacroses": name to text
  ADMTemplateValueSource* entireTemplateProcessor = nullptr;  // "EntireTemplateProcessor"
  CFDictionaryRef inputParameters = nullptr;                  // "InputParameters"
  ADMStatusServiceCreator* serviceCreator = nullptr;          // "ServiceCreator"
};

class ADMEvaluationContext {
 public:
  virtual ~ADMEvaluationContext() = default;

  virtual void clearErrors() = 0;
  // Replaces the kept error (null drops it).
  virtual void setLastError(ADMEvaluationErrorRef error) = 0;
  virtual ADMEvaluationErrorRef lastError() const = 0;
  // Reports a run-time error with `text` as its description, "Unknown
  // error" when `text` is null.
  virtual void setRuntimeError(CFStringRef text);

  virtual ADMValue valueForFeaturePathComponents(CFArrayRef components) = 0;
  // `arguments` is null for a call without an argument list.
  virtual ADMValue executeProcedure(CFStringRef name, const ADMItemsList* arguments) = 0;
  virtual ADMValue processSelector(CFStringRef name) = 0;
  virtual void resetEvaluations() = 0;
  // The object answering selectors and feature paths, or null.
  virtual objc::Object* statusService() = 0;
  // Null when the context has no configuration.
  virtual const ADMGlobalConfiguration* globalConfiguration() = 0;

  // Reports an error of `category` made from `format` and its values.
  void report(int32_t category, CFStringRef format, ...);
};

#endif
