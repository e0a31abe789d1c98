/*
 * Carries the transport's reads, writes and control requests over one Unix stream socket.
 * Dot4OpenSocketPipe connects and builds a SocketPipe, which attaches the descriptor to the
 * calling thread's run loop. StartRead only arms a callback, and Readable later receives the bytes
 * and reports them. StartWrite sends at once, but Written reports it from a timer. Control
 * requests skip the run loop and block for their answer on the same descriptor, so a read armed
 * meanwhile could compete for the reply bytes.
 */
#include "SocketPipe.h"

#include "DeviceIdentity.h"

#include <CoreFoundation/CFFileDescriptor.h>
#include <CoreFoundation/CoreFoundation.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dot4 {
namespace {

// A stream socket may accept only part of the bytes, so this goes on until all are sent.
// MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that could end the process.
bool SendAll(int fd, const std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    // The limit of 5 seconds applies to each wait, not to the whole length, so a slow but steady
    // answer still gets through.
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 5000) <= 0) return false;  // a stand-in that stops answering
    ssize_t n = recv(fd, bytes, length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

class SocketPipe final : public Dot4Pipe {
 public:
  // Takes over `fd`, which the destructor closes. The run loop is that of the constructing thread,
  // and the callbacks run there.
  SocketPipe(int fd, Dot4Transport* transport) : fd_(fd), transport_(transport), runLoop_(CFRunLoopGetCurrent()) {
    CFFileDescriptorContext context{0, this, nullptr, nullptr, nullptr};
    // The false leaves closing the descriptor to the destructor, so it is closed just once.
    source_ = CFFileDescriptorCreate(nullptr, fd_, false, Readable, &context);
    if (source_) {
      loopSource_ = CFFileDescriptorCreateRunLoopSource(nullptr, source_, 0);
      if (loopSource_) CFRunLoopAddSource(runLoop_, loopSource_, kCFRunLoopDefaultMode);
    }
  }
  ~SocketPipe() override {
    // The timer and the source hold a bare pointer to this object; invalidating them first means
    // no callback can reach it afterwards.
    if (writeTimer_) {
      CFRunLoopTimerInvalidate(writeTimer_);
      CFRelease(writeTimer_);
    }
    if (loopSource_) {
      CFRunLoopSourceInvalidate(loopSource_);
      CFRelease(loopSource_);
    }
    if (source_) {
      CFFileDescriptorInvalidate(source_);
      CFRelease(source_);
    }
    close(fd_);
  }
  bool Usable() const { return loopSource_ != nullptr; }

  Status StartRead(std::uint8_t* buffer, std::size_t length) override {
    readBuffer_ = buffer;
    readLength_ = length;
    // CFFileDescriptor callbacks fire once per enabling, so each read arms its own. The buffer
    // must stay valid until Readable has filled it.
    CFFileDescriptorEnableCallBacks(source_, kCFFileDescriptorReadCallBack);
    return Status::ok;
  }
  Status StartWrite(const std::uint8_t* bytes, std::size_t length) override {
    if (!SendAll(fd_, bytes, length))
      return errno == EPIPE || errno == ECONNRESET ? Status::notAttached : Status::failed;
    // The completion comes from the run loop, as a transfer's would.
    if (!writeTimer_) {
      CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
      // The interval of 1,000,000 seconds keeps the timer valid after it fires, where a one-shot
      // timer would be invalidated. Each write reuses it by moving its fire date to now.
      writeTimer_ = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent(), 1000.0 * 1000.0, 0, 0, Written, &context);
      if (!writeTimer_) return Status::failed;
      CFRunLoopAddTimer(runLoop_, writeTimer_, kCFRunLoopDefaultMode);
    }
    // Reporting directly from here would deadlock: Dot4TransportWriteCompleted holds the engine
    // lock while it starts the next queued write through this method.
    CFRunLoopTimerSetNextFireDate(writeTimer_, CFAbsoluteTimeGetCurrent());
    CFRunLoopWakeUp(runLoop_);
    return Status::ok;
  }
  void ClearStall(bool) override {}
  int ReadDeviceIdentity(Dot4DeviceIdentity* identity) override {
    Dot4ControlIn control = [this](std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                   std::uint16_t length) -> std::optional<std::vector<std::uint8_t>> {
      std::uint8_t frame[] = {kControlMarker, type,      request,    Hi(value), Lo(value),
                              Hi(index),      Lo(index), Hi(length), Lo(length)};
      std::uint8_t size[2];
      if (!SendAll(fd_, frame, sizeof frame) || !ReceiveAll(fd_, size, 2)) return std::nullopt;
      // The length is big-endian: 01 02 (hex) means 258 bytes.
      std::uint16_t n = static_cast<std::uint16_t>(size[0] << 8 | size[1]);
      if (n == 0xFFFF) return std::nullopt;
      std::vector<std::uint8_t> reply(n);
      if (n > 0 && !ReceiveAll(fd_, reply.data(), n)) return std::nullopt;
      // The whole answer has been read off the socket before it is cut, so leftover bytes cannot
      // be taken for the next reply or for bulk data.
      if (reply.size() > length) reply.resize(length);  // never more than was asked for
      return reply;
    };
    Dot4ReadDeviceIdentity(control, {}, identity);
    return 0;
  }
  // The stand-in printer's socket plays the device node.
  std::string DeviceNode() const override {
    const char* path = std::getenv("TRV_DOT4_PERIPHERAL");
    return path ? path : "";
  }

 private:
  static std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
  static std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

  static void Readable(CFFileDescriptorRef, CFOptionFlags, void* info) {
    auto* self = static_cast<SocketPipe*>(info);
    ssize_t n = recv(self->fd_, self->readBuffer_, self->readLength_, MSG_DONTWAIT);
    // Nothing to receive after all: the callback has used up its enabling, so it is armed again
    // and the read stays pending.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      CFFileDescriptorEnableCallBacks(self->source_, kCFFileDescriptorReadCallBack);
      return;
    }
    // The stand-in closing its end is the device going away.
    if (n <= 0) {
      Dot4TransportReadCompleted(self->transport_, Status::notAttached, 0);
      return;
    }
    Dot4TransportReadCompleted(self->transport_, Status::ok, static_cast<std::size_t>(n));
  }
  static void Written(CFRunLoopTimerRef, void* info) {
    auto* self = static_cast<SocketPipe*>(info);
    Dot4TransportWriteCompleted(self->transport_, Status::ok);
  }

  int fd_;
  Dot4Transport* transport_;
  CFRunLoopRef runLoop_;
  CFFileDescriptorRef source_ = nullptr;
  CFRunLoopSourceRef loopSource_ = nullptr;
  CFRunLoopTimerRef writeTimer_ = nullptr;
  std::uint8_t* readBuffer_ = nullptr;
  std::size_t readLength_ = 0;
};

}  // namespace

std::unique_ptr<Dot4Pipe> Dot4OpenSocketPipe(const Dot4DeviceMatch&, Dot4Transport* transport, int* code) {
  *code = kTransportNotFound;
  const char* path = std::getenv("TRV_DOT4_PERIPHERAL");
  // Leaves room for the terminating zero that strcpy writes, so a path as long as sun_path itself
  // is refused.
  if (!path || std::strlen(path) >= sizeof(sockaddr_un{}.sun_path)) return nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return nullptr;
  }
  // From here the pipe owns the descriptor. If it proves unusable, its destructor closes the
  // socket and the code stays kTransportNotFound.
  auto pipe = std::make_unique<SocketPipe>(fd, transport);
  if (!pipe->Usable()) return nullptr;
  *code = kTransportOK;
  return pipe;
}

}  // namespace dot4
