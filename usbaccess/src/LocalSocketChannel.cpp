/*
 * Carries byte streams over Unix domain sockets and finds or launches the daemons at their other
 * end. A server channel goes through Create and Accept; a client binds a path of its own and
 * connects, which LinkToServer does in one call. The channel's state decides which calls are
 * allowed, and a descriptor of -1 means that it has no socket. Channel calls that give a status
 * answer 0 or a negative code. The process helpers read /proc, and FindDaemonSocket uses them to
 * pass over sockets whose daemon has ended.
 */
#include "LocalSocketChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace si {
namespace {

constexpr std::size_t kPiece = 2048;

// Refuses a path that is missing, empty or too long instead of cutting it. The length is the 2
// bytes of the family plus the path without its terminator: "/tmp/a" gives 6 + 2 = 8.
bool FillAddress(const char* path, sockaddr_un* address, socklen_t* length) {
  std::size_t size = path ? std::strlen(path) : 0;
  if (size == 0 || size > LocalSocketChannel::kMaxPath) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path, size);
  *length = static_cast<socklen_t>(size + 2);
  return true;
}

// A non-empty path means that this channel made the socket file, so it is removed too; an accepted
// channel normally has none. The state stays as it was, and the descriptor of -1 is what bars
// further use.
void Reset(LocalSocketChannel* channel) {
  if (channel->descriptor >= 0) close(channel->descriptor);
  channel->descriptor = -1;
  if (!channel->path.empty()) unlink(channel->path.c_str());
  channel->path.clear();
}

// lstat does not follow links, so a dangling link also counts as a taken name.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

int LocalSocketChannel::Create(LocalSocketChannel* channel, const char* path, int mode) {
  // Mode 0 makes a listening socket, 1 a client's bound one; 2 is treated as 1.
  if (mode == 2) mode = 1;
  sockaddr_un address;
  socklen_t length;
  if (!channel || channel->descriptor != -1 || (mode != 0 && mode != 1) || !FillAddress(path, &address, &length)) {
    return -12;
  }
  channel->path = path;
  // bind fails when the path exists, so a file left by an earlier run has to go first.
  unlink(path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    channel->path.clear();
    return -21;
  }
  // The umask limits the permissions of the file bind makes; with 0 other users' processes can
  // connect too. It belongs to the whole process, so it is put back right after.
  mode_t mask = umask(0);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  umask(mask);
  if (bound != 0) {
    close(fd);
    // An empty path keeps a later Reset from removing a file that this channel did not make.
    channel->path.clear();
    return -21;
  }
  channel->descriptor = fd;
  if (mode == 0) {
    // The listening socket does not block, so Accept answers -21 at once when no client is
    // waiting.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || listen(fd, 10) != 0) {
      Reset(channel);
      return -21;
    }
  }
  // The mode's number becomes the state, so the enum must agree with it: Connect accepts a channel
  // made with mode 1 only if 1 is kBound.
  channel->state = static_cast<std::uint32_t>(mode);
  return 0;
}

