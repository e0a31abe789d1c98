// The printer of one command-filter run: the service info made from the
// queue's device URI (through the side-channel device for the URIs it
// serves) and resolved at most once, on the first request. Services get
// it by calling "serviceInfo" on the provider by name.
#ifndef TRV_COMMANDFILTER_ACOMMANDFILTERSERVICEINFOPROVIDER_H
#define TRV_COMMANDFILTER_ACOMMANDFILTERSERVICEINFOPROVIDER_H

#include <Core/DMServiceInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

class ACommandFilterServiceInfoProvider : public objc::Object, public ADMServiceInfoDelegate {
 public:
  // A new provider (the caller releases it), or null without a URI.
  static ACommandFilterServiceInfoProvider* newWithPrinterURI(CFStringRef printerURI);
  ~ACommandFilterServiceInfoProvider() override;

  // The resolved service info (kept by the provider), or null. The first
  // call makes it and waits, in the private run-loop mode "RESOLVE_MODE",
  // until the device model has resolved it or given up; later calls answer
  // what that gave.
  ADMServiceInfo* serviceInfo();
  CFStringRef printerURI() const { return printerURI_.get(); }

  void serviceInfoDidResolve(ADMServiceInfo* info) override;
  void serviceInfoDidNotResolve(ADMServiceInfo* info, CFDictionaryRef error) override;

  // Made through newWithPrinterURI.
  ACommandFilterServiceInfoProvider() = default;

 private:
  void EndWait(ADMServiceInfo* info);

  TRVCFOwner<CFStringRef> printerURI_;
  ObjectOwner<ADMServiceInfo> serviceInfo_;
  bool serviceInfoInitialized_ = false;
};

#endif
