// A device: one printer named by an address, bound to the back-end that
// reaches it, with the names its device ID reports. Resolved once: on the
// first use, or at creation.
#ifndef TRV_USBACCESS_DEVICE_H
#define TRV_USBACCESS_DEVICE_H

#include "Providers.h"

#include <memory>

namespace si {

enum ResolveState : std::uint32_t { kUnresolved = 0, kResolved = 1, kResolveFailed = 255 };

class Device {
 public:
  ~Device();  // releases the authentication object's reference
  Status Resolve();
  DeviceProvider* GetBackEnd();
  Status InitResolved(std::unique_ptr<Address> address, const char* vendor, const char* model, const char* friendly);

  const char* VendorName();
  const char* ModelName();
  const char* FriendlyName();
  std::uint32_t ConnectionType();
  Text CopyDeviceID();
  bool IsGeneric();
  Status CreateConnection(const char* serviceName, Connection** out);

  Address* GetAddress() const { return address_.get(); }
  const char* AddressString() const { return Lent(addressString_); }
  AuthObject* GetAuthObject() const { return auth_; }

 private:
  friend Status CreateDeviceFromAddressString(const char*, Device**, bool, AuthObject*);
  friend Status CreateDeviceForScheme(const char*, const char*, AuthObject*, Device**);
  friend Device* CreateResolvedDevice(const char*, const char*, const char*, const char*);

  std::unique_ptr<Address> address_;
  ResolveState state_ = kUnresolved;
  Status status_ = kOK;
  Text addressString_;
  Text vendor_, model_, friendly_;
  std::unique_ptr<DeviceProvider> backEnd_;
  AuthObject* auth_ = nullptr;
};

// `auth` (or null) is taken over by the device, also when the call fails.
Status CreateDeviceFromAddressString(const char* text, Device** out, bool resolveNow, AuthObject* auth);
Status CreateDeviceForScheme(const char* scheme, const char* text, AuthObject* auth, Device** out);
Device* CreateResolvedDevice(const char* serial, const char* vendor, const char* model, const char* friendly);

// A device ID that names its command set, model and manufacturer.
bool IsValidDeviceID(CFStringRef deviceID);

}  // namespace si

#endif
