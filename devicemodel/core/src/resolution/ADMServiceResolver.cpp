// The shared factory of resolvers: resolver classes by connection type.
#include <Core/DMServiceResolver.h>

#include <ObjectOwner.h>

#include "support/DMText.h"

// Maps connection types to resolver classes and creates resolvers from that map. The shared
// factory is made on first use and never deleted.
ADMServiceResolver* ADMServiceResolver::sharedFactory() {
  static ADMServiceResolver* factory = new ADMServiceResolver();
  return factory;
}

void ADMServiceResolver::addResolverClass(objc::Class cls) {
  // The connection type comes from an instance method, so a temporary object is made just to ask
  // for it. Classes that are not resolvers are ignored.
  ObjectOwner<objc::Object> probe(cls ? objc::class_createInstance(cls) : nullptr);
  auto* resolver = dynamic_cast<ADMBaseServiceResolver*>(probe.get());
  if (resolver) {
    _resolvers.set(dmcore::UTF8(resolver->connectionType()), cls);
  }
}

ADMBaseServiceResolver* ADMServiceResolver::newServiceResolverWithConnectionType(CFStringRef type) {
  objc::Class cls = _resolvers.find(type ? dmcore::UTF8(type) : std::string());
  // A type without a registered class gets the generic resolver.
  if (!cls) cls = objc::objc_getClass("ADMGenericServiceResolver");
  ObjectOwner<objc::Object> object(cls ? objc::class_createInstance(cls) : nullptr);
  auto* resolver = dynamic_cast<ADMBaseServiceResolver*>(object.get());
  if (resolver) object.take();  // the caller's
  return resolver;
}