// Tries again every 100 ms, which gives a daemon time to begin listening. A timeout of -1 means
// one try. Only whole seconds count: 900000 gives 0 and so one try as well, while 5000000 gives 5,
// in practice between 4 and 5 seconds because time() has no fractions.
int LocalSocketChannel::Connect(LocalSocketChannel* channel, const char* serverPath, long long timeoutUs) {
  sockaddr_un address;
  socklen_t length;
  if (!channel || !FillAddress(serverPath, &address, &length) || channel->state != kBound || channel->descriptor < 0 ||
      timeoutUs < -1) {
    return -12;
  }
  const std::time_t start = std::time(nullptr);
  int lastError = 0;
  for (;;) {
    if (connect(channel->descriptor, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      channel->state = kConnected;
      return 0;
    }
    lastError = errno;
    if (timeoutUs < 0 || std::time(nullptr) - start >= timeoutUs / 1000000) break;
    usleep(100000);
  }
  return lastError == ETIMEDOUT ? -14 : -1;
}

int LocalSocketChannel::Accept(LocalSocketChannel* listening, LocalSocketChannel* channel) {
  if (!listening || !channel || listening->state != kListening || listening->descriptor < 0 ||
      channel->state != kBound || channel->descriptor != -1) {
    return -12;
  }
  int fd = accept4(listening->descriptor, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -21;
  // Receive with a timeout of -1 relies on recv waiting for data, so the new socket must block
  // whatever the listener's setting is.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  channel->descriptor = fd;
  channel->state = kConnected;
  return 0;
}

int LocalSocketChannel::Close(LocalSocketChannel* channel) {
  if (!channel || channel->descriptor < 0) return 0;
  // shutdown ends the connection even if another process holds a copy of the descriptor; close
  // alone would not.
  if (channel->state == kConnected) shutdown(channel->descriptor, SHUT_RDWR);
  Reset(channel);
  return 0;
}

// Binds the client to folder/pid_name and connects it. For process 4711 without a name the file is
// 4711_GENERIC, then 4711_GENERIC_1 if that exists, and so on. Failures after the argument check
// all become -1.
int LocalSocketChannel::LinkToServer(const char* folder, const char* serverPath, const char* clientName,
                                     LocalSocketChannel* channel) {
  if (!folder || !serverPath || !channel) return -12;
  std::string base = std::string(folder) + "/" + std::to_string(static_cast<unsigned long>(getpid())) + "_" +
                     (clientName ? clientName : "GENERIC");
  if (base.size() > kMaxPath) base.resize(kMaxPath);
  std::string path = base;
  for (unsigned counter = 1; Exists(path); ++counter) {
    std::string suffix = "_" + std::to_string(counter);
    // The base is cut rather than the suffix, so the counter survives at the greatest length and
    // the names still differ.
    path = base.substr(0, std::min(base.size(), kMaxPath - suffix.size())) + suffix;
  }
  if (Create(channel, path.c_str(), 1) != 0) return -1;
  if (Connect(channel, serverPath, 5000000) != 0) {
    Close(channel);
    return -1;
  }
  return 0;
}

int LocalSocketChannel::Send(LocalSocketChannel* channel, const void* buffer, std::size_t length) {
  if (!buffer || length == 0) return -12;
  if (!channel || channel->descriptor < 0 || channel->state != kConnected) return -25;
  // Without MSG_NOSIGNAL a write to a closed peer would raise SIGPIPE, which by default ends the
  // process.
  ssize_t sent = send(channel->descriptor, buffer, length, MSG_NOSIGNAL);
  if (sent == static_cast<ssize_t>(length)) return 0;
  // A short or interrupted send is reported as failed but leaves the channel open; other errors
  // close it.
  if (sent >= 0 || errno == EINTR) return -21;
  Close(channel);
  return -21;
}

// On entry the length is the room in the buffer, on success the bytes received. A timeout gives
// -14 and leaves both the length and the channel alone.
int LocalSocketChannel::Receive(LocalSocketChannel* channel, void* buffer, std::size_t* length, long long timeoutUs) {
  if (!buffer || !length || *length == 0 || timeoutUs < -1) return -12;
  if (!channel || channel->descriptor < 0 || channel->state != kConnected) return -25;
  if (timeoutUs != -1 && !IsDataAvailable(channel, timeoutUs)) return -14;
  const std::size_t wanted = *length;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t total = 0;
  ssize_t last = 0;
  // A piece shorter than kPiece ends the loop. With room for 5000 and 3000 bytes waiting, 2048 and
  // then 952 are read and 3000 is returned. A recv of 0, which is the peer's close, or an error
  // closes the channel.
  do {
    last = recv(channel->descriptor, bytes + total, std::min(kPiece, wanted - total), 0);
    if (last > 0) total += static_cast<std::size_t>(last);
  } while (last == static_cast<ssize_t>(kPiece) && total < wanted);
  if (total == wanted || last > 0) {
    *length = total;
    return 0;
  }
  Close(channel);
  *length = 0;
  return -21;
}

// A timeout of -1 is answered with false, not with an endless wait; Receive handles that case
// itself. On a listening channel true means that a client is waiting.
bool LocalSocketChannel::IsDataAvailable(LocalSocketChannel* channel, long long timeoutUs) {
  if (!channel || channel->state == kBound || channel->descriptor < 0 || timeoutUs < -1) return false;
  if (timeoutUs == -1) return false;
  pollfd readable{channel->descriptor, POLLIN, 0};
  // 1500000 becomes 1 second and 500000000 nanoseconds.
  timespec wait{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000};
  // poll also returns for a hang-up or an error alone, so the readable bit is checked as well.
  return ppoll(&readable, 1, &wait, nullptr) > 0 && (readable.revents & POLLIN);
}

std::size_t LocalSocketChannel::BytesAvailable(LocalSocketChannel* channel) {
  if (!channel || channel->descriptor < 0) return 0;
  pollfd readable{channel->descriptor, POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return 0;
  int size = 0;
  socklen_t optionSize = sizeof size;
  if (getsockopt(channel->descriptor, SOL_SOCKET, SO_RCVBUF, &size, &optionSize) != 0 || size <= 0) return 0;
  // The peek copies the waiting bytes without taking them from the queue, so the count is limited
  // to the receive buffer's size. A result of 0 can mean no data, a closed peer or an error.
  std::vector<std::uint8_t> peek(static_cast<std::size_t>(size));
  ssize_t n = recv(channel->descriptor, peek.data(), peek.size(), MSG_PEEK | MSG_DONTWAIT);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Answers 0 when the packet fits now, 1 when it would block or the socket cannot tell, and -1
// without a socket.
int LocalSocketChannel::PacketWouldBlock(LocalSocketChannel* channel, std::size_t size) {
  if (!channel || channel->descriptor < 0) return -1;
  if (size == 0) return 0;
  int buffer = 0, mark = 0;
  socklen_t optionSize = sizeof buffer;
  if (getsockopt(channel->descriptor, SOL_SOCKET, SO_SNDBUF, &buffer, &optionSize) != 0) return 1;
  if (static_cast<std::size_t>(buffer) < size) return 1;
  optionSize = sizeof mark;
  if (getsockopt(channel->descriptor, SOL_SOCKET, SO_SNDLOWAT, &mark, &optionSize) != 0) return 1;
  // The cast cannot overflow, since the size is at most the buffer's, which is an int.
  int wanted = static_cast<int>(size);
  // Linux keeps its send low-water mark fixed; where it cannot be set, the
  // free room in the send queue answers instead.
  bool markSet = setsockopt(channel->descriptor, SOL_SOCKET, SO_SNDLOWAT, &wanted, sizeof wanted) == 0;
  pollfd writable{channel->descriptor, POLLOUT, 0};
  bool ready = poll(&writable, 1, 0) > 0 && (writable.revents & POLLOUT);
  if (markSet) {
    // The old mark is restored, or later polls of this socket would go on waiting for this
    // packet's room.
    setsockopt(channel->descriptor, SOL_SOCKET, SO_SNDLOWAT, &mark, sizeof mark);
  } else {
    int queued = 0;
    if (ioctl(channel->descriptor, TIOCOUTQ, &queued) != 0) return 1;
    // With a buffer of 200000 and 190000 queued, 10000 are free: a packet of 8000 fits, one of
    // 12000 does not.
    ready = ready && static_cast<std::size_t>(buffer - queued) >= size;
  }
  return ready ? 0 : 1;
}

// Answers the previous size, so success is a positive number and not 0. Linux doubles the size it
// is given and reports the doubled one: after setting 4096 the next call normally answers 8192.
int LocalSocketChannel::SetSendBufferSize(LocalSocketChannel* channel, int size) {
  if (!channel || channel->descriptor < 0 || size <= 0) return -1;
  int previous = 0;
  socklen_t optionSize = sizeof previous;
  if (getsockopt(channel->descriptor, SOL_SOCKET, SO_SNDBUF, &previous, &optionSize) != 0) return -1;
  int wanted = std::max(size, 2048);
  if (setsockopt(channel->descriptor, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted) != 0) return -1;
  return previous;
}

std::optional<std::string> LocalSocketChannel::CopyPeerName(LocalSocketChannel* channel) {
  if (!channel || channel->descriptor < 0 || channel->state != kConnected) return std::nullopt;
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (getpeername(channel->descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  // An unbound peer has no path, and an abstract name begins with a zero byte; neither gives a
  // name.
  if (length <= offsetof(sockaddr_un, sun_path) || address.sun_path[0] == '\0') return std::nullopt;
  std::size_t size = length - offsetof(sockaddr_un, sun_path);
  return std::string(address.sun_path, strnlen(address.sun_path, size));
}

// Answers 0 or an errno value, unlike the channel calls with their negative codes.
int ListProcesses(std::vector<ProcessEntry>* table) {
  if (!table) return EINVAL;
  table->clear();
  DIR* proc = opendir("/proc");
  if (!proc) return errno;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Only entries that are wholly a positive number are processes; "self", for example, is
    // skipped.
    if (!end || *end != '\0' || pid <= 0) continue;
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string name;
    if (!std::getline(comm, name)) continue;  // ended meanwhile
    table->push_back({static_cast<pid_t>(pid), name});
  }
  closedir(proc);
  return 0;
}

// Linux cuts comm to 15 characters, so a longer name does not match its own process.
bool IsProcessRunning(pid_t pid, const char* name) {
  if (!name || pid <= 0) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string command;
  return std::getline(comm, command) && command == name;
}

int LaunchDaemonProgram(const char* path, char* const arguments[]) {
  if (!path) return -1;
  pid_t child = fork();
  if (child == 0) {
    // Close-on-exec keeps these descriptors out of the new program, standard input and output
    // included.
    for (int fd = 0; fd < 1024; ++fd)
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    setsid();
    char* const empty[] = {nullptr};
    execve(path, arguments, empty);
    _exit(1);
  }
  if (child > 0) {
    int status = 0;
    // Waits until the child exits, so the program is expected to put itself in the background; one
    // that stays in front holds the caller here.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return 0;
}

std::optional<std::string> FindDaemonSocket(const char* folder, const char* processName, const char* format, ...) {
  if (!folder || !processName || !format) return std::nullopt;
  char filled[LocalSocketChannel::kMaxPath + 1];
  va_list values;
  va_start(values, format);
  std::vsnprintf(filled, sizeof filled, format, values);
  va_end(values);
  std::string prefix(filled);
  // A file name cannot contain a slash, so values such as device paths are matched with dashes.
  std::replace(prefix.begin(), prefix.end(), '/', '-');
  DIR* dir = opendir(folder);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir))
    names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());  // the same answer on every run
  for (const std::string& name : names) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // The digits after the last underscore are the process number: "usb-1_4711" belongs to 4711. A
    // file whose process is gone, or runs under another name, is passed over.
    std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size()) continue;
    char* end = nullptr;
    errno = 0;
    long pid = std::strtol(name.c_str() + underscore + 1, &end, 10);
    // errno catches a number too large for long, and the end check refuses trailing text such as
    // "12x".
    if (errno != 0 || *end != '\0' || pid <= 0) continue;
    if (IsProcessRunning(static_cast<pid_t>(pid), processName)) return std::string(folder) + "/" + name;
  }
  return std::nullopt;
}

}  // namespace si
