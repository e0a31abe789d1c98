// The duplex data channel of connection type "IP": one TCP connection to
// the printer's print port, moved in slices (DMSlicedConnectionProvider.h)
// of at most 16 KiB, so that time-outs, cancellation and a stop are seen
// within a slice's wait. The printer answers on the same connection.
#include "ADMNetworkDevice.h"

#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMSlicedConnectionProvider.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr uint32_t kSliceBytes = 16 << 10;
// A printer that does not take the connection within this is not there.
constexpr int kConnectMilliseconds = 5000;

class ADMNetworkConnectionProvider : public ADMSlicedConnectionProvider {
 public:
  ~ADMNetworkConnectionProvider() override { performClose(); }

  bool initWithParent(ADMDuplexDataChannelBase* parent, void* info, void* device) override {
    if (!ADMConnectionProvider::initWithParent(parent, info, device)) return false;
    device_ = static_cast<ADMNetworkDevice*>(info);
    return device_ && device_->printAddressLength() > 0;
  }

  int16_t performOpen() override {
    const sockaddr_storage& address = device_->printAddress();
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return kDMProviderIOError;
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), device_->printAddressLength()) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd ready = {fd, POLLOUT, 0};
        int got;
        do {
          got = poll(&ready, 1, kConnectMilliseconds);
        } while (got < 0 && errno == EINTR);
        socklen_t size = sizeof error;
        error = got == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : ETIMEDOUT;
      }
    }
    if (error != 0) {
      ::close(fd);
      return kDMProviderIOError;
    }
    fd_ = fd;
    _maxReadPacketSize = _maxWritePacketSize = kSliceBytes;
    return 0;
  }

  int16_t performClose() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return 0;
  }

  bool isOpen() override { return fd_ >= 0; }

 private:
  int16_t transferSlice(ADMConnectionProviderAsyncTicket& ticket, bool write, int32_t microseconds) override {
    pollfd ready = {fd_, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    const int got = poll(&ready, 1, (microseconds + 999) / 1000);
    if (got < 0 && errno != EINTR) return kDMProviderIOError;
    if (got <= 0) return kSliceInProgress;
    char* at = static_cast<char*>(ticket.data) + ticket.offset;
    uint32_t room = ticket.size - ticket.offset;
    if (room > kSliceBytes) room = kSliceBytes;
    const ssize_t moved = write ? send(fd_, at, room, MSG_NOSIGNAL) : recv(fd_, at, room, 0);
    if (moved < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kSliceInProgress
                                                                       : static_cast<int16_t>(kDMProviderIOError);
    }
    if (moved == 0) return kDMProviderIOError;  // the printer closed
    ticket.offset += static_cast<uint32_t>(moved);
    // A read of "up to" bytes ends with the first bytes that came.
    if (!write && ticket.arg.flag == 0) return 0;
    return ticket.offset == ticket.size ? 0 : kSliceInProgress;
  }

  ADMNetworkDevice* device_ = nullptr;
  int fd_ = -1;
};

class ADMNetworkDuplexChannel : public ADMDuplexDataChannelBase {
 public:
  int createAndOpenProviderWithTimeout(double) override {
    auto* device = dynamic_cast<ADMNetworkDevice*>(serviceInfo()->device());
    if (!device || device->printAddressLength() == 0) return -1;
    return openProvider(new ADMNetworkConnectionProvider(), device, device);
  }
};

OBJC_REGISTER_CLASS(kNetworkChannelClass, {"ADMNetworkDuplexChannel",
                                           "ADMDuplexDataChannelBase",
                                           []() -> objc::Object* { return new ADMNetworkDuplexChannel(); },
                                           {},
                                           {}});

}  // namespace
