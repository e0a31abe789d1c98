// The duplex data channel of connection type "USB": a connection of the
// device-access library to the named service of the printer (the device
// model's "PRINT" is the library's "Print"). Transfers go in slices of at
// most 20 ms or 16 KiB, so that time-outs, cancellation and a stop are seen
// within that; the worker serves the write and the read ticket in turn.
#include "ADMUSBDevice.h"

#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>

#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kSliceBytes = 16 << 10;
constexpr int32_t kSliceMicroseconds = 20000;
constexpr int16_t kInProgress = 1;  // a slice that neither ended nor failed
constexpr int16_t kCancelled = -53;
constexpr int16_t kTimeout = -14;

long long Now() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_usec;
}

long long Microseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

struct ProviderInfo {
  SIDeviceRef device;
  std::string service;
};

class ADMUSBConnectionProvider : public ADMConnectionProvider {
 public:
  ~ADMUSBConnectionProvider() override { SIConnectionRelease(connection_); }

  bool initWithParent(ADMDuplexDataChannelBase* parent, void* info, void* device) override {
    if (!ADMConnectionProvider::initWithParent(parent, info, device)) return false;
    const auto* given = static_cast<ProviderInfo*>(info);
    return SIConnectionCreate(given->device, given->service.c_str(), &connection_) == 0 && connection_;
  }

  bool isOpen() override { return connection_ && SIConnectionIsOpen(connection_); }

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

  // On the caller's thread: slices until the ticket ends.
  int16_t performRead() override { return Finish(_readTicket, false); }
  int16_t performWrite() override { return Finish(_writeTicket, true); }

  void* run() override {
    if (IDMLock* started = _context.init) started->unlock();
    while (!shouldStop()) {
      bool busy = false;
      for (bool write : {true, false}) {
        ADMConnectionProviderAsyncTicket& ticket = write ? _writeTicket : _readTicket;
        _lock->lock();
        const bool served = ticket.data && ticket.signal != kDMTicketSignalled;
        _lock->unlock();
        if (!served) continue;
        busy = true;
        const uint32_t before = ticket.offset;
        const int16_t status = Slice(ticket, write);
        _lock->lock();
        if (status != kInProgress) {
          notifyParentOnTicket(&ticket, status);
        } else if (!ticket.signal && ticket.offset != before) {
          notifyParentOnTicket(&ticket, 0);  // progress of a scheduled transfer
        }
        _lock->unlock();
      }
      if (!busy) usleep(kSliceMicroseconds / 4);
    }
    // Stopped (the channel closes): what is still pending ends cancelled.
    _lock->lock();
    for (ADMConnectionProviderAsyncTicket* ticket : {&_writeTicket, &_readTicket}) {
      if (ticket->data && ticket->signal != kDMTicketSignalled) notifyParentOnTicket(ticket, kCancelled);
    }
    _lock->unlock();
    return nullptr;
  }

 private:
  int16_t Finish(ADMConnectionProviderAsyncTicket& ticket, bool write) {
    int16_t status = kInProgress;
    while (status == kInProgress)
      status = Slice(ticket, write);
    return status;
  }

  // Moves what it can within one slice.
  int16_t Slice(ADMConnectionProviderAsyncTicket& ticket, bool write) {
    if (!isOpen()) return kDMProviderNotOpen;
    if (write ? _parent->shouldCancelWrite() : _parent->shouldCancelRead()) return kCancelled;
    int32_t wait = kSliceMicroseconds;
    if (ticket.timeout >= 0) {
      const long long left = Microseconds(ticket.start) + ticket.timeout - Now();
      if (left <= 0) return kDMProviderTimeout;
      if (left < wait) wait = static_cast<int32_t>(left);
    }
    char* at = static_cast<char*>(ticket.data) + ticket.offset;
    uint32_t count = std::min(ticket.size - ticket.offset, kSliceBytes);
    if (count == 0) return 0;
    const int16_t status =
        write ? SIConnectionWrite(connection_, at, &count) : SIConnectionRead(connection_, at, &count, 0, wait);
    ticket.offset += std::min(count, ticket.size - ticket.offset);
    if (status == kTimeout && !write) return ticket.offset == ticket.size ? 0 : kInProgress;
    if (status != 0) return status;
    // A read of "up to" bytes ends with the first bytes that came.
    if (!write && ticket.arg.flag == 0 && ticket.offset > 0) return 0;
    return ticket.offset == ticket.size ? 0 : kInProgress;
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
    auto* provider = new ADMUSBConnectionProvider();
    if (!provider->initWithParent(this, &info, device)) {
      provider->release();
      return -1;
    }
    _provider.reset(provider);
    return _provider->open();
  }
};

OBJC_REGISTER_CLASS(kUSBChannelClass, {"ADMUSBDuplexChannel",
                                       "ADMDuplexDataChannelBase",
                                       []() -> objc::Object* { return new ADMUSBDuplexChannel(); },
                                       {},
                                       {}});

}  // namespace
