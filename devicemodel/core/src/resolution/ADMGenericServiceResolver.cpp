// The resolver of every connection type without a class of its own: the
// service info locates its device, which the resolver asks for the
// parameters.
#include <Core/DMServiceResolver.h>

#include <Core/DMServiceInfo.h>

#include "serviceinfo/ADMServiceInfoImp.h"

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

namespace {

OBJC_REGISTER_CLASS(kADMGenericServiceResolver, {"ADMGenericServiceResolver",
                                                 "ADMThreadedServiceResolver",
                                                 []() -> objc::Object* { return new ADMGenericServiceResolver(); },
                                                 {},
                                                 {}});

// Registered with the shared factory when the framework is loaded.
[[maybe_unused]] const bool kGenericRegistered = [] {
  ADMServiceResolver::sharedFactory()->addResolverClass(kADMGenericServiceResolver);
  return true;
}();

}  // namespace

void ADMGenericServiceResolver::findService() {
  auto info = ObjectOwner<ADMServiceInfo>::Retained(serviceInfo());
  if (!info) return;
  ObjectOwner<ADMDeviceBase> device(ADMServiceInfoImp::Of(info)->locateDeviceWithHandler(this));
  info.reset();
  if (!device) {
    // An attempt that fails after the resolution ended (timed out or
    // stopped) leaves the outcome as it was told.
    lock();
    if (isResolving()) setLastError(-1, CFSTR("Cannot resolve device under specified URI."));
    unlock();
    return;
  }
  TRVCFOwner<CFArrayRef> parameters(copyParameters());
  TRVCFOwner<CFDictionaryRef> resolved(device->retrieveParameters(parameters, this));
  lock();
  if (isResolving()) {
    setResolvedInfo(resolved, device);
    setLastError(nullptr);
  }
  unlock();
}

bool ADMGenericServiceResolver::isCanceledForDevice(IDMDevice*) { return !isResolving(); }
