// The shared factory of resolvers: resolver classes by connection type.
#include <Core/DMServiceResolver.h>

#include "support/DMText.h"

ADMServiceResolver* ADMServiceResolver::sharedFactory() {
  static ADMServiceResolver* factory = new ADMServiceResolver();
  return factory;
}

void ADMServiceResolver::addResolverClass(objc::Class cls) {
  objc::Object* probe = cls ? objc::class_createInstance(cls) : nullptr;
  auto* resolver = dynamic_cast<ADMBaseServiceResolver*>(probe);
  if (resolver) {
    const std::string type = dmcore::UTF8(resolver->connectionType());
    std::lock_guard<std::mutex> guard(_guard);
    _resolvers[type] = cls;
  }
  if (probe) probe->release();
}

ADMBaseServiceResolver* ADMServiceResolver::newServiceResolverWithConnectionType(CFStringRef type) {
  objc::Class cls = nullptr;
  {
    std::lock_guard<std::mutex> guard(_guard);
    auto found = _resolvers.find(type ? dmcore::UTF8(type) : std::string());
    if (found != _resolvers.end()) cls = found->second;
  }
  if (!cls) cls = objc::objc_getClass("ADMGenericServiceResolver");
  objc::Object* object = cls ? objc::class_createInstance(cls) : nullptr;
  auto* resolver = dynamic_cast<ADMBaseServiceResolver*>(object);
  if (!resolver && object) object->release();
  return resolver;
}
