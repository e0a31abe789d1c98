/*
 * Makes template engines for the printer of a run, and registers the service so that it can be
 * created by class name. Initialization stores a provider object, and the printer's service info
 * is asked from it only when an engine is requested. The template comes as a dictionary or is
 * looked up in a model database table under the printer's model info; the second way ends in the
 * first. The provider has to be set first, since without it no printer is found.
 */
#include <commandfilter/ACommandFilterTemplateEngineFactoryService.h>

#include <commandfilter/ACommandFilterTemplateEngine.h>

#include <Core/DMModelInfo.h>

#include <objcruntime/AutoreleasePool.h>

#include <cstring>

namespace {

OBJC_REGISTER_CLASS(kFactoryServiceClass,
                    {"ACommandFilterTemplateEngineFactoryService",
                     nullptr,
                     []() -> objc::Object* { return new ACommandFilterTemplateEngineFactoryService(); },
                     {},
                     {objc::Method<&ACommandFilterTemplateEngineFactoryService::initWithServiceInfoProvider>(
                         "initWithServiceInfoProvider:")}});

}  // namespace

bool ACommandFilterTemplateEngineFactoryService::serviceCanBeLoaded() {
  return objc::objc_getClass("ADMCoreFactory") != nullptr;
}

objc::Object* ACommandFilterTemplateEngineFactoryService::initWithServiceInfoProvider(objc::Object* provider) {
  // A set provider makes a second initialization fail, so the provider stays the same for the
  // object's life. Refusal returns null without releasing the object, which its creator still has
  // to release.
  if (!serviceCanBeLoaded() || provider == nullptr || serviceInfoProvider_ != nullptr) return nullptr;
  // The encoding "@@:" means an object result and no arguments beyond self and the selector.
  // serviceInfo() later sends the message on that assumption.
  const char* types = objc::class_getMethodTypes(provider->getClass(), objc::sel_registerName("serviceInfo"));
  if (types == nullptr || std::strcmp(types, "@@:") != 0) return nullptr;
  serviceInfoProvider_ = ObjectOwner<objc::Object>::Retained(provider);
  return this;
}

ACommandFilterTemplateEngineFactoryService::~ACommandFilterTemplateEngineFactoryService() = default;

ADMServiceInfo* ACommandFilterTemplateEngineFactoryService::serviceInfo() {
  if (serviceInfoProvider_ == nullptr) return nullptr;
  return dynamic_cast<ADMServiceInfo*>(
      objc::Send<objc::Object*>(serviceInfoProvider_.get(), objc::sel_registerName("serviceInfo")));
}

ICommandFilterTemplateEngine* ACommandFilterTemplateEngineFactoryService::templateEngineForTemplate(
    CFDictionaryRef configurationTemplate, CFDictionaryRef inputParameters) {
  if (configurationTemplate == nullptr) return nullptr;
  // The printer is resolved on the first request of the run.
  ADMServiceInfo* printer = serviceInfo();
  return static_cast<ICommandFilterTemplateEngine*>(objc::Autorelease(
      ACommandFilterTemplateEngine::newWithServiceInfo(printer, configurationTemplate, inputParameters)));
}

ICommandFilterTemplateEngine* ACommandFilterTemplateEngineFactoryService::templateEngineForDatabaseName(
    CFStringRef databaseName, CFStringRef databaseLocation, CFDictionaryRef inputParameters) {
  if (databaseName == nullptr || databaseLocation == nullptr) return nullptr;
  if (!ADMModelInfoManager::registerTable(databaseName, databaseLocation)) return nullptr;
  ADMServiceInfo* printer = serviceInfo();
  ADMModelInfoImp* modelInfo = printer ? printer->modelInfo() : nullptr;
  CFTypeRef found =
      modelInfo ? modelInfo->valueForInfoPathInTable(CFSTR("CommandFilterTemplate"), databaseName) : nullptr;
  // Only a dictionary is a template.
  CFDictionaryRef configurationTemplate =
      found && CFGetTypeID(found) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(found) : nullptr;
  // A missing printer, a missing entry and an entry of another type all arrive here as null, for
  // which the callee returns no engine.
  return templateEngineForTemplate(configurationTemplate, inputParameters);
}
