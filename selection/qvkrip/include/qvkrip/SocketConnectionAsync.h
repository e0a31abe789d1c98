// The asynchronous print connection: send() queues the bytes and returns;
// a sender thread writes them with non-blocking writes, waiting for the
// socket in steps of one second, so that a cancellation or a close takes
// effect within about a second even when the printer stops reading. One
// transfer at a time: send() is refused while queued bytes are unwritten.
// Bytes of a cancelled transfer are never written.
#ifndef QVKRIP_SOCKETCONNECTIONASYNC_H
#define QVKRIP_SOCKETCONNECTIONASYNC_H

#include <qvkrip/ResourceMgr.h>
#include <qvkrip/TCPConnection.h>

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace QV::SNMP_Printing {

class SocketConnectionAsync : public TCPConnectionAsync {
 public:
  SocketConnectionAsync();
  ~SocketConnectionAsync() override;
  SocketConnectionAsync(const SocketConnectionAsync&) = delete;
  SocketConnectionAsync& operator=(const SocketConnectionAsync&) = delete;

  bool isConnected() const override { return socket_ != -1; }
  // Answers 1; raises HostNotAvailableException when the host cannot be
  // connected.
  int connect(const std::string& host, int port) override;
  // Raises "Can't call send() with the current state!" while a transfer is
  // queued or running, and after close().
  void send(const void* data, int length) override;
  // Waits (yielding the processor) until the transfer has ended; raises
  // when it did not end complete.
  void flush() override;
  void close() override;

  int getState() const override;
  int getLastSendError() const override;
  bool cancelSend() override;

 private:
  void createThread();
  void stopThread();
  static void* threadRunner(void* connection);
  void senderLoop();
  // False when the sender should end.
  bool takeTransfer(std::vector<std::uint8_t>& transfer, int& socket);
  void writeTransfer(std::vector<std::uint8_t>& transfer, int socket);
  void setState(int state);
  void lock() const;
  void unlock() const;

  pthread_t thread_{};
  bool threadStarted_ = false;
  std::atomic<int> socket_{-1};
  sem_t semaphore_;
  mutable MutexRsrcMgr mutex_;
  std::atomic<int> state_{kAsyncIdle};
  std::atomic<int> lastSendError_{0};
  std::vector<std::uint8_t> queue_;
};

}  // namespace QV::SNMP_Printing

#endif
