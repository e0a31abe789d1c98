// The kept-alive print connection. Small writes collect in a buffer of
// 10240 bytes; the last 16 bytes of the stream are always held back until
// flush(). While the connection is idle, a keeper thread writes one pending
// byte after each idle interval (180 s), oldest first, so that the printer
// does not drop the connection.
#ifndef QVKRIP_WENDRELCONNECTION_H
#define QVKRIP_WENDRELCONNECTION_H

#include <qvkrip/ResourceMgr.h>
#include <qvkrip/TCPConnection.h>

#include <pthread.h>
#include <sys/time.h>

#include <atomic>
#include <cstdint>

namespace QV::SNMP_Printing {

class WendrelConnection : public TCPConnection {
 public:
  static constexpr long long kIdleInterval = 180000000;  // microseconds
  static constexpr int kBufferSize = 10240;
  static constexpr int kHeldBack = 16;

  explicit WendrelConnection(long long idleIntervalMicroseconds = kIdleInterval);
  ~WendrelConnection() override;
  WendrelConnection(const WendrelConnection&) = delete;
  WendrelConnection& operator=(const WendrelConnection&) = delete;

  bool isConnected() const override { return socket_ != -1; }
  // Raises HostNotAvailableException when the host cannot be reached or
  // connected; answers 0 when the keeper runs, else the thread error.
  int connect(const std::string& host, int port) override;
  void send(const void* data, int length) override;
  void flush() override;
  // Flushes (errors ignored), stops the keeper and closes; never raises.
  void close() override;

 private:
  int startConnectionKeeperThread();
  void stopConnectionKeeperThread();
  void connectionKeeperProc();
  static void* connectionKeeperThreadRunner(void* connection);

  std::atomic<int> socket_{-1};
  int count_ = 0;
  std::uint8_t buffer_[kBufferSize];
  int sendPosition_ = 0;  // first buffered byte not yet written
  pthread_t keeper_{};
  bool keeperStarted_ = false;
  ConditionRsrcMgr condition_;
  MutexRsrcMgr mutex_;
  std::atomic<bool> closing_{false};
  unsigned long activity_ = 0;  // overflows so far
  timeval lastActivity_{};      // time of the last one
  long long idleInterval_;
};

}  // namespace QV::SNMP_Printing

#endif
