// Datagrams to and from a multicast group, through a UDP socket bound to one
// local interface. Failures raise ThreadSafeException (HostNotAvailable-
// Exception for a group that cannot be reached).
#ifndef QVKRIP_MULTICAST_H
#define QVKRIP_MULTICAST_H

#include <qvkrip/NetworkValues.h>

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace QV::SNMP_Printing {

class Multicast {
 public:
  virtual ~Multicast() = default;
  virtual void open(const std::string& group, unsigned port, int timeToLive) = 0;
  virtual void close() = 0;
  // The number of bytes sent.
  virtual int send(const std::uint8_t* data, unsigned length) = 0;
  virtual bool setReceiveTimeout(unsigned milliseconds) = 0;
  // Whether a datagram waits, after at most the receive time-out.
  virtual bool hasData() = 0;
  // One datagram (0 bytes when none was there); answers the sender's port.
  virtual std::uint16_t receive(std::uint8_t* buffer, unsigned size, unsigned& received, std::string& sender,
                                std::uint16_t& senderPort) = 0;
};

class BSDMulticast : public Multicast {
 public:
  BSDMulticast(const IPAddress& local, unsigned receiveTimeoutMilliseconds)
      : local_(local), receiveTimeout_(receiveTimeoutMilliseconds) {}
  ~BSDMulticast() override { close(); }

  void open(const std::string& group, unsigned port, int timeToLive) override;
  void close() override { socket_.close(); }
  int send(const std::uint8_t* data, unsigned length) override;
  bool setReceiveTimeout(unsigned milliseconds) override {
    receiveTimeout_ = milliseconds;
    return true;
  }
  bool hasData() override;
  std::uint16_t receive(std::uint8_t* buffer, unsigned size, unsigned& received, std::string& sender,
                        std::uint16_t& senderPort) override;

 private:
  IPAddress local_;
  SocketMgr socket_;
  sockaddr_in destination_{};
  unsigned receiveTimeout_;
};

}  // namespace QV::SNMP_Printing

#endif
