#include <commandfilter/ACommandFilterTemplateEngineFactoryService.h>

#include <commandfilter/ACommandFilterTemplateEngine.h>

#include <Core/DMModelInfo.h>

#include <objcruntime/AutoreleasePool.h>

namespace {

OBJC_REGISTER_CLASS(kFactoryServiceClass,
                    {"ACommandFilterTemplateEngineFactoryService", nullptr,
                     []() -> objc::Object* { return new ACommandFilterTemplateEngineFactoryService(); }, {},
                     {objc::Method<&ACommandFilterTemplateEngineFactoryService::initWithServiceInfoProvider>(
                         "initWithServiceInfoProvider:")}});

}  // namespace

bool ACommandFilterTemplateEngineFactoryService::serviceCanBeLoaded() {
  return objc::objc_getClass("ADMCoreFactory") != nullptr;
}

objc::Object* ACommandFilterTemplateEngineFactoryService::initWithServiceInfoProvider(objc::Object* provider) {
  auto* serviceInfoProvider = dynamic_cast<ICommandFilterServiceInfoProvider*>(provider);
  if (!serviceCanBeLoaded() || serviceInfoProvider == nullptr || providerObject_ != nullptr) return nullptr;
  providerObject_ = provider->retain();
  serviceInfoProvider_ = serviceInfoProvider;
  return this;
}

ACommandFilterTemplateEngineFactoryService::~ACommandFilterTemplateEngineFactoryService() {
  if (providerObject_) providerObject_->release();
}

ICommandFilterTemplateEngine* ACommandFilterTemplateEngineFactoryService::templateEngineForTemplate(
    CFDictionaryRef configurationTemplate, CFDictionaryRef inputParameters) {
  if (configurationTemplate == nullptr) return nullptr;
  // The printer is resolved on the first request of the run.
  ADMServiceInfoImp* serviceInfo = serviceInfoProvider_ ? serviceInfoProvider_->serviceInfo() : nullptr;
  return static_cast<ICommandFilterTemplateEngine*>(objc::Autorelease(
      ACommandFilterTemplateEngine::newWithServiceInfo(serviceInfo, configurationTemplate, inputParameters)));
}

ICommandFilterTemplateEngine* ACommandFilterTemplateEngineFactoryService::templateEngineForDatabaseName(
    CFStringRef databaseName, CFStringRef databaseLocation, CFDictionaryRef inputParameters) {
  if (databaseName == nullptr || databaseLocation == nullptr) return nullptr;
  if (!ADMModelInfoManager::registerTable(databaseName, databaseLocation)) return nullptr;
  ADMServiceInfoImp* serviceInfo = serviceInfoProvider_ ? serviceInfoProvider_->serviceInfo() : nullptr;
  ADMModelInfoImp* modelInfo = serviceInfo ? serviceInfo->modelInfo() : nullptr;
  CFTypeRef found = modelInfo ? modelInfo->valueForInfoPathInTable(CFSTR("CommandFilterTemplate"), databaseName) : nullptr;
  // Only a dictionary is a template.
  CFDictionaryRef configurationTemplate = found && CFGetTypeID(found) == CFDictionaryGetTypeID()
                                              ? static_cast<CFDictionaryRef>(found)
                                              : nullptr;
  return templateEngineForTemplate(configurationTemplate, inputParameters);
}
