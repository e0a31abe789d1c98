// What an evaluation context reaches its status service through: the
// service is fetched from the creator by name on every use, every operation
// is forwarded to it, and the answers of operations that take at most one
// object and answer an object, and feature values, are kept in the
// service's cache until the creator's services are reinitialized.
#ifndef TRV_COMMANDFILTER_ADMSTATUSSERVICEPROXY_H
#define TRV_COMMANDFILTER_ADMSTATUSSERVICEPROXY_H

#include <commandfilter/ADMOperationForwarder.h>
#include <commandfilter/ADMStatusService.h>
#include <commandfilter/ADMStatusServiceCreatorBase.h>

#include <CoreFoundation/TRVCFOwner.h>

class ADMStatusServiceProxy : public ADMStatusService, public ADMOperationForwarder {
 public:
  // A new proxy, or nil without a creator or a name. The creator must
  // outlive the proxy.
  static ADMValue proxyForServiceCreator(ADMStatusServiceCreatorBase* serviceCreator, CFStringRef serviceName);
  ~ADMStatusServiceProxy() override;

  objc::Object* realServiceObject();
  CFMutableDictionaryRef cache();

  // The cached feature value of 1 to 3 components (feature, property,
  // identifier).
  ADMValue valueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo) override;
  // The same, asked of the service every time.
  ADMValue serviceValueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo);
  // The cache key of a forwarded call, or null when it is not cached; the
  // caller owns the result.
  CFStringRef copyCacheKey(objc::SEL selector, const std::vector<ADMValue>& arguments);

  bool forwardeeRespondsToSelector(objc::SEL selector) override;
  bool forwardOperation(objc::SEL selector, const std::vector<ADMValue>& arguments, ADMValue& result) override;

 private:
  ADMStatusServiceCreatorBase* serviceCreator_ = nullptr;
  TRVCFOwner<CFStringRef> serviceName_;
};

#endif
