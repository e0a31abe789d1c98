// The daemon's local transport: a UNIX-domain stream socket listening at a
// path, a connection accepted from it, or a client bound at a path of its
// own and linked to a server; with the means for programs to find a running
// daemon's socket, link to it and start a daemon. Data operations answer 0,
// -12 bad argument, -14 time-out, -21 input/output error or -25 not
// connected.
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
  // A client bound at `path` (its liveness mark for the server); null when
  // it cannot be made.
  static std::unique_ptr<ADMIPCChannel> InitClientWithChannelName(const std::string& path);
  // Wraps an accepted connection; null for -1.
  static std::unique_ptr<ADMIPCChannel> InitWithFileDescriptor(int fd);
  ~ADMIPCChannel() { Close(); }

  std::unique_ptr<ADMIPCChannel> CreateChannelWithAcceptedConnection();
  // Connects a client to the server at `serverPath`, trying again every
  // 0.1 s while fewer whole seconds than `seconds` have passed.
  bool LinkToServerChannel(const std::string& serverPath, double seconds);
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

  // A client at "<directory>/<pid>_<suffix or GENERIC>" ("_1", "_2" ...
  // appended while that path is taken) linked to `serverPath` within 5 s.
  static std::unique_ptr<ADMIPCChannel> NewLinkedChannelToDaemon(const char* serverPath, const char* directory,
                                                                 const char* suffix);
  // The socket in `directory` (in name order) that begins with the filled
  // format, "/" made "-", and ends in "_" and the number of a running
  // process named `processName`.
  static std::optional<std::string> FindDaemon(const char* processName, const char* directory, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  static bool IsRunningProcess(const char* name, pid_t pid);
  // Starts `path` with `arguments` and an empty environment in a session of
  // its own, as a grandchild nobody waits for; 0, or -1 without path.
  static int LaunchDaemon(const char* path, char* const arguments[]);
  // Detaches the process: every signal but SIGTERM blocked, "/" as root
  // and directory, standard streams on /dev/null.
  static void Daemonize();

 private:
  ADMIPCChannel() = default;
  bool CreateChannel(const std::string& path, bool server);
  std::string name_;
  int fd_ = -1;
  bool server_ = false;
  bool linked_ = false;
};

}  // namespace dot4

#endif
