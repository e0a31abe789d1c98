#include <qvkrip/WendrelConnection.h>

#include <qvkrip/Reachability.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "TCPSocket.h"

namespace QV::SNMP_Printing {

namespace {

// Writes the pieces in one gathered write, going on after partial writes;
// false when a write fails.
bool WriteGathered(int socket, iovec* pieces, int count) {
  while (count > 0) {
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    auto left = static_cast<size_t>(n);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

// The time `interval` microseconds after `start`.
timespec After(const timeval& start, long long interval) {
  long long micro = static_cast<long long>(start.tv_usec) + interval;
  timespec deadline{};
  deadline.tv_sec = start.tv_sec + static_cast<time_t>(micro / 1000000);
  deadline.tv_nsec = static_cast<long>(micro % 1000000) * 1000;
  return deadline;
}

}  // namespace

WendrelConnection::WendrelConnection(long long idleIntervalMicroseconds) : idleInterval_(idleIntervalMicroseconds) {}

WendrelConnection::~WendrelConnection() { close(); }

int WendrelConnection::connect(const std::string& host, int port) {
  if (isConnected()) close();
  if (!networkTestAddressReachable(host.c_str()) && !networkTestHostReachable(host.c_str()))
    throw HostNotAvailableException(host);
  int s = OpenTCPSocket(host, port);
  if (s < 0) throw HostNotAvailableException(host);
  {
    MutexLock hold(&mutex_);
    socket_ = s;
  }
  // A connection that was closed once gets no keeper (its loop would end
  // at once); close() still closes the socket.
  if (closing_) return 0;
  return startConnectionKeeperThread();
}

void WendrelConnection::send(const void* data, int length) {
  MutexLock hold(&mutex_);
  if (!isConnected()) throw NoConnectionException("There is no active connection to a host");
  if (length < 0) throw BadArgumentsException("Negative buffer size!");
  if (data == nullptr && length > 0) throw BadArgumentsException("Non-zero buffer size, with a NULL buffer!");
  if (length == 0) return;
  auto bytes = static_cast<const std::uint8_t*>(data);
  if (count_ + length <= kBufferSize - 1) {
    std::memcpy(buffer_ + count_, bytes, static_cast<size_t>(length));
    count_ += length;
    return;
  }
  // Overflow: write all but the last 16 bytes of the stream, keep those.
  std::uint8_t tail[kHeldBack];
  int tailLength = 0;
  if (length >= kHeldBack) {
    iovec pieces[2];
    int n = 0;
    if (sendPosition_ < count_) pieces[n++] = {buffer_ + sendPosition_, static_cast<size_t>(count_ - sendPosition_)};
    if (length > kHeldBack) pieces[n++] = {const_cast<std::uint8_t*>(bytes), static_cast<size_t>(length - kHeldBack)};
    if (n > 0 && !WriteGathered(socket_, pieces, n))
      throw ThreadSafeException("Error detected while trying to writev data!");
    std::memcpy(tail, bytes + length - kHeldBack, kHeldBack);
    tailLength = kHeldBack;
  } else {
    // The held-back bytes start in the buffer; any of them the keeper has
    // already written are not kept again.
    int keepFrom = count_ - (kHeldBack - length);
    if (keepFrom < sendPosition_) keepFrom = sendPosition_;
    if (keepFrom > sendPosition_ &&
        !SendAll(socket_, buffer_ + sendPosition_, static_cast<size_t>(keepFrom - sendPosition_)))
      throw ThreadSafeException("Error detected while trying to flush data!");
    tailLength = count_ - keepFrom;
    std::memcpy(tail, buffer_ + keepFrom, static_cast<size_t>(tailLength));
    std::memcpy(tail + tailLength, bytes, static_cast<size_t>(length));
    tailLength += length;
  }
  std::memcpy(buffer_, tail, static_cast<size_t>(tailLength));
  count_ = tailLength;
  sendPosition_ = 0;
  // Restarts the keeper's idle interval; the keeper looks at it when its
  // wait ends, so that a stream of writes does not wake it each time.
  ++activity_;
  ::gettimeofday(&lastActivity_, nullptr);
}

void WendrelConnection::flush() {
  MutexLock hold(&mutex_);
  if (!isConnected()) throw NoConnectionException("There is no active connection to a host");
  if (sendPosition_ < count_ && !SendAll(socket_, buffer_ + sendPosition_, static_cast<size_t>(count_ - sendPosition_)))
    throw ThreadSafeException("Error detected while trying to flush data!");
  count_ = 0;
  sendPosition_ = 0;
  condition_.Signal();
}

void WendrelConnection::close() {
  if (!isConnected()) return;
  closing_ = true;
  try {
    flush();
  } catch (...) {
    // Closing goes on; the keeper sees the flag at its next wake-up.
  }
  try {
    // Wake the keeper also when the flush failed before it signalled.
    MutexLock hold(&mutex_);
    condition_.Signal();
  } catch (...) {
  }
  stopConnectionKeeperThread();
  int s = socket_.exchange(-1);
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

int WendrelConnection::startConnectionKeeperThread() {
  int result = pthread_create(&keeper_, nullptr, &WendrelConnection::connectionKeeperThreadRunner, this);
  keeperStarted_ = result == 0;
  return result;
}

void WendrelConnection::stopConnectionKeeperThread() {
  if (!keeperStarted_) return;
  pthread_join(keeper_, nullptr);
  keeperStarted_ = false;
}

void* WendrelConnection::connectionKeeperThreadRunner(void* connection) {
  try {
    static_cast<WendrelConnection*>(connection)->connectionKeeperProc();
  } catch (...) {
    // The keeper ends quietly; the connection stays usable.
  }
  return nullptr;
}

void WendrelConnection::connectionKeeperProc() {
  MutexLock hold(&mutex_);
  unsigned long seen = activity_;
  timeval now{};
  ::gettimeofday(&now, nullptr);
  timespec deadline = After(now, idleInterval_);
  while (!closing_) {
    int result = pthread_cond_timedwait(&condition_.getResource(), &mutex_.getResource(), &deadline);
    if (result == 0) {
      // Signalled: a new idle interval.
      seen = activity_;
      ::gettimeofday(&now, nullptr);
      deadline = After(now, idleInterval_);
      continue;
    }
    if (result != ETIMEDOUT) throw ThreadSafeException("Error during timedwait condition!");
    if (closing_) break;
    if (activity_ != seen) {
      // Written to since the interval began: it runs from the last write.
      seen = activity_;
      deadline = After(lastActivity_, idleInterval_);
      continue;
    }
    if (sendPosition_ < count_) {
      if (!SendAll(socket_, buffer_ + sendPosition_, 1))
        throw ThreadSafeException("Error detected while trying to send _ data!");
      ++sendPosition_;
    }
    ::gettimeofday(&now, nullptr);
    deadline = After(now, idleInterval_);
  }
}

}  // namespace QV::SNMP_Printing
