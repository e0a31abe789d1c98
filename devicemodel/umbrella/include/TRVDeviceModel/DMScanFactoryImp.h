// The scan discovery factory itself: the device types it supports (at
// first "com.qv.scan.kestrune" and "com.qv.scan.aio") give the channels
// it discovers; while a discovery runs it keeps the services found, so
// that a device found on several channels is reported found once.
#ifndef TRV_DEVICEMODEL_UMBRELLA_DMSCANFACTORYIMP_H
#define TRV_DEVICEMODEL_UMBRELLA_DMSCANFACTORYIMP_H

#include <TRVDeviceModel/DMScanFactory.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <memory>
#include <vector>

class DM_EXPORT ADMScanFactoryImp : public ADMScanFactory {
 public:
  ADMScanFactoryImp();
  ~ADMScanFactoryImp() override;

  void setSupportedDeviceTypes(CFArrayRef types) override;
  CFArrayRef copySupportedDeviceTypes() override;
  // The channels of the supported device types: "QV-Kestrune" for
  // "com.qv.scan.kestrune", "Scan" for "com.qv.scan.aio", "Print" for
  // "com.qv.print.aio"; other types add none.
  CFArrayRef copyChannelNamesToDiscover() override;

  // The synchronous discovery is the core's, which already gives equal
  // services once.

  // The engine's events: a service already found is not reported again,
  // and a removal is reported once the service is no longer held.
  void discoveryWillStart(ADMDiscovery* discovery) override;
  void discoveryDidStop(ADMDiscovery* discovery) override;
  void discoveryDidFindService(ADMDiscovery* discovery, ADMServiceInfo* service) override;
  void discoveryDidRemoveService(ADMDiscovery* discovery, ADMServiceInfo* service) override;

 private:
  // The services found (equal ones once), only while a discovery runs.
  std::unique_ptr<std::vector<ObjectOwner<ADMServiceInfo>>> _foundServices;
  TRVCFOwner<CFMutableSetRef> _supportedDeviceTypes;
};

#endif
