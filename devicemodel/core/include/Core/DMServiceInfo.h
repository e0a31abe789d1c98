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
#include <Core/DMServiceResolver.h>  // the error keys the delegate gets
#include <Core/DMServiceURI.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRunLoop.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

#include <cstdint>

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

class ADMServiceInfo;

// What a service info tells its delegate; each call has an empty default.
// The resolution's outcome arrives on the run loop the service info is
// scheduled in; serviceInfoWillResolve comes on the resolving thread.
class DM_EXPORT ADMServiceInfoDelegate {
 public:
  virtual ~ADMServiceInfoDelegate() = default;
  virtual void serviceInfoWillResolve(ADMServiceInfo*) {}
  virtual void serviceInfoDidResolve(ADMServiceInfo*) {}
  // `error` (kDMErrorCode, kDMErrorDescription) is NULL when the device
  // answered but belongs to another vendor.
  virtual void serviceInfoDidNotResolve(ADMServiceInfo*, CFDictionaryRef /*error*/) {}
};

// Supplies the device class of URIs only the caller can reach.
class DM_EXPORT ADMIOProvider : public objc::Object {
 public:
  // The class implementing the protocol of that name, or null.
  virtual objc::Class implementorClassForProtocolWithName(CFStringRef protocol) = 0;
};

// A service info as clients and plug-ins see it; the framework makes every
// one (the factories below). objc::Object stays the first base: arrays and
// operations called by name carry service infos as plain objects, at the
// address of the service info itself.
class DM_EXPORT ADMServiceInfo : public objc::Object, public ADMDeviceInfo {
 public:
  // New service infos (the caller releases them), or NULL. From a URI: a
  // URI the parser refuses gives none, unless an IO provider is given,
  // which then gets a service info of only its URI and device class.
  static ADMServiceInfo* newServiceInfoWithURI(CFStringRef uri, CFStringRef deviceClass,
                                               ADMIOProvider* provider = nullptr);
  // From a property dictionary; a missing device class is derived from the
  // service name.
  static ADMServiceInfo* newServiceInfoWithSpec(CFDictionaryRef spec);
  // From dataRepresentation's bytes; NULL for bytes that do not read back
  // as a service info.
  static ADMServiceInfo* newServiceInfoWithData(CFDataRef data);
  // "Scan" and "QV-Kestrune" are scanners; every other name, and none, a printer.
  static CFStringRef deviceClassForServiceName(CFStringRef serviceName);

  // The same properties; state, delegate, run loop and device are not copied.
  virtual ADMServiceInfo* copy() = 0;

  // Readers: values kept by the service info (not retained), or NULL.
  // uri generates the URI when there is none and keeps it once made;
  // vendorName and modelName fall back on the model info's, deviceName on
  // the model name.
  virtual CFStringRef uri() = 0;
  virtual CFStringRef serviceName() = 0;
  virtual CFStringRef deviceClass() = 0;
  virtual unsigned serviceState() = 0;
  // The property dictionary, serialised (a new object), or NULL.
  virtual CFDataRef dataRepresentation() = 0;

  // Lower-cased URIs and service names equal.
  virtual bool isEqualToServiceInfo(ADMServiceInfo* other) = 0;
  // A service info of the same class, and isEqualToServiceInfo.
  virtual bool isEqual(objc::Object* other) = 0;
  // Covers exactly what isEqualToServiceInfo compares.
  virtual uint32_t hash() = 0;
  // The same model and connection type, and no serial number, address or
  // hardware address that tells the two apart.
  virtual bool isEqualToDeviceInfo(ADMDeviceInfo* other) = 0;

  // Setters: a missing value is ignored (a new model name also drops the
  // model info); parameters merge into those there are.
  virtual void setModelName(CFStringRef name) = 0;
  virtual void setVendorName(CFStringRef name) = 0;
  virtual void setDeviceName(CFStringRef name) = 0;
  virtual void setConnectionParams(CFDictionaryRef params) = 0;
  virtual void setServiceState(unsigned state) = 0;
  virtual void setModelInfo(ADMModelInfoImp* info) = 0;

  // The model info of the model name, asking the device for the name when
  // there is none (not retained), or NULL.
  virtual ADMModelInfoImp* modelInfo() = 0;
  // The device, located on first demand (not retained), or NULL.
  virtual ADMDeviceBase* device() = 0;
  virtual bool isReachable() = 0;

  // Delegate (not owned) and run loop: delegate calls of a resolution
  // arrive on the run loop in one of the modes scheduled.
  virtual ADMServiceInfoDelegate* delegate() = 0;
  virtual void setDelegate(ADMServiceInfoDelegate* delegate) = 0;
  // NULL: the calling thread's run loop; the default mode.
  virtual void scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) = 0;
  virtual void removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) = 0;
  // Resolves with the parameter names of the connection type's default.
  virtual void resolveWithTimeout(double seconds) = 0;
  // Nothing when a resolution runs; schedules in the calling thread's run
  // loop when the service info is not scheduled.
  virtual void resolveServiceWithParameters(CFArrayRef parameters, double seconds) = 0;
  // Ends a running resolution without a delegate call.
  virtual void stop() = 0;

 private:
  // The framework's own class is the only one.
  friend class ADMServiceInfoImp;
  ADMServiceInfo() = default;
};

#endif
