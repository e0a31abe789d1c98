// The duplex data channel of connection type "USB": a connection of the
// device-access library to the named service of the printer (the device
// model's "PRINT" is the library's "Print"). Transfers go in slices of at
// most 20 ms or 16 KiB, so that time-outs, cancellation and a stop are seen
// within that; the worker serves the write and the read ticket in turn.
#include "ADMUSBDevice.h"

#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMSlicedConnectionProvider.h>

#include <strings.h>

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kSliceBytes = 16 << 10;
constexpr int16_t kTimeout = -14;  // the device-access library's

struct ProviderInfo {
  SIDeviceRef device;
  std::string service;
};

class ADMUSBConnectionProvider : public ADMSlicedConnectionProvider {
 public:
  ~ADMUSBConnectionProvider() override { SIConnectionRelease(connection_); }

  bool initWithParent(ADMDuplexDataChannelBase* parent, void* info, void* device) override {
    if (!ADMConnectionProvider::initWithParent(parent, info, device)) return false;
    const auto* given = static_cast<ProviderInfo*>(info);
    return SIConnectionCreate(given->device, given->service.c_str(), &connection_) == 0 && connection_;
  }

  int16_t performOpen() override {
    const int16_t status = SIConnectionOpen(connection_);
    if (status != 0) return status;
    _maxReadPacketSize = SIConnectionGetMaxReadPacketSize(connection_);
    _maxWritePacketSize = SIConnectionGetMaxWritePacketSize(connection_);
    if (_maxReadPacketSize == 0) _maxReadPacketSize = 64;
    if (_maxWritePacketSize == 0) _maxWritePacketSize = 64;
    return 0;
  }

  int16_t performClose() override { return isOpen() ? SIConnectionClose(connection_) : 0; }

  bool isOpen() override { return connection_ && SIConnectionIsOpen(connection_); }

 private:
  int16_t transferSlice(ADMConnectionProviderAsyncTicket& ticket, bool write, int32_t microseconds) override {
    char* at = static_cast<char*>(ticket.data) + ticket.offset;
    uint32_t count = std::min(ticket.size - ticket.offset, kSliceBytes);
    if (count == 0) return 0;
    const int16_t status =
        write ? SIConnectionWrite(connection_, at, &count) : SIConnectionRead(connection_, at, &count, 0, microseconds);
    ticket.offset += std::min(count, ticket.size - ticket.offset);
    if (status == kTimeout && !write) return ticket.offset == ticket.size ? 0 : kSliceInProgress;
    if (status != 0) return status;
    // A read of "up to" bytes ends with the first bytes that came.
    if (!write && ticket.arg.flag == 0 && ticket.offset > 0) return 0;
    return ticket.offset == ticket.size ? 0 : kSliceInProgress;
  }

  SIConnectionRef connection_ = nullptr;
};

class ADMUSBDuplexChannel : public ADMDuplexDataChannelBase {
 public:
  int createAndOpenProviderWithTimeout(double) override {
    auto* device = dynamic_cast<ADMUSBDevice*>(serviceInfo()->device());
    if (!device || !device->device() || !name()) return -1;
    char buffer[256];
    if (!CFStringGetCString(name(), buffer, sizeof buffer, kCFStringEncodingUTF8)) return -1;
    ProviderInfo info{device->device(), strcasecmp(buffer, "PRINT") == 0 ? "Print" : buffer};
    return openProvider(new ADMUSBConnectionProvider(), &info, device);
  }
};

OBJC_REGISTER_CLASS(kUSBChannelClass, {"ADMUSBDuplexChannel",
                                       "ADMDuplexDataChannelBase",
                                       []() -> objc::Object* { return new ADMUSBDuplexChannel(); },
                                       {},
                                       {}});

}  // namespace
