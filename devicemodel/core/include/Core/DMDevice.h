// Devices: the device model's handle on one printer reached through one
// service. Connection-type plug-ins derive their device classes from
// ADMDeviceBase, which derives vendor, model, name and serial number from
// the printer's IEEE 1284 device ID and does all that needs no hardware.
#ifndef TRV_DEVICEMODEL_CORE_DMDEVICE_H
#define TRV_DEVICEMODEL_CORE_DMDEVICE_H

#include <Core/DMExport.h>
#include <Core/DMModelInfo.h>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/TRVCFOwner.h>
#include <DeviceID/DMDeviceID.h>
#include <objcruntime/Runtime.h>

#include <ObjectOwner.h>

class IDMDevice;

// Asked by devices during long operations whether to give up.
class DM_EXPORT IDMDeviceHandler {
 public:
  virtual ~IDMDeviceHandler() = default;
  virtual bool isCanceledForDevice(IDMDevice* device) = 0;
};

class DM_EXPORT IDMDevice {
 public:
  virtual ~IDMDevice() = default;
  // A dictionary describing the device (a new reference), or NULL.
  virtual CFDictionaryRef retrieveParameters(CFArrayRef parameters, IDMDeviceHandler* handler) = 0;
  // The device ID read from the printer (a new string), or NULL.
  virtual CFStringRef newRetrievedDeviceIDWithTimeout(double seconds) = 0;
  virtual bool isReachable() = 0;
};

class DM_EXPORT ADMDeviceBase : public objc::Object, public IDMDevice {
 public:
  ADMDeviceBase() = default;
  ~ADMDeviceBase() override;
  // False for no dictionary: the device is not made. The base keeps
  // neither argument; subclasses read the connection parameters.
  virtual bool initFromInfo(CFDictionaryRef info, IDMDeviceHandler* handler) { return info != nullptr; }

  // The base reads no printer: NULL.
  CFDictionaryRef retrieveParameters(CFArrayRef, IDMDeviceHandler*) override { return nullptr; }
  CFStringRef newRetrievedDeviceIDWithTimeout(double) override { return nullptr; }
  // Asks for the device ID every time, without a time-out.
  bool isReachable() override;

  // The device ID, kept once read (a missing one is asked for again).
  CFStringRef cachedDeviceID();
  // From the device ID, long key first, each kept once found (not
  // retained). A missing name is the model name found so far.
  CFStringRef vendor();
  CFStringRef model();
  CFStringRef name();
  CFStringRef serialNumber();
  // The model info of the model name found so far, made once (not retained).
  ADMModelInfoImp* modelInfo();
  // True for the disc-printer vendor, letter case ignored.
  static bool validateVendorName(CFStringRef vendor);

 protected:
  // For retrieveParameters, what the device ID gives (a new dictionary):
  // vendor and model, and the device name and the serial number (as a
  // connection parameter) when `asked` names them.
  CFDictionaryRef newParametersFromDeviceID(CFArrayRef asked);

 private:
  CFStringRef Field(TRVCFOwner<CFStringRef>& slot, CFStringRef longKey, CFStringRef shortKey);
  ObjectOwner<ADMModelInfoImp> _modelInfo;
  TRVCFOwner<CFStringRef> _deviceID;
  TRVCFOwner<CFStringRef> _name;
  TRVCFOwner<CFStringRef> _vendor;
  TRVCFOwner<CFStringRef> _model;
  TRVCFOwner<CFStringRef> _serialNumber;
};

#endif
