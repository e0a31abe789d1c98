// The status services of one template engine, made for the printer's
// service info: the device and supplies status of the status framework and
// the capabilities of the printer's model (services "DMFDeviceStatus",
// "DMFSuppliesStatus" and "CapabilitiesInfoProvider"), and any other
// "ADM%@ServiceFactory" class of the process.
#ifndef TRV_COMMANDFILTER_ADMDMFSTATUSSERVICECREATOR_H
#define TRV_COMMANDFILTER_ADMDMFSTATUSSERVICECREATOR_H

#include <commandfilter/ADMStatusServiceCreatorBase.h>

#include <Core/DMServiceInfo.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <memory>

class ADMDMFStatusServiceCreator : public ADMStatusServiceCreatorBase {
 public:
  // Null without a service info. The service info is held only when it is
  // resolved (state 1); otherwise no service is ever made.
  static std::unique_ptr<ADMDMFStatusServiceCreator> create(ADMServiceInfo* serviceInfo);
  ~ADMDMFStatusServiceCreator() override;

  // The held service info (not retained), or null.
  ADMServiceInfo* serviceInfo() const { return static_cast<ADMServiceInfo*>(heldServiceInfo()); }
  // The URI of the service info it was made for.
  CFStringRef printerURI() const { return printerURI_.get(); }
  // Holds another service info (resolved or not, as at creation) and drops
  // every service and cache; the same one changes nothing.
  void setServiceInfo(ADMServiceInfo* serviceInfo);
  // "socket://ADDRESS?vendor=VENDOR&product=MODEL", percent-escaped, for a
  // service-browsing printer with an address, a vendor and a model (the
  // caller owns it); null otherwise.
  static CFStringRef copySocketURIFromServiceInfo(ADMServiceInfo* serviceInfo);

 private:
  explicit ADMDMFStatusServiceCreator(ADMServiceInfo* serviceInfo);
  TRVCFOwner<CFStringRef> printerURI_;
};

#endif
