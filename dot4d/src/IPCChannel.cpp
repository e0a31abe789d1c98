/*
 * Carries bytes between the daemon and local programs over UNIX-domain sockets. A channel begins
 * as a bound listener, as a bound client that must be linked before use, or as a wrapped
 * descriptor that counts as linked at once; transfers and peer queries then depend on that
 * descriptor and the linked flag. End of stream or a hard error during a transfer closes the
 * channel, so later transfers answer -25. The remaining functions find a daemon by the process
 * number ending its socket's name and start one detached from its caller.
 */
#include "IPCChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace dot4 {
namespace {

constexpr std::size_t kPiece = 2048;

// A hang-up counts as readable, so the caller goes on to recv and learns of the end of stream
// there. A time-out, a failed poll and an interrupted one all give false. 0.1 becomes 100 ms; 1800
// or more becomes -1, no limit.
bool WaitReadable(int fd, double seconds) {
  pollfd readable{fd, POLLIN, 0};
  int timeout = seconds >= ADMIPCChannel::kForever ? -1 : static_cast<int>(seconds * 1000);
  return poll(&readable, 1, timeout) > 0 && (readable.revents & (POLLIN | POLLHUP));
}

}  // namespace

bool ADMIPCChannel::CreateChannel(const std::string& path, bool server) {
  if (path.empty() || path.size() > kMaxPath) return false;
  struct stat info;
  // lstat looks at the entry itself, so a symbolic link is removed as a link and its target stays.
  // bind would fail on a name that is still there.
  if (lstat(path.c_str(), &info) == 0) {
    if (S_ISSOCK(info.st_mode)) return false;
    unlink(path.c_str());
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // bind makes the file with 0777 less the mask, here 0666. The mask belongs to the whole process,
  // so it is put back at once.
  mode_t mask = umask(0111);  // readable and writable by everyone
  // The length is the two bytes of sun_family plus the path without a closing zero: a 20-byte path
  // gives 22.
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), static_cast<socklen_t>(path.size() + 2));
  umask(mask);
  if (bound != 0) {
    close(fd);
    return false;
  }
  // Set before listen is tried, so that Close can undo a failure: it needs the descriptor to close
  // and the name to remove.
  fd_ = fd;
  name_ = path;
  server_ = server;
  if (!server) return true;
  // Non-blocking, so that accept4 fails instead of holding up the server's loop when no connection
  // is waiting after all.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || listen(fd, 10) != 0) {
    Close();
    return false;
  }
  return true;
}

std::unique_ptr<ADMIPCChannel> ADMIPCChannel::InitServerChannel(const std::string& path) {
  std::unique_ptr<ADMIPCChannel> channel(new ADMIPCChannel);
  if (!channel->CreateChannel(path, true)) return nullptr;
  return channel;
}

std::unique_ptr<ADMIPCChannel> ADMIPCChannel::InitClientWithChannelName(const std::string& path) {
  std::unique_ptr<ADMIPCChannel> channel(new ADMIPCChannel);
  if (!channel->CreateChannel(path, false)) return nullptr;
  return channel;
}

