/*
 * Runs the request and reply loop of SLP discovery and decides which datagrams count as answers.
 * BeginDiscovery sends a request, remembers its identifier, then reads datagrams until a silent
 * interval has passed and the next request is due. Senders of accepted replies go to foundPrinter,
 * whose answer, like that of shouldDiscoveryContinue after an empty wait, can end both loops.
 * Identifiers come from one locked counter for the whole process, since discoveries may run on
 * several threads.
 */
#include <qvkrip/PrinterDiscoveryHandler.h>

#include <qvkrip/Multicast.h>
#include <qvkrip/ResourceMgr.h>
#include <qvkrip/SlpSupport.h>
#include <qvkrip/ThreadSafeException.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "RequestId.h"

namespace QV::SNMP_Printing {

namespace {

constexpr char kStockDiscoveryAddress[] = "224.0.1.60";
constexpr unsigned kSlpPort = 427;
constexpr int kTimeToLive = 1;
constexpr char kSlpServiceType[] = "x-qvnp-discover";
constexpr unsigned kBufferSize = 4096;
constexpr unsigned kDiscoveryTime = 1500;  // ms
constexpr unsigned kAttempts = 3;
constexpr unsigned kLongestWait = 500;        // ms
constexpr std::size_t kRequestsAnswered = 8;  // the last requests whose answers count

}  // namespace

bool IsAnswerToRequest(const std::uint8_t* data, unsigned length, const std::deque<std::uint16_t>& requests) {
  std::map<std::string, std::string> attributes;
  try {
    SlpV1Support().decodeAttribReply(kSlpServiceType, data, length, attributes);
  } catch (const ThreadSafeException&) {
    return false;
  }
  // The identifier is stored high byte first: bytes 0x80 and 0x05 give 32773. It is read only once
  // the codec has accepted the message.
  const std::uint16_t xid = static_cast<std::uint16_t>(data[10] << 8 | data[11]);
  return std::find(requests.begin(), requests.end(), xid) != requests.end();
}

std::uint16_t ACommonDiscoveryHandler::getRequestId() {
  static MutexRsrcMgr lock;
  static RequestIdCounter counter;
  MutexLock hold(&lock);
  return static_cast<std::uint16_t>(counter.next(std::time(nullptr)));
}

bool ACommonDiscoveryHandler::BeginDiscovery() {
  // 1500 / 3 + 0.5 is cut to 500, so wait is 500 as well and a single empty wait ends the inner
  // loop.
  const unsigned silenceLimit = static_cast<unsigned>(static_cast<double>(kDiscoveryTime) / kAttempts + 0.5);
  const unsigned wait = silenceLimit < kLongestWait ? silenceLimit : kLongestWait;
  OnStartDiscovery();
  try {
    BSDMulticast transport(local_, wait);
    transport.open(kStockDiscoveryAddress, kSlpPort, kTimeToLive);
    SlpV1Support codec;
    std::vector<std::uint8_t> request(kBufferSize), received(kBufferSize, 0);
    std::deque<std::uint16_t> sent;
    bool goOn = true;
    while (goOn) {
      unsigned length = 0;
      const std::uint16_t xid = getRequestId();
      codec.encodeAttribRequest(kSlpServiceType, xid, request.data(), kBufferSize, length);
      transport.send(request.data(), length);
      sent.push_back(xid);
      // A late reply still counts while its request is among the last eight; the ninth push drops
      // the oldest.
      if (sent.size() > kRequestsAnswered) sent.pop_front();
      unsigned silence = 0;
      while (goOn && silence < silenceLimit) {
        if (!transport.hasData()) {
          silence += wait;
          goOn = shouldDiscoveryContinue();
          continue;
        }
        silence = 0;
        unsigned count = 0;
        std::string sender;
        std::uint16_t port = 0;
        transport.receive(received.data(), kBufferSize, count, sender, port);
        // Only an attribute reply to one of the last requests names a
        // responder; any other datagram is passed over.
        if (count == 0 || !IsAnswerToRequest(received.data(), count, sent)) continue;
        goOn = foundPrinter(PrinterDiscoveryPacket{sender, std::string()});
      }
    }
  } catch (...) {
    // The hook has to run before the exception leaves, because a derived handler may have threads
    // to stop.
    OnEndDiscovery();
    throw;
  }
  OnEndDiscovery();
  return true;
}

}  // namespace QV::SNMP_Printing
