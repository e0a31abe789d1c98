// A connection: a channel to one named service of a device, opened through
// the first candidate service that works.
#ifndef TRV_USBACCESS_CONNECTION_H
#define TRV_USBACCESS_CONNECTION_H

#include "Providers.h"

#include <memory>
#include <string>

namespace si {

class Connection {
 public:
  ~Connection();
  Status Init(Device* device, const char* serviceName, ServiceList candidates);
  Status Open();
  Status Close();
  Status Read(std::uint8_t* buffer, std::uint32_t* count, bool readAll, std::int32_t timeoutMicroseconds);
  Status Write(const std::uint8_t* buffer, std::uint32_t* count);
  bool IsOpen() const { return backEnd_ && backEnd_->IsOpen(); }
  std::uint16_t MaxReadPacketSize() const { return backEnd_ ? backEnd_->GetMaxReadPacketSize() : 0; }
  std::uint16_t MaxWritePacketSize() const { return backEnd_ ? backEnd_->GetMaxWritePacketSize() : 0; }
  const char* ServiceName() const { return serviceName_.c_str(); }
  Device* GetDevice() const { return device_; }

 private:
  std::string serviceName_;
  Device* device_ = nullptr;  // lent; outlives the connection
  std::unique_ptr<ConnectionProvider> backEnd_;
  ServiceList candidates_;
};

}  // namespace si

#endif
