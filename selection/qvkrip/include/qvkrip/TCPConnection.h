// A TCP print connection to a networked printer, and its asynchronous form
// whose sends return at once and whose progress the caller polls. Failures
// raise ThreadSafeException or a connection error of Reachability.h.
#ifndef QVKRIP_TCPCONNECTION_H
#define QVKRIP_TCPCONNECTION_H

#include <string>

namespace QV::SNMP_Printing {

class TCPConnection {
 public:
  virtual ~TCPConnection() = default;
  virtual bool isConnected() const = 0;
  // `host` is a dotted IPv4 address or a host name.
  virtual int connect(const std::string& host, int port) = 0;
  // A length of zero does nothing; null data with a positive length, or a
  // negative length, raises BadArgumentsException.
  virtual void send(const void* data, int length) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
};

// States of an asynchronous connection.
enum AsyncState {
  kAsyncError = -1,
  kAsyncQueued = 0,
  kAsyncSending = 1,
  kAsyncCancelled = 2,
  kAsyncIdle = 3,
  kAsyncStopping = 4,
};

class TCPConnectionAsync : public TCPConnection {
 public:
  virtual int getState() const = 0;
  // 0 after a complete transfer, the error number of a failed write.
  virtual int getLastSendError() const = 0;
  // True when a queued or running transfer was cancelled.
  virtual bool cancelSend() = 0;
};

}  // namespace QV::SNMP_Printing

#endif