bool ADMIPCChannel::LinkToServerChannel(const std::string& serverPath, double seconds) {
  if (fd_ < 0 || seconds < 0 || server_ || linked_ || serverPath.empty() || serverPath.size() > kMaxPath) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, serverPath.data(), serverPath.size());
  const auto length = static_cast<socklen_t>(serverPath.size() + 2);
  const auto start = std::chrono::steady_clock::now();
  while (connect(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // Only whole seconds count: with 5.0, attempts go on while the count is 0 to 4. With 0, the
    // first failure ends it. Every connect error is tried again, which gives a server time to
    // appear.
    if (!(seconds > static_cast<double>(whole.count()))) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  linked_ = true;
  return true;
}

// The channel takes over the descriptor and closes it in Close. Its name stays empty, so closing
// an accepted connection never removes the listener's socket file.
std::unique_ptr<ADMIPCChannel> ADMIPCChannel::InitWithFileDescriptor(int fd) {
  if (fd < 0) return nullptr;
  std::unique_ptr<ADMIPCChannel> channel(new ADMIPCChannel);
  channel->fd_ = fd;
  channel->linked_ = true;
  return channel;
}

std::unique_ptr<ADMIPCChannel> ADMIPCChannel::CreateChannelWithAcceptedConnection() {
  if (!server_ || fd_ < 0) return nullptr;
  int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return InitWithFileDescriptor(fd);
}

// May be called repeatedly: descriptor and name are reset, so the destructor finds nothing left to
// do after a close on error.
void ADMIPCChannel::Close() {
  if (fd_ >= 0) {
    if (linked_) shutdown(fd_, SHUT_RDWR);
    close(fd_);
  }
  fd_ = -1;
  linked_ = false;
  // Only the socket this channel made is removed.
  struct stat info;
  if (!name_.empty() && lstat(name_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(name_.c_str());
  name_.clear();
}

std::optional<std::string> ADMIPCChannel::PeerName() const {
  if (!IsConnected()) return std::nullopt;
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  // A peer that never bound a path gives a length covering only the family, and a leading zero
  // byte marks an abstract address; neither is a file path.
  if (length <= offsetof(sockaddr_un, sun_path) || address.sun_path[0] == '\0') return std::nullopt;
  return std::string(address.sun_path, strnlen(address.sun_path, length - offsetof(sockaddr_un, sun_path)));
}

// A listener is readable when a connection waits to be accepted, so the server shares this wait
// with linked channels.
bool ADMIPCChannel::IsDataAvailable(double seconds) const {
  if (fd_ < 0 || seconds < 0 || (!server_ && !linked_)) return false;
  return WaitReadable(fd_, seconds);
}

int ADMIPCChannel::ReadData(void* buffer, std::size_t* length, double seconds) {
  if (!buffer || !length || *length == 0 || seconds < 0) return -12;
  if (!IsConnected()) return -25;
  // The room is kept aside because *length now becomes the running count; after a time-out it
  // holds 0.
  const std::size_t capacity = *length;
  *length = 0;
  if (seconds < kForever && !WaitReadable(fd_, seconds)) return -14;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (*length < capacity) {
    ssize_t n = recv(fd_, bytes + *length, std::min(kPiece, capacity - *length), 0);
    if (n == 0) {
      Close();
      return -25;
    }
    if (n < 0) {
      if (errno != EINTR) Close();
      return -21;
    }
    *length += static_cast<std::size_t>(n);
    // A short piece means the queue is drained for now. With 5000 bytes waiting and room enough,
    // the pieces are 2048, 2048 and 904, and the last ends the loop.
    if (static_cast<std::size_t>(n) < kPiece) break;
  }
  return 0;
}

int ADMIPCChannel::WriteData(const void* bytes, std::size_t length) {
  if (!bytes || length == 0) return -12;
  if (!IsConnected()) return -25;
  // MSG_NOSIGNAL turns a vanished peer into an error code; otherwise SIGPIPE could end the
  // process.
  ssize_t sent = send(fd_, bytes, length, MSG_NOSIGNAL);
  if (sent == static_cast<ssize_t>(length)) return 0;
  if (sent < 0 && errno != EINTR) Close();
  return -21;
}

// Answers true whenever the room cannot be learned, so callers hold back. With a buffer of 8192
// and 3000 queued, 5192 are left: 4096 fits, 6000 would block.
bool ADMIPCChannel::PacketWouldBlock(std::size_t size) const {
  if (!IsConnected()) return true;
  if (size == 0) return false;
  int buffer = 0, queued = 0;
  socklen_t optionSize = sizeof buffer;
  if (getsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, &optionSize) != 0) return true;
  if (static_cast<std::size_t>(buffer) < size) return true;
  // The room left in the send queue (the system keeps its low-water mark fixed).
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return true;
  return static_cast<std::size_t>(buffer - queued) < size;
}

bool ADMIPCChannel::SetOutBufferSize(int size) {
  if (!IsConnected() || size <= 0) return false;
  int wanted = std::max(size, 2048);
  return setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted) == 0;
}

bool ADMIPCChannel::IsRunningProcess(const char* name, pid_t pid) {
  if (!name || pid <= 0) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string command;
  return std::getline(comm, command) && command == name;
}

std::unique_ptr<ADMIPCChannel> ADMIPCChannel::NewLinkedChannelToDaemon(const char* serverPath, const char* directory,
                                                                       const char* suffix) {
  if (!serverPath || !directory) return nullptr;
  const std::string base = std::string(directory) + "/" + std::to_string(static_cast<unsigned long>(getpid())) + "_" +
                           (suffix ? suffix : "GENERIC");
  std::string path = base;
  struct stat info;
  for (unsigned n = 1; lstat(path.c_str(), &info) == 0; ++n)
    path = base + "_" + std::to_string(n);
  if (path.size() > kMaxPath) return nullptr;
  std::unique_ptr<ADMIPCChannel> channel = InitClientWithChannelName(path);
  // When linking fails, the channel's destructor closes it and removes the socket file just made.
  if (!channel || !channel->LinkToServerChannel(serverPath, 5.0)) return nullptr;
  return channel;
}

std::optional<std::string> ADMIPCChannel::FindDaemon(const char* processName, const char* directory, const char* format,
                                                     ...) {
  if (!processName || !directory || !format) return std::nullopt;
  char filled[kMaxPath + 1];
  va_list values;
  va_start(values, format);
  const int size = std::vsnprintf(filled, sizeof filled, format, values);
  va_end(values);
  if (size < 0) return std::nullopt;
  std::string prefix(filled);
  // A file name cannot hold a slash, so those from the filled-in values are replaced before
  // comparing.
  std::replace(prefix.begin(), prefix.end(), '/', '-');
  DIR* folder = opendir(directory);
  if (!folder) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder))
    names.emplace_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());  // the same answer on every file system
  for (const std::string& name : names) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) continue;
    const char* digits = name.c_str() + underscore + 1;
    char* end = nullptr;
    // strtol reports overflow only through errno, which must be cleared first. The whole tail must
    // be a number: "_812" passes, "_812x" and a bare "_" do not.
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '\0' || pid <= 0) continue;
    if (IsRunningProcess(processName, static_cast<pid_t>(pid))) return std::string(directory) + "/" + name;
  }
  return std::nullopt;
}

