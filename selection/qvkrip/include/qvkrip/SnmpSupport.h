// SNMP access of the network library. Objects are dotted numeric
// identifiers ("1.3.6.1.2.1.1.5.0"), agents dotted IPv4 addresses. Every
// request opens its own session bound to the local interface the object was
// made for and closes it after the answer; the SNMP library's default
// time-out and retries apply. Failures raise ThreadSafeException (SNMP
// errors with the SNMP library's text); an agent that never answered raises
// SnmpNoAnswerException.
#ifndef QVKRIP_SNMPSUPPORT_H
#define QVKRIP_SNMPSUPPORT_H

#include <qvkrip/NetworkValues.h>
#include <qvkrip/ThreadSafeException.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace QV::SNMP_Printing {

// No answer within the SNMP library's time-out and retries.
class SnmpNoAnswerException : public ThreadSafeException {
 public:
  using ThreadSafeException::ThreadSafeException;
};

enum SnmpVersion { kSnmpVersion1 = 1, kSnmpVersion2c = 2 };

class SnmpSupport {
 public:
  virtual ~SnmpSupport() = default;
  // GET: the value's printable form (a string's text, an integer's
  // decimal).
  virtual void getOidValue(const std::string& oid, std::string& value, const std::string& address,
                           unsigned port) const = 0;
  // GET: the value's bytes (an octet string's), at most `size` of them.
  virtual void getOidValue(const std::string& oid, std::uint8_t* buffer, unsigned size, unsigned& length,
                           const std::string& address, unsigned port) const = 0;
  // SET to an octet string, or to an integer.
  virtual void setOidValue(const std::string& oid, const std::string& value, const std::string& address,
                           unsigned port) const = 0;
  virtual void setOidValue(const std::string& oid, long value, const std::string& address, unsigned port) const = 0;
  // A GET request message for `oid`, not sent; `length` is its size, also
  // when the buffer is too short (then the call raises).
  virtual void formatOidRequest(const std::string& oid, long requestId, std::uint8_t* buffer, unsigned size,
                                unsigned& length) const = 0;
  // The value bytes of a response message's first binding (at most `size`);
  // the oid is not compared with the binding's.
  virtual void decodeOidResponse(const std::string& oid, const std::uint8_t* message, unsigned messageLength,
                                 std::uint8_t* value, unsigned size, unsigned& length) const = 0;

  std::string getOidString(const std::string& oid, const std::string& address, unsigned port) const {
    std::string value;
    getOidValue(oid, value, address, port);
    return value;
  }
};

class SnmpPlusPlus : public SnmpSupport {
 public:
  // Version 2 is SNMPv2c, any other SNMPv1.
  SnmpPlusPlus(SnmpVersion version, std::string community, const IPAddress& local)
      : version_(version), community_(std::move(community)), local_(local) {}

  void getOidValue(const std::string& oid, std::string& value, const std::string& address,
                   unsigned port) const override;
  void getOidValue(const std::string& oid, std::uint8_t* buffer, unsigned size, unsigned& length,
                   const std::string& address, unsigned port) const override;
  void setOidValue(const std::string& oid, const std::string& value, const std::string& address,
                   unsigned port) const override;
  void setOidValue(const std::string& oid, long value, const std::string& address, unsigned port) const override;
  void formatOidRequest(const std::string& oid, long requestId, std::uint8_t* buffer, unsigned size,
                        unsigned& length) const override;
  void decodeOidResponse(const std::string& oid, const std::uint8_t* message, unsigned messageLength,
                         std::uint8_t* value, unsigned size, unsigned& length) const override;

  // A request waiting for its answer gives up (raising "Stopped") within
  // about 50 ms of `stop` becoming true; none waits the whole time-out.
  void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

 private:
  const std::atomic<bool>* stop_ = nullptr;
  SnmpVersion version_;
  std::string community_;
  IPAddress local_;
};

// "a.b.c.d" of a host-order IPv4 number.
std::string getPrintableAddress(std::uint32_t address);

}  // namespace QV::SNMP_Printing

#endif
