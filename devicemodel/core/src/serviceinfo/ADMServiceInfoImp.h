// Private: the service info itself. Besides what clients see it keeps the
// IO provider, locates its device and takes a resolver's outcome; the
// framework's resolvers, discoveries and channels reach that side through
// ADMServiceInfoImp::Of.
#ifndef TRV_DEVICEMODEL_CORE_ADMSERVICEINFOIMP_H
#define TRV_DEVICEMODEL_CORE_ADMSERVICEINFOIMP_H

#include <Core/DMServiceInfo.h>

#include <Core/DMDevice.h>
#include <Core/DMModelInfo.h>
#include <Core/DMServiceResolver.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>

#include <cstdint>
#include <mutex>

class DM_EXPORT ADMServiceInfoImp : public ADMServiceInfo, public ADMServiceResolverDelegate {
 public:
  ADMServiceInfoImp();  // empty: no properties, state 0
  ~ADMServiceInfoImp() override;

  // Every service info is of this class (ADMServiceInfo has no other).
  static ADMServiceInfoImp* Of(ADMServiceInfo* info) { return static_cast<ADMServiceInfoImp*>(info); }

  ADMServiceInfo* copy() override;

  CFStringRef uri() override;
  CFStringRef serviceName() override;
  CFStringRef deviceClass() override;
  CFStringRef connectionType() override;
  CFDictionaryRef connectionParams() override;
  CFStringRef vendorName() override;
  CFStringRef modelName() override;
  CFStringRef deviceName() override;
  unsigned serviceState() override;
  CFDataRef dataRepresentation() override;
  ADMIOProvider* ioProvider() { return _ioProvider; }

  bool isEqualToServiceInfo(ADMServiceInfo* other) override;
  bool isEqual(objc::Object* other) override;
  uint32_t hash() override;
  bool isEqualToDeviceInfo(ADMDeviceInfo* other) override;

  void setModelName(CFStringRef name) override;
  void setVendorName(CFStringRef name) override;
  void setDeviceName(CFStringRef name) override;
  void setConnectionParams(CFDictionaryRef params) override;
  void setServiceState(unsigned state) override;
  void setModelInfo(ADMModelInfoImp* info) override;
  // The device's parameters: accepted for the disc-printer vendor (state 1,
  // names and parameters taken over), otherwise state 2 and nothing else.
  void setResolvedSpec(CFDictionaryRef spec);

  ADMModelInfoImp* modelInfo() override;
  ADMDeviceBase* device() override;
  void setDevice(ADMDeviceBase* device);
  // A new device for the service (the caller releases it), or NULL.
  ADMDeviceBase* locateDeviceWithHandler(IDMDeviceHandler* handler);
  bool isReachable() override;

  ADMServiceInfoDelegate* delegate() override;
  void setDelegate(ADMServiceInfoDelegate* delegate) override;
  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) override;
  void resolveWithTimeout(double seconds) override;
  void resolveServiceWithParameters(CFArrayRef parameters, double seconds) override;
  void stop() override;
  void serviceResolverDidFinish(ADMBaseServiceResolver* resolver) override;

  // What the factories of ADMServiceInfo run on a new, empty service info.
  bool initWithURI(CFStringRef uri, CFStringRef deviceClass, ADMIOProvider* provider);
  bool initWithSpec(CFDictionaryRef spec);
  bool initWithData(CFDataRef data);

 private:
  CFStringRef Entry(CFStringRef key);
  void SetName(CFStringRef key, CFStringRef value);
  void ApplyResolvedSpec(CFDictionaryRef spec);
  // Takes the stub port out of every scheduled mode and forgets the run loop.
  void Unschedule();

  // Lock order: _deviceLock before _lock. Neither is held while the other
  // thread side of a resolution (the resolver's lock) is waited for.
  std::recursive_mutex _deviceLock;  // _device
  std::recursive_mutex _lock;        // everything else
  ObjectOwner<ADMModelInfoImp> _modelInfo;
  TRVCFOwner<CFStringRef> _modelVendorName;  // the model info's, once asked
  ADMServiceInfoDelegate* _delegate = nullptr;
  unsigned _state = kDMServiceStateUnknown;
  TRVCFOwner<CFRunLoopRef> _runLoop;          // while scheduled
  TRVCFOwner<CFMutableSetRef> _runLoopModes;  // made on the first scheduling
  TRVCFOwner<CFRunLoopSourceRef> _stubPort;   // keeps the scheduled modes from running empty
  TRVCFOwner<CFMutableDictionaryRef> _container;
  ObjectOwner<ADMIOProvider> _ioProvider;
  ADMBaseServiceResolver* _resolver = nullptr;  // owned; let go by stop()
  ObjectOwner<ADMDeviceBase> _device;
};

#endif