// Forks twice: the first child is reaped here at once, and the grandchild loses its parent, so the
// caller never has to wait for it. The 0 does not tell whether the program could be started.
int ADMIPCChannel::LaunchDaemon(const char* path, char* const arguments[]) {
  if (!path) return -1;
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return 0;
  }
  // The child: only calls that are safe after fork in a threaded process.
  const itimerval off{};
  for (int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF})
    setitimer(timer, &off, nullptr);
  // Marked rather than closed, descriptors go away only when execve succeeds. The range includes 0
  // to 2, so the new program starts without standard streams.
  for (int fd = 0; fd < 1024; ++fd)
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (fork() != 0) _exit(0);
  setsid();
  char* const empty[] = {nullptr};
  execve(path, arguments, empty);
  _exit(1);
}

// Threads started after this call inherit the signal mask.
void ADMIPCChannel::Daemonize() {
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGTERM);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  setpriority(PRIO_PROCESS, 0, 0);
  umask(022);
  if (chroot("/") != 0 || chdir("/") != 0) {
    // Not fatal: the daemon names every path it uses in full.
  }
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // If the standard streams were closed, as LaunchDaemon leaves them, open itself returns one of
    // 0 to 2, and that descriptor must stay open.
    if (null > 2) close(null);
  }
}

}  // namespace dot4
