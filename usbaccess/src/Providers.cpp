/*
 * Creates the USB back-ends and attaches them to the device or address they serve. A factory hands
 * out a provider only after its Attach succeeded. An attached device provider opens connections by
 * asking its subclass for matching services and passing the list to a new Connection.
 */
#include "Providers.h"

#include "Connection.h"
#include "USBConnection.h"
#include "USBDevice.h"

#include <cstring>
#include <new>

namespace si {

Status DeviceProvider::Attach(Address* address, AuthObject* auth) {
  // A provider is attached once; a second call is refused and leaves the first address in place.
  if (address_ || auth_) return kIOError;
  if (!address) return kBadArgument;
  address_ = address;
  auth_ = auth;
  return kOK;
}

Status DeviceProvider::OpenConnection(const char* serviceName, Device* device, Connection** out) {
  if (!serviceName || !device || !out) return kBadArgument;
  if (!address_) return kIOError;
  *out = nullptr;
  ServiceList list;
  Status status = GetServices(serviceName, list);
  if (status != kOK) return status;
  if (list.services.empty()) return kNoSuchService;
  auto* connection = new (std::nothrow) Connection;
  if (!connection) return kNoMemory;
  // The list moves as a whole, so the service pointers travel with the snapshot that owns them.
  status = connection->Init(device, serviceName, std::move(list));
  if (status != kOK) {
    delete connection;
    return status;
  }
  *out = connection;
  return kOK;
}

// The base checks all three arguments but keeps only the device.
Status ConnectionProvider::Attach(Device* device, const char* serviceName, const ServiceInfo* service) {
  if (!device || !serviceName || !service) return kBadArgument;
  if (device_) return kIOError;
  device_ = device;
  return kOK;
}

Status CreateDeviceProvider(Address* address, AuthObject* auth, std::unique_ptr<DeviceProvider>& out) {
  out.reset();
  if (!address) return kBadArgument;
  if (address->GetType() != kUSBAddressType) return kBadAddress;
  std::unique_ptr<DeviceProvider> provider(new (std::nothrow) USBDevice);
  if (!provider) return kNoMemory;
  Status status = provider->Attach(address, auth);
  if (status != kOK) return status;
  out = std::move(provider);
  return kOK;
}

std::unique_ptr<ConnectionProvider> CreateConnectionProvider(Device* device, const char* serviceName,
                                                             const ServiceInfo* service) {
  // The cast gives null for a null service as well as for one that isn't a USB service.
  if (!device || !serviceName || !dynamic_cast<const USBServiceInfo*>(service)) return nullptr;
  std::unique_ptr<ConnectionProvider> provider(new (std::nothrow) USBConnection);
  if (!provider || provider->Attach(device, serviceName, service) != kOK) return nullptr;
  return provider;
}

bool LooksLikeURI(const char* text) {
  if (!text) return false;
  const char* colon = std::strchr(text, ':');
  return colon && std::strlen(colon) >= 3 && colon[1] == '/' && colon[2] == '/';
}

}  // namespace si
