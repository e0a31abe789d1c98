// Status services made by name for one printer: the service "Name" comes
// from the class "ADMNameServiceFactory" of the process (plug-ins may bring
// more), asked once per name; each service has a cache dictionary of its
// answers. Both live until the services are reinitialized.
#ifndef TRV_COMMANDFILTER_ADMSTATUSSERVICECREATORBASE_H
#define TRV_COMMANDFILTER_ADMSTATUSSERVICECREATORBASE_H

#include <commandfilter/ADMEvaluationContext.h>

#include <objcruntime/Runtime.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <map>
#include <string>

class ADMStatusServiceCreatorBase : public ADMStatusServiceCreator {
 public:
  // `serviceInfo` is the resolved printer's service info (retained), or null
  // when the printer was not resolved: then no service is ever made.
  explicit ADMStatusServiceCreatorBase(objc::Object* serviceInfo);
  ~ADMStatusServiceCreatorBase() override;
  ADMStatusServiceCreatorBase(const ADMStatusServiceCreatorBase&) = delete;
  ADMStatusServiceCreatorBase& operator=(const ADMStatusServiceCreatorBase&) = delete;

  // The service of that name, or null (a failed name is not tried again).
  objc::Object* statusServiceForName(CFStringRef serviceName);
  // The cache dictionary of that service, made on first use; null without a
  // name.
  CFMutableDictionaryRef userInfoForServiceName(CFStringRef serviceName);
  bool servicesAvailable() override { return serviceInfo_ != nullptr; }
  void reinitializeServices() override;
  // A new proxy for the service of that name.
  ADMValue proxyForServiceName(CFStringRef serviceName) override;
  // Every name asked for since the services were last reinitialized, with
  // its service (nil for a name that gave none).
  const std::map<std::string, ADMValue>& statusServices() const { return statusServices_; }

 protected:
  objc::Object* heldServiceInfo() const { return serviceInfo_.get(); }
  // Holds `serviceInfo` (retained; null for none) in place of the one held.
  void holdServiceInfo(objc::Object* serviceInfo);

 private:
  ObjectOwner<objc::Object> serviceInfo_;
  // A null entry stands for a name that gave no service.
  std::map<std::string, ADMValue> statusServices_;
  std::map<std::string, TRVCFOwner<CFMutableDictionaryRef>> userInfos_;
};

#endif
