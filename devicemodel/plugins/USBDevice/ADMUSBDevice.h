// The device of connection type "USB": a printer on the USB bus, found
// through the device-access library by the vendor, model and serial number
// of its service URI. It holds the library's device object while it lives;
// its data channels open the device's named services on it.
#ifndef TRV_DEVICEMODEL_PLUGINS_ADMUSBDEVICE_H
#define TRV_DEVICEMODEL_PLUGINS_ADMUSBDEVICE_H

#include <Core/DMDevice.h>

#include <TRVServicesInterface/TRVServicesInterface.h>

#include <string>

class ADMUSBDevice : public ADMDeviceBase {
 public:
  ~ADMUSBDevice() override;
  // False when the info names no USB printer that is attached now.
  bool initFromInfo(CFDictionaryRef info, IDMDeviceHandler* handler) override;
  CFStringRef newRetrievedDeviceIDWithTimeout(double seconds) override;
  CFDictionaryRef retrieveParameters(CFArrayRef asked, IDMDeviceHandler* handler) override;

  // The library's device (owned by this object).
  SIDeviceRef device() const { return device_; }
  // The address the device was made from.
  const std::string& address() const { return address_; }

 private:
  SIDeviceRef device_ = nullptr;
  std::string address_;
};

#endif
