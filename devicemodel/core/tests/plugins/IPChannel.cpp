// The test plug-in's duplex data channel of connection type "IP": a TCP
// connection to the service's port on the loopback address, moved in
// slices (DMSlicedConnectionProvider.h). Its packet size is
// TRV_TEST_IP_PACKET_SIZE bytes, 4096 when not set. With
// TRV_TEST_IP_WRITE_ACK_MS set, a write ends that many milliseconds after
// its last byte went out, whatever its time-out (a device slow to take a
// packet it has received).
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceURI.h>
#include <Core/DMSlicedConnectionProvider.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr uint32_t kPacketSize = 4096;

class ATestIPConnectionProvider : public ADMSlicedConnectionProvider {
 public:
  bool initWithParent(ADMDuplexDataChannelBase* parent, void* info, void* device) override {
    if (!ADMConnectionProvider::initWithParent(parent, info, device)) return false;
    port_ = *static_cast<int*>(info);
    return true;
  }

  int16_t performOpen() override {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kDMProviderIOError;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port_));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
      ::close(fd);
      return kDMProviderIOError;
    }
    fd_ = fd;
    uint32_t size = kPacketSize;
    if (const char* setting = std::getenv("TRV_TEST_IP_PACKET_SIZE")) {
      size = static_cast<uint32_t>(std::strtoul(setting, nullptr, 10));
    }
    _maxReadPacketSize = _maxWritePacketSize = size > 0 ? size : kPacketSize;
    if (const char* setting = std::getenv("TRV_TEST_IP_WRITE_ACK_MS")) {
      writeAckMicroseconds_ = static_cast<useconds_t>(std::strtoul(setting, nullptr, 10) * 1000);
    }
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
    const uint32_t room = ticket.size - ticket.offset;
    const ssize_t moved = write ? send(fd_, at, room, MSG_NOSIGNAL) : recv(fd_, at, room, 0);
    if (moved < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kSliceInProgress
                                                                       : static_cast<int16_t>(kDMProviderIOError);
    }
    if (moved == 0) return kDMProviderIOError;  // the peer closed
    ticket.offset += static_cast<uint32_t>(moved);
    if (write && ticket.offset == ticket.size && writeAckMicroseconds_ > 0) usleep(writeAckMicroseconds_);
    // A blocking read of "up to" bytes waits for the rest to its time-out;
    // the worker reports each packet of a scheduled one as it comes.
    return ticket.offset == ticket.size ? 0 : kSliceInProgress;
  }

  int port_ = 0;
  int fd_ = -1;
  useconds_t writeAckMicroseconds_ = 0;
};

class ATestIPDuplexChannel : public ADMDuplexDataChannelBase {
 public:
  int createAndOpenProviderWithTimeout(double) override {
    CFDictionaryRef params = serviceInfo()->connectionParams();
    CFTypeRef port = params ? CFDictionaryGetValue(params, kIPPortParam) : nullptr;
    if (!port || CFGetTypeID(port) != CFStringGetTypeID()) return -1;
    port_ = static_cast<int>(CFStringGetIntValue(static_cast<CFStringRef>(port)));
    if (port_ <= 0 || port_ > 65535) return -1;
    return openProvider(new ATestIPConnectionProvider(), &port_, serviceInfo()->device());
  }

 private:
  int port_ = 0;
};

OBJC_REGISTER_CLASS(kChannelClass, {"ATestIPDuplexChannel",
                                    "ADMDuplexDataChannelBase",
                                    []() -> objc::Object* { return new ATestIPDuplexChannel(); },
                                    {},
                                    {}});

}  // namespace
