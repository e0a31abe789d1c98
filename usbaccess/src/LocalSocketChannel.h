// Local stream sockets bound to paths: a listening server, or a client
// bound under a name of its own and connected to a server; with the means
// to find a running daemon's socket in a folder, to tell whether a process
// of a number and name runs, and to start a daemon program. Results are
// the library's codes (0, -1, -12, -14, -21, -25).
#ifndef TRV_USBACCESS_LOCALSOCKETCHANNEL_H
#define TRV_USBACCESS_LOCALSOCKETCHANNEL_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace si {

class LocalSocketChannel {
 public:
  enum State : std::uint32_t { kListening = 0, kBound = 1, kConnected = 2 };
  static constexpr std::size_t kMaxPath = 104;

  int descriptor = -1;
  std::uint32_t state = kBound;
  std::string path;  // empty: nothing to unlink

  // mode 0 server, 1 or 2 client.
  static int Create(LocalSocketChannel* channel, const char* path, int mode);
  // timeoutUs -1: one attempt.
  static int Connect(LocalSocketChannel* channel, const char* serverPath, long long timeoutUs);
  static int Accept(LocalSocketChannel* listening, LocalSocketChannel* channel);
  static int Close(LocalSocketChannel* channel);
  static int LinkToServer(const char* folder, const char* serverPath, const char* clientName,
                          LocalSocketChannel* channel);
  static int Send(LocalSocketChannel* channel, const void* buffer, std::size_t length);
  // `length` in: the room; out: the bytes received.
  static int Receive(LocalSocketChannel* channel, void* buffer, std::size_t* length, long long timeoutUs);
  static bool IsDataAvailable(LocalSocketChannel* channel, long long timeoutUs);
  static std::size_t BytesAvailable(LocalSocketChannel* channel);
  static int PacketWouldBlock(LocalSocketChannel* channel, std::size_t size);
  static int SetSendBufferSize(LocalSocketChannel* channel, int size);
  static std::optional<std::string> CopyPeerName(LocalSocketChannel* channel);
};

struct ProcessEntry {
  pid_t pid;
  std::string name;  // the command name
};

// 0, or an error number.
int ListProcesses(std::vector<ProcessEntry>* table);
bool IsProcessRunning(pid_t pid, const char* name);
// Starts `path` with `arguments` and an empty environment, detached from
// this process's group and terminal; 0, or -1 without path.
int LaunchDaemonProgram(const char* path, char* const arguments[]);
// The socket in `folder` whose name begins with the prefix (the format
// filled, "/" made "-") and ends in "_" and the number of a running
// process named `processName`; nothing when there is none.
std::optional<std::string> FindDaemonSocket(const char* folder, const char* processName, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace si

#endif
