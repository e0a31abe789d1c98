/*
 * Formats a message as a syslog line and sends it over a fresh local socket, or passes the bare
 * text to a sink when one is set. The sink is an atomic pointer and the socket path sits behind a
 * mutex, so both can be changed while other threads log. Failure to deliver is not reported to the
 * caller.
 */
#include "SystemLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace dot4 {
namespace {

std::atomic<Dot4LogSink> gSink{nullptr};

// A function-local static is made on first use, so logging works even from another file's static
// initialisation.
std::mutex& SocketLock() {
  static std::mutex lock;
  return lock;
}

std::string& SocketPath() {
  static std::string path = kDot4SystemLogSocket;
  return path;
}

bool SendTo(const std::string& path, int type, const std::string& line) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              send(fd, line.data(), line.size() + (type == SOCK_STREAM ? 1 : 0), MSG_NOSIGNAL) >= 0;
  close(fd);
  return sent;
}

}  // namespace

void Dot4SetLogSocket(const std::string& path) {
  std::lock_guard<std::mutex> hold(SocketLock());
  SocketPath() = path;
}

void Dot4SetLogSink(Dot4LogSink sink) { gSink.store(sink); }

void Dot4Log(int priority, const std::string& text) {
  if (Dot4LogSink sink = gSink.load()) {
    sink(text);
    return;
  }
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  // LOG_DAEMON is 24 and LOG_NOTICE 5, so a notice starts with "<29>".
  std::string line = "<" + std::to_string(LOG_DAEMON | (priority & LOG_PRIMASK)) + ">" + stamp + " trvdot4d[" +
                     std::to_string(getpid()) + "]: ";
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      // A newline becomes "\012": four characters and the terminating zero fill the five bytes.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      line += escaped;
    } else {
      line += static_cast<char>(c);
    }
  }
  std::string path;
  {
    // Copies the path so that the lock is not held while sending.
    std::lock_guard<std::mutex> hold(SocketLock());
    path = SocketPath();
  }
  // A datagram socket first, as the system's log listens; a stream one
  // (its lines ended by a zero byte) otherwise.
  if (!SendTo(path, SOCK_DGRAM, line)) SendTo(path, SOCK_STREAM, line);
}

void Dot4NoticeLog(const std::string& text) { Dot4Log(LOG_NOTICE, text); }

}  // namespace dot4
