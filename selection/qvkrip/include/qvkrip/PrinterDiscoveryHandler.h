// SLP discovery on one local interface: attribute requests for the suite's
// service type go to the SLP group (224.0.1.60, port 427, TTL 1); an
// attribute reply to one of the last eight requests (its transaction
// identifier) names a responder, any other datagram is passed over. A new
// request leaves after each 500 ms without a datagram; the loop runs until
// the handler says stop.
#ifndef QVKRIP_PRINTERDISCOVERYHANDLER_H
#define QVKRIP_PRINTERDISCOVERYHANDLER_H

#include <qvkrip/NetworkValues.h>

#include <cstdint>
#include <deque>
#include <string>

namespace QV::SNMP_Printing {

// One responder: its dotted address; the payload stays empty.
struct PrinterDiscoveryPacket {
  std::string address;
  std::string payload;
};

// Whether the datagram is an SLP attribute reply (as the codec reads one)
// whose transaction identifier is one of `requests`.
bool IsAnswerToRequest(const std::uint8_t* data, unsigned length, const std::deque<std::uint16_t>& requests);

class PrinterDiscoveryHandler {
 public:
  virtual ~PrinterDiscoveryHandler() = default;
  // False stops the discovery.
  virtual bool foundPrinter(const PrinterDiscoveryPacket& packet) = 0;
  virtual bool shouldDiscoveryContinue() = 0;
};

class ACommonDiscoveryHandler : public PrinterDiscoveryHandler {
 public:
  // The address belongs to the caller and outlives the handler.
  explicit ACommonDiscoveryHandler(const IPAddress& local) : local_(local) {}

  // Runs the loop on the calling thread until the handler says stop;
  // OnEndDiscovery runs whenever OnStartDiscovery did. Answers true.
  virtual bool BeginDiscovery();
  virtual void OnStartDiscovery() {}
  virtual void OnEndDiscovery() {}

  // The next SLP transaction identifier of the process: 32768 to 65535, the
  // first one above 32768 + (seconds since 1970 mod 32768).
  static std::uint16_t getRequestId();

 protected:
  const IPAddress& local_;
};

}  // namespace QV::SNMP_Printing

#endif
