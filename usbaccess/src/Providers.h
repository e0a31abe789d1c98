// The back-ends behind devices and connections. Only USB has back-ends;
// addresses of other schemes go to the address plug-ins (AddressPlugIns.h).
#ifndef TRV_USBACCESS_PROVIDERS_H
#define TRV_USBACCESS_PROVIDERS_H

#include "Address.h"
#include "DeviceDescriptionLibrary.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace si {

class AuthObject;
class Connection;
class Device;

// Candidate services of a connection, kept with the library snapshot that owns them.
struct ServiceList {
  std::shared_ptr<const DeviceDescriptionLibrary> library;
  std::vector<const ServiceInfo*> services;
};

class DeviceProvider {
 public:
  virtual ~DeviceProvider() = default;
  virtual Status Attach(Address* address, AuthObject* auth);
  // A new connection for the service of that name (the device lends itself).
  Status OpenConnection(const char* serviceName, Device* device, Connection** out);
  virtual Text CopyDeviceID() = 0;
  virtual std::uint32_t GetConnectionType() const = 0;
  virtual Status GetServices(const char* serviceName, ServiceList& list) = 0;

  Address* GetAddress() const { return address_; }
  bool IsGenericDevice() const { return generic_; }

 protected:
  bool generic_ = false;
  Address* address_ = nullptr;  // lent by the device
  AuthObject* auth_ = nullptr;  // lent by the device
};

class ConnectionProvider {
 public:
  virtual ~ConnectionProvider() = default;
  virtual Status Open() = 0;
  virtual Status Close() = 0;
  virtual Status Read(std::uint8_t* buffer, std::uint32_t* count, bool readAll, std::int32_t timeoutMicroseconds) = 0;
  virtual Status Write(const std::uint8_t* buffer, std::uint32_t* count) = 0;
  virtual Status Attach(Device* device, const char* serviceName, const ServiceInfo* service);
  virtual bool IsOpen() const = 0;
  std::uint16_t GetMaxReadPacketSize() const { return maxRead_; }
  std::uint16_t GetMaxWritePacketSize() const { return maxWrite_; }

 protected:
  Device* device_ = nullptr;
  std::uint16_t maxRead_ = 0;
  std::uint16_t maxWrite_ = 0;
};

Status CreateDeviceProvider(Address* address, AuthObject* auth, std::unique_ptr<DeviceProvider>& out);
std::unique_ptr<ConnectionProvider> CreateConnectionProvider(Device* device, const char* serviceName,
                                                             const ServiceInfo* service);
// A ":" followed by "//".
bool LooksLikeURI(const char* text);

}  // namespace si

#endif
