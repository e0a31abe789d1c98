/*
 * Sends print data from a helper thread, so that send() returns once the bytes are copied. Under
 * the mutex, send() fills queue_, moves the state from idle or cancelled to queued and posts the
 * semaphore; the helper wakes, takes the bytes, writes them in the sending state and returns to
 * idle. cancelSend() only changes the state, which the helper notices between writes. connect()
 * starts the thread, and close() joins it before the socket is closed.
 */
#include <qvkrip/SocketConnectionAsync.h>

#include <qvkrip/Reachability.h>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TCPSocket.h"

namespace QV::SNMP_Printing {

namespace {
// Upper limit of one wait for a writable socket; the state is checked again after it, so a cancel
// is noticed within about a second even when the printer reads nothing.
constexpr int kWritableWait = 1000;  // ms
}

SocketConnectionAsync::SocketConnectionAsync() {
  if (sem_init(&semaphore_, 0, 0) != 0)
    throw ThreadSafeException(std::string("Can't open semaphore: ") + std::strerror(errno));
}

SocketConnectionAsync::~SocketConnectionAsync() {
  close();
  if (threadStarted_) stopThread();
  sem_destroy(&semaphore_);
}

void SocketConnectionAsync::lock() const { mutex_.Lock(); }
void SocketConnectionAsync::unlock() const { mutex_.Unlock(); }

void SocketConnectionAsync::setState(int state) {
  lock();
  state_ = state;
  unlock();
}

int SocketConnectionAsync::connect(const std::string& host, int port) {
  if (isConnected()) close();
  createThread();
  int s = OpenTCPSocket(host, port);
  if (s < 0) {
    stopThread();
    throw HostNotAvailableException(host);
  }
  lock();
  socket_ = s;
  unlock();
  return 1;
}

void SocketConnectionAsync::send(const void* data, int length) {
  if (!isConnected()) throw NoConnectionException("There is no active connection to a host");
  if (length < 0) throw BadArgumentsException("Negative buffer size!");
  if (data == nullptr && length > 0) throw BadArgumentsException("Non-zero buffer size, with a NULL buffer!");
  if (length == 0) return;
  auto bytes = static_cast<const std::uint8_t*>(data);
  lock();
  int state = state_;
  if (state != kAsyncCancelled && state != kAsyncIdle) {
    unlock();
    throw ThreadSafeException("Can't call send() with the current state!");
  }
  // The lock is released by hand, so a failed allocation has to pass through the handler; the
  // state is then unchanged.
  try {
    // Bytes still queued belong to a cancelled transfer.
    queue_.assign(bytes, bytes + length);
  } catch (...) {
    unlock();
    throw;
  }
  state_ = kAsyncQueued;
  sem_post(&semaphore_);
  unlock();
}

// Polls for idle, giving up the processor between looks. A cancelled, stopping or broken
// connection throws, but a failed write ends in idle and returns normally, with the cause in
// getLastSendError().
void SocketConnectionAsync::flush() {
  int state = getState();
  while (state == kAsyncQueued || state == kAsyncSending) {
    sched_yield();
    state = getState();
  }
  if (state != kAsyncIdle) throw ThreadSafeException("Problems detected while flushing data!");
}

void SocketConnectionAsync::close() {
  if (!isConnected()) return;
  try {
    flush();
  } catch (...) {
    // Closing goes on.
  }
  // The helper must be gone before the descriptor is closed, or it could write to a number the
  // system has since reused.
  stopThread();
  int s = socket_.exchange(-1);
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

int SocketConnectionAsync::getState() const {
  try {
    lock();
  } catch (...) {
    return kAsyncError;
  }
  int state = state_;
  unlock();
  return state;
}

// Zero after a complete transfer, an errno value after a failed write, -1 when the helper ended on
// an exception.
int SocketConnectionAsync::getLastSendError() const { return lastSendError_; }

bool SocketConnectionAsync::cancelSend() {
  lock();
  int state = state_;
  if (state == kAsyncError) {
    unlock();
    throw ThreadSafeException("Connection error detected");
  }
  // Idle and stopping give false, as there is nothing to cancel. Bytes already handed to the
  // socket are not called back.
  bool cancelled = state == kAsyncQueued || state == kAsyncSending || state == kAsyncCancelled;
  if (cancelled) state_ = kAsyncCancelled;
  unlock();
  return cancelled;
}

void SocketConnectionAsync::createThread() {
  if (pthread_create(&thread_, nullptr, &SocketConnectionAsync::threadRunner, this) != 0)
    throw ThreadSafeException("Can't create helper thread!");
  threadStarted_ = true;
}

void SocketConnectionAsync::stopThread() {
  if (!threadStarted_) return;
  try {
    setState(kAsyncStopping);
  } catch (...) {
    state_ = kAsyncStopping;
  }
  sem_post(&semaphore_);
  pthread_join(thread_, nullptr);
  threadStarted_ = false;
  // Drops unused wake-ups, so that a later thread does not start with a stale count.
  while (sem_trywait(&semaphore_) == 0) {
  }
}

void* SocketConnectionAsync::threadRunner(void* connection) {
  static_cast<SocketConnectionAsync*>(connection)->senderLoop();
  return nullptr;
}

// An exception must not leave the thread function, so it is turned into the error state.
void SocketConnectionAsync::senderLoop() {
  try {
    std::vector<std::uint8_t> transfer;
    int socket = -1;
    while (takeTransfer(transfer, socket))
      writeTransfer(transfer, socket);
  } catch (...) {
    lastSendError_ = -1;
    try {
      setState(kAsyncError);
    } catch (...) {
      state_ = kAsyncError;
    }
  }
}

bool SocketConnectionAsync::takeTransfer(std::vector<std::uint8_t>& transfer, int& socket) {
  while (true) {
    while (sem_wait(&semaphore_) != 0) {
      if (errno != EINTR) throw ThreadSafeException("Can't get the semaphore!");
    }
    // Scoped to one pass: each continue releases the mutex before the next wait.
    MutexLock hold(&mutex_);
    switch (state_) {
      case kAsyncCancelled:
        queue_.clear();
        state_ = kAsyncIdle;
        continue;
      case kAsyncStopping:
      case kAsyncError:
        return false;
      case kAsyncQueued:
        if (socket_ == -1) {
          state_ = kAsyncError;
          return false;
        }
        state_ = kAsyncSending;
        // The swap hands the bytes over without copying, so the write can run unlocked.
        transfer.swap(queue_);
        queue_.clear();
        socket = socket_;
        return true;
      default:
        // A wake-up left from a transfer cancelled before this thread took
        // it: nothing to do.
        continue;
    }
  }
}

void SocketConnectionAsync::writeTransfer(std::vector<std::uint8_t>& transfer, int socket) {
  size_t written = 0;
  while (state_ == kAsyncSending) {
    pollfd writable{socket, POLLOUT, 0};
    if (::poll(&writable, 1, kWritableWait) <= 0) {
      sched_yield();
      continue;
    }
    // Does not block, and may take only a part: with 100 bytes and n = 60, the next call starts at
    // offset 60 with 40 left.
    ssize_t n = ::send(socket, transfer.data() + written, transfer.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        sched_yield();
        continue;
      }
      // Saved before locking, which may change errno, and before idle is visible, so that a caller
      // who sees idle finds the matching error.
      lastSendError_ = errno;
      MutexLock hold(&mutex_);
      // A cancel or a newly queued transfer may have replaced the sending state meanwhile; setting
      // idle regardless would lose it.
      if (state_ == kAsyncSending) state_ = kAsyncIdle;
      break;
    }
    written += static_cast<size_t>(n);
    if (written == transfer.size()) {
      lastSendError_ = 0;
      MutexLock hold(&mutex_);
      if (state_ == kAsyncSending) state_ = kAsyncIdle;
      break;
    }
  }
  transfer.clear();
}

}  // namespace QV::SNMP_Printing
