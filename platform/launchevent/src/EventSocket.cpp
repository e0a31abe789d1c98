/*
 * Carries launch events between processes of one user over Unix sockets of type SOCK_SEQPACKET,
 * where one send arrives as one message, so an event needs no framing of its own. A listener binds
 * the path SocketPath derives from the bundle identifier; a sender connects to the same path, and
 * both ends check the user of the other before event bytes are read or written. Receive closes the
 * connection after the event, while ReceiveRequest hands it to a Request for one answer.
 * ListeningProcess only connects and reads the peer's process ID, which the listener sees as a
 * connection without a message.
 */
#include "LaunchEvent/EventSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace launchevent {

namespace {

// Guards logFunction, and is held while that function runs: a log function that calls Log or
// SetLog would wait for itself.
std::mutex logLock;
LogFunction logFunction;

// A descriptor closed when the holder goes.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor away; the destructor then finds -1 and closes nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // Refuses a path that would leave no room for the ending zero byte, which the memset above
  // supplies. With the 108 bytes of sun_path on Linux, 107 is the longest path.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Connects to the socket at `path`; -1 when no one listens there.
int Connect(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  // Must be the same socket type as in AtPath, or connect fails.
  OwnedDescriptor fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return -1;
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd.release();
}

bool PeerOf(int fd, ucred& peer) {
  socklen_t length = sizeof peer;
  // The kernel fills these in, not the peer. On the connecting side they are those of the process
  // that called listen.
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer;
}

// True also when the other end has hung up, so the caller's recv must cope with 0 bytes. A signal
// starts the wait again with the full timeout; a negative timeout waits without limit.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// A folder that exists, is a folder (not a link) and only `user` enters.
bool IsPrivateFolder(const std::string& path, uid_t user) {
  struct stat info;
  // lstat judges a link itself instead of its target, so a link fails the folder test.
  if (lstat(path.c_str(), &info) != 0) return false;
  // 077 covers every right of group and others: 0700 passes, 0750 does not.
  return S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 077) == 0;
}

// A folder of the user's that no one else may make or write into: owned by
// `user`, writable by no one else (not followed when a link).
bool IsUsersOwnFolder(const std::string& path, uid_t user) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  // 022 covers writing only: 0755 passes, 0775 does not.
  return S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 022) == 0;
}

// The user's home folder: $HOME, else the password database's.
std::string HomeFolder(uid_t user) {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size; 16 KiB is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also returns 0, with `found` left null, so both are tested. The text
  // pw_dir points into `buffer`, and the return copies it in time.
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// Where the folder of launch sockets goes: in the session's runtime folder
// ($XDG_RUNTIME_DIR, else the login manager's /run/user/<uid> when it is the
// user's alone); without one, in the user's cache folder ($XDG_CACHE_HOME,
// else ~/.cache), which only the user can make entries in. Never in a
// folder every user writes into (/tmp), where another user could take the
// name first. Empty, logged, when there is none.
std::string SocketFolderParent(uid_t user) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  const std::string session = "/run/user/" + std::to_string(user);
  if (IsPrivateFolder(session, user)) return session;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') {
    // A cache folder that is set but fails the test ends the search; ~/.cache is not tried in its
    // place.
    if (IsUsersOwnFolder(cache, user)) return cache;
    Log(std::string("the cache folder ") + cache + " is not the user's alone");
    return {};
  }
  const std::string home = HomeFolder(user);
  if (home.empty() || !IsUsersOwnFolder(home, user)) {
    Log("no runtime folder and no home folder of the user's alone for the launch sockets");
    return {};
  }
  const std::string folder = home + "/.cache";
  // An existing entry is no error here, since the test below decides whether it will do.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    Log("cannot make " + folder + ": " + std::strerror(errno));
    return {};
  }
  if (!IsUsersOwnFolder(folder, user)) {
    Log("the cache folder " + folder + " is not the user's alone");
    return {};
  }
  return folder;
}

