// Service infos: one service of one printer (its URI, device class, service
// name, model, vendor and device names, connection type and parameters) and
// its state. A service info is made from a device URI, from a property
// dictionary or from its own serialised form; it resolves against its
// device on the client's run loop and accepts only the disc-printer vendor.
#ifndef TRV_DEVICEMODEL_CORE_DMSERVICEINFO_H
#define TRV_DEVICEMODEL_CORE_DMSERVICEINFO_H

#include <Core/DMDevice.h>
#include <Core/DMExport.h>
#include <Core/DMModelInfo.h>
#include <Core/DMServiceResolver.h>
#include <Core/DMServiceURI.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <objcruntime/Runtime.h>

#include <CFOwner.h>
#include <ObjectOwner.h>

#include <cstdint>
#include <mutex>

extern "C" {
// Device classes.
DM_EXPORT extern const CFStringRef kPrinterDeviceClass;  // "com.qv.printer"
DM_EXPORT extern const CFStringRef kScannerDeviceClass;  // "com.qv.scanner"
DM_EXPORT extern const CFStringRef kFaxDeviceClass;      // "com.qv.fax"
DM_EXPORT extern const CFStringRef kStorageDeviceClass;  // "com.qv.storage"
}

// Service states.
enum : unsigned {
  kDMServiceStateUnknown = 0,
  kDMServiceStateAccepted = 1,  // resolved, or found by a discovery
  kDMServiceStateRejected = 2,  // another vendor, a failed resolution, or gone
};

class ADMServiceInfoImp;

// What a service info tells its delegate; each call has an empty default.
// The resolution's outcome arrives on the run loop the service info is
// scheduled in; serviceInfoWillResolve comes on the resolving thread.
class DM_EXPORT ADMServiceInfoDelegate {
 public:
  virtual ~ADMServiceInfoDelegate() = default;
  virtual void serviceInfoWillResolve(ADMServiceInfoImp*) {}
  virtual void serviceInfoDidResolve(ADMServiceInfoImp*) {}
  // `error` (kDMErrorCode, kDMErrorDescription) is NULL when the device
  // answered but belongs to another vendor.
  virtual void serviceInfoDidNotResolve(ADMServiceInfoImp*, CFDictionaryRef /*error*/) {}
};

// Supplies the device class of URIs only the caller can reach.
class DM_EXPORT ADMIOProvider : public objc::Object {
 public:
  // The class implementing the protocol of that name, or null.
  virtual objc::Class implementorClassForProtocolWithName(CFStringRef protocol) = 0;
};

class DM_EXPORT ADMServiceInfoImp : public objc::Object, public ADMDeviceInfo, public ADMServiceResolverDelegate {
 public:
  ADMServiceInfoImp();  // empty: no properties, state 0
  ~ADMServiceInfoImp() override;

  // New service infos (the caller releases them), or NULL. From a URI: a
  // URI the parser refuses gives none, unless an IO provider is given,
  // which then gets a service info of only its URI and device class.
  static ADMServiceInfoImp* newServiceInfoWithURI(CFStringRef uri, CFStringRef deviceClass,
                                                  ADMIOProvider* provider = nullptr);
  // From a property dictionary; a missing device class is derived from the
  // service name.
  static ADMServiceInfoImp* newServiceInfoWithSpec(CFDictionaryRef spec);
  // From dataRepresentation's bytes; NULL for bytes that do not read back
  // as a service info.
  static ADMServiceInfoImp* newServiceInfoWithData(CFDataRef data);
  // The same properties; state, delegate, run loop and device are not copied.
  ADMServiceInfoImp* copy();
  // "Scan" and "QV-Kestrune" are scanners; every other name, and none, a printer.
  static CFStringRef deviceClassForServiceName(CFStringRef serviceName);

  // Readers: values kept by the service info (not retained), or NULL.
  // uri generates the URI when there is none and keeps it once made.
  CFStringRef uri();
  CFStringRef serviceName();
  CFStringRef deviceClass();
  CFStringRef connectionType() override;
  CFDictionaryRef connectionParams() override;
  // The entry, else the model info's.
  CFStringRef vendorName() override;
  CFStringRef modelName() override;
  // The entry, else the model name.
  CFStringRef deviceName() override;
  unsigned serviceState();
  ADMIOProvider* ioProvider() { return _ioProvider; }
  // The property dictionary, serialised (a new object), or NULL.
  CFDataRef dataRepresentation();

  // Lower-cased URIs and service names equal.
  bool isEqualToServiceInfo(ADMServiceInfoImp* other);
  bool isEqual(objc::Object* other);
  // Covers exactly what isEqualToServiceInfo compares.
  uint32_t hash();
  // The same model and connection type, and no serial number, address or
  // hardware address that tells the two apart.
  bool isEqualToDeviceInfo(ADMDeviceInfo* other);

  // Setters: a missing value is ignored (a new model name also drops the
  // model info); parameters merge into those there are.
  void setModelName(CFStringRef name);
  void setVendorName(CFStringRef name);
  void setDeviceName(CFStringRef name);
  void setConnectionParams(CFDictionaryRef params);
  void setServiceState(unsigned state);
  void setModelInfo(ADMModelInfoImp* info);
  // The device's parameters: accepted for the disc-printer vendor (state 1,
  // names and parameters taken over), otherwise state 2 and nothing else.
  void setResolvedSpec(CFDictionaryRef spec);

  // The model info of the model name, asking the device for the name when
  // there is none (not retained), or NULL.
  ADMModelInfoImp* modelInfo();
  // The device, located on first demand (not retained), or NULL.
  ADMDeviceBase* device();
  void setDevice(ADMDeviceBase* device);
  // A new device for the service (the caller releases it), or NULL.
  ADMDeviceBase* locateDeviceWithHandler(IDMDeviceHandler* handler);
  bool isReachable();

  // Delegate (not owned) and run loop: delegate calls of a resolution
  // arrive on the run loop in one of the modes scheduled.
  ADMServiceInfoDelegate* delegate();
  void setDelegate(ADMServiceInfoDelegate* delegate);
  // NULL: the calling thread's run loop; the default mode.
  void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode);
  void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode);
  // Resolves with the parameter names of the connection type's default.
  void resolveWithTimeout(double seconds);
  // Nothing when a resolution runs; schedules in the calling thread's run
  // loop when the service info is not scheduled.
  void resolveServiceWithParameters(CFArrayRef parameters, double seconds);
  // Ends a running resolution without a delegate call.
  void stop();
  void serviceResolverDidFinish(ADMBaseServiceResolver* resolver) override;

 private:
  bool initWithURI(CFStringRef uri, CFStringRef deviceClass, ADMIOProvider* provider);
  bool initWithSpec(CFDictionaryRef spec);
  bool initWithData(CFDataRef data);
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
  __CFOwner<CFStringRef> _modelVendorName;  // the model info's, once asked
  ADMServiceInfoDelegate* _delegate = nullptr;
  unsigned _state = kDMServiceStateUnknown;
  __CFOwner<CFRunLoopRef> _runLoop;          // while scheduled
  __CFOwner<CFMutableSetRef> _runLoopModes;  // made on the first scheduling
  __CFOwner<CFRunLoopSourceRef> _stubPort;   // keeps the scheduled modes from running empty
  __CFOwner<CFMutableDictionaryRef> _container;
  ObjectOwner<ADMIOProvider> _ioProvider;
  ADMBaseServiceResolver* _resolver = nullptr;  // owned; let go by stop()
  ObjectOwner<ADMDeviceBase> _device;
};

#endif
