// The daemon's local transport: a UNIX-domain stream socket listening at a
// path, or a connection accepted from it. Data operations answer 0, -12
// bad argument, -14 time-out, -21 input/output error or -25 not connected.
#ifndef TRV_DOT4D_IPCCHANNEL_H
#define TRV_DOT4D_IPCCHANNEL_H

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace dot4 {

class ADMIPCChannel {
 public:
  static constexpr std::size_t kMaxPath = 104;
  // Time-outs of this many seconds or more wait without limit.
  static constexpr double kForever = 1800;

  // A listening channel bound to `path`; null when it cannot be made (a
  // socket already at the path is left alone).
  static std::unique_ptr<ADMIPCChannel> InitServerChannel(const std::string& path);
  // Wraps an accepted connection; null for -1.
  static std::unique_ptr<ADMIPCChannel> InitWithFileDescriptor(int fd);
  ~ADMIPCChannel() { Close(); }

  std::unique_ptr<ADMIPCChannel> CreateChannelWithAcceptedConnection();
  void Close();
  int FileDescriptor() const { return fd_; }
  bool IsConnected() const { return fd_ >= 0 && linked_; }
  std::optional<std::string> PeerName() const;

  bool IsDataAvailable(double seconds) const;
  // `length` in: the room; out: the bytes read.
  int ReadData(void* buffer, std::size_t* length, double seconds);
  int WriteData(const void* bytes, std::size_t length);
  bool PacketWouldBlock(std::size_t size) const;
  bool SetOutBufferSize(int size);

  static bool IsRunningProcess(const char* name, pid_t pid);
  // Detaches the process: every signal but SIGTERM blocked, "/" as root
  // and directory, standard streams on /dev/null.
  static void Daemonize();

 private:
  ADMIPCChannel() = default;
  std::string name_;
  int fd_ = -1;
  bool server_ = false;
  bool linked_ = false;
};

}  // namespace dot4

#endif