// The one message of a connection, decoded. A connection that stays silent
// a second is given up; bytes that do not decode are logged and dropped.
std::optional<Event> TakeEvent(int connection) {
  if (!WaitReadable(connection, 1000)) return std::nullopt;
  // MSG_TRUNC makes recv return the message's full length even when the buffer holds less, so an
  // oversized event is recognised and logged with its real size, not decoded from a cut-off part.
  std::vector<std::uint8_t> buffer(kMaxEventBytes + 1);
  const ssize_t got = recv(connection, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
  // 0 means the sender closed without a message, as ListeningProcess does; that is no fault and is
  // not logged.
  if (got <= 0) return std::nullopt;
  if (static_cast<std::size_t>(got) > kMaxEventBytes) {
    Log("dropped an oversized launch event of " + std::to_string(got) + " bytes");
    return std::nullopt;
  }
  Event event;
  std::string error;
  if (!Decode(buffer.data(), static_cast<std::size_t>(got), event, error)) {
    Log("dropped a launch event: " + error);
    return std::nullopt;
  }
  return event;
}

}  // namespace

void SetLog(LogFunction log) {
  std::lock_guard<std::mutex> hold(logLock);
  logFunction = std::move(log);
}

void Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(logLock);
  if (logFunction) {
    logFunction(line);
  } else {
    std::fprintf(stderr, "launch event: %s\n", line.c_str());
  }
}

bool IsValidBundleIdentifier(std::string_view identifier) {
  // With "/" outside the allowed characters, the identifier stays one file name within the socket
  // folder.
  if (identifier.empty() || identifier.size() > 64 || identifier.front() == '.') return false;
  for (char c : identifier) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string SocketFolder() {
  const uid_t user = geteuid();
  const std::string parent = SocketFolderParent(user);
  if (parent.empty()) return {};
  const std::string folder = parent + "/trv-launch";
  // The folder may be left from an earlier call, so EEXIST goes on to the test, which also refuses
  // a link or a folder of another owner or mode.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    Log("cannot make the launch socket folder " + folder + ": " + std::strerror(errno));
    return {};
  }
  if (!IsPrivateFolder(folder, user)) {
    Log("the launch socket folder " + folder + " is not a folder of this user alone (mode 0700)");
    return {};
  }
  return folder;
}

// Listener and sender both get their path here, so they meet only when they run as the same user
// with the same environment for the folder.
std::string SocketPath(std::string_view bundleIdentifier) {
  if (!IsValidBundleIdentifier(bundleIdentifier)) return {};
  const std::string folder = SocketFolder();
  if (folder.empty()) return {};
  return folder + "/" + std::string(bundleIdentifier) + ".sock";
}

std::optional<Listener> Listener::ForBundle(std::string_view bundleIdentifier) {
  const std::string path = SocketPath(bundleIdentifier);
  if (path.empty()) return std::nullopt;
  return AtPath(path, geteuid());
}

std::optional<Listener> Listener::AtPath(const std::string& path, uid_t allowedUser) {
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    Log("the launch socket path is too long: " + path);
    return std::nullopt;
  }
  // Non-blocking, so that accept4 returns at once when a sender waiting at the poll is gone again.
  OwnedDescriptor fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return std::nullopt;
  // A socket left by an ended process is replaced; a live listener is not.
  if (const int other = Connect(path); other >= 0) {
    close(other);
    Log("another process already listens at " + path);
    return std::nullopt;
  }
  // bind fails on a name that exists, even when no one listens behind it. With nothing to remove,
  // unlink fails and that is ignored.
  unlink(path.c_str());
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd.get(), 16) != 0) {
    Log("cannot listen at " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  return Listener(fd.release(), path, allowedUser);
}

// The source keeps -1, so its destructor neither closes the socket nor removes the path that now
// belongs to the new object.
Listener::Listener(Listener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), allowedUser_(other.allowedUser_) {}

// The swap leaves the former socket with `other`, which closes it and removes its path when it
// goes.
Listener& Listener::operator=(Listener&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(path_, other.path_);
  std::swap(allowedUser_, other.allowedUser_);
  return *this;
}

Listener::~Listener() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
}

