// The back-end of USB interface services: the printer's interface of the
// service's class and subclass, claimed for exclusive use, in the
// alternate setting whose protocol matches, with its bulk pipes.
#ifndef TRV_USBACCESS_USBCONNECTION_H
#define TRV_USBACCESS_USBCONNECTION_H

#include "Providers.h"

#include <usb/USBBus.h>

namespace si {

class USBConnection final : public ConnectionProvider {
 public:
  ~USBConnection() override;
  Status Open() override;
  Status Close() override;
  Status Read(std::uint8_t* buffer, std::uint32_t* count, bool readAll, std::int32_t timeoutMicroseconds) override;
  Status Write(const std::uint8_t* buffer, std::uint32_t* count) override;
  Status Attach(Device* device, const char* serviceName, const ServiceInfo* service) override;
  bool IsOpen() const override { return interface_ != nullptr; }

 private:
  Status SelectInterfaceSetting();
  Status FindBulkPipes();
  const trvusb::InterfaceSetting* Setting(std::uint8_t alternate) const;
  // The status of a transfer on `pipe` that did not succeed: a stall is
  // cleared, anything but a time-out closes the connection.
  Status TransferFailed(trvusb::Result r, std::uint8_t pipe);

  std::shared_ptr<trvusb::USBDeviceHandle> device_handle_;
  std::unique_ptr<trvusb::USBInterface> interface_;
  std::vector<trvusb::InterfaceSetting> settings_;  // of the claimed interface
  std::uint8_t interfaceNumber_ = 0;
  std::uint8_t inPipe_ = 0, outPipe_ = 0;  // endpoint addresses; 0 for none
  std::uint8_t class_ = 0, subclass_ = 0, protocol_ = 0;
  std::int16_t alternate_ = -1;
};

// The pipe wait of a read time-out in microseconds (-1: none): whole
// milliseconds, at least one for any time-out above 0; 0 waits without limit.
unsigned ReadBudgetMs(std::int32_t timeoutMicroseconds);

}  // namespace si

#endif