std::optional<Event> Listener::Receive(int timeoutMs) {
  // The holder closes the connection on return, so a sender waiting in SendRequest sees the end at
  // once and gets no answer.
  OwnedDescriptor connection(Accept(timeoutMs));
  if (connection.get() < 0) return std::nullopt;
  return TakeEvent(connection.get());
}

std::optional<Request> Listener::ReceiveRequest(int timeoutMs) {
  OwnedDescriptor connection(Accept(timeoutMs));
  if (connection.get() < 0) return std::nullopt;
  auto event = TakeEvent(connection.get());
  if (!event) return std::nullopt;
  // Released only once the event has decoded; on the earlier returns the holder closes the
  // connection.
  return Request(connection.release(), std::move(*event));
}

int Listener::Accept(int timeoutMs) {
  if (fd_ < 0 || !WaitReadable(fd_, timeoutMs)) return -1;
  OwnedDescriptor connection(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  if (connection.get() < 0) return -1;
  ucred peer{};
  // Tested before a byte of the message is read. If the look-up itself fails, the connection is
  // refused too.
  if (!PeerOf(connection.get(), peer) || peer.uid != allowedUser_) {
    Log("refused a launch event from process " + std::to_string(peer.pid) + " of user " + std::to_string(peer.uid));
    return -1;
  }
  return connection.release();
}

Request::Request(Request&& other) noexcept : fd_(std::exchange(other.fd_, -1)), event_(std::move(other.event_)) {}

Request& Request::operator=(Request&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(event_, other.event_);
  return *this;
}

Request::~Request() {
  if (fd_ >= 0) close(fd_);
}

bool Request::Answer(const Event& answer) {
  // The descriptor is given up after the first answer, so a second call, or one on a moved-from
  // request, returns false.
  if (fd_ < 0) return false;
  const std::string bytes = Encode(answer);
  // MSG_NOSIGNAL turns a vanished sender into an error result; without it SIGPIPE could end the
  // process.
  const bool sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  close(std::exchange(fd_, -1));
  return sent;
}

bool SendEvent(const std::string& path, const Event& event) {
  // Encode throws for a code that is not four characters; being first, it does so before a
  // connection is made.
  const std::string bytes = Encode(event);
  OwnedDescriptor fd(Connect(path));
  if (fd.get() < 0) return false;
  ucred peer{};
  // The listener must belong to this user before the event is handed over.
  if (!PeerOf(fd.get(), peer) || peer.uid != geteuid()) return false;
  return send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::optional<Event> SendRequest(const std::string& path, const Event& event, int timeoutMs) {
  const std::string bytes = Encode(event);
  OwnedDescriptor fd(Connect(path));
  if (fd.get() < 0) return std::nullopt;
  ucred peer{};
  if (!PeerOf(fd.get(), peer) || peer.uid != geteuid()) return std::nullopt;
  if (send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
    return std::nullopt;
  // The timeout covers the wait for the answer, not the connecting or sending before it.
  if (!WaitReadable(fd.get(), timeoutMs)) return std::nullopt;
  std::vector<std::uint8_t> buffer(kMaxEventBytes + 1);
  const ssize_t got = recv(fd.get(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
  // 0 bytes means the listener closed without answering; the size test works as in TakeEvent.
  if (got <= 0 || static_cast<std::size_t>(got) > kMaxEventBytes) return std::nullopt;
  Event answer;
  std::string error;
  if (!Decode(buffer.data(), static_cast<std::size_t>(got), answer, error)) return std::nullopt;
  return answer;
}

bool SendEventToBundle(std::string_view bundleIdentifier, const Event& event) {
  const std::string path = SocketPath(bundleIdentifier);
  return !path.empty() && SendEvent(path, event);
}

pid_t ListeningProcess(std::string_view bundleIdentifier) {
  const std::string path = SocketPath(bundleIdentifier);
  if (path.empty()) return 0;
  OwnedDescriptor fd(Connect(path));
  ucred peer{};
  // Closing without a message makes the listener's TakeEvent return none, so the look-up does not
  // reach the application as an event.
  if (fd.get() < 0 || !PeerOf(fd.get(), peer) || peer.uid != geteuid()) return 0;
  return peer.pid;
}

}  // namespace launchevent
