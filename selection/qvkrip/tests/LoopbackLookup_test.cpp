// The lookups of a network handler against agents on loopback addresses:
// one that answers from a table and several that never answer. The port
// (161) needs root; the test is skipped without it. Run inside a private
// network namespace (the suite's test runner makes one).
#include <qvkrip/NetworkPrinterHandler.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFMessagePort.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRunLoop.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QV::SNMP_Printing;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::uint32_t Loopback(int last) { return 0x7F000000u | static_cast<std::uint32_t>(last); }

std::string Dotted(int last) { return "127.0.0." + std::to_string(last); }

// A UDP socket on ADDRESS:161; -1 when it cannot be bound.
int BindSnmp(int last) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(161);
  at.sin_addr.s_addr = htonl(Loopback(last));
  // The bind fails without the privilege for port 161 or when the address is taken; the socket is
  // then closed, so callers own a descriptor only when the result is not -1.
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) return s;
  if (s >= 0) ::close(s);
  return -1;
}

// Datagrams waiting on a silent agent's socket, read and counted.
int Drain(int s) {
  int n = 0;
  std::uint8_t buffer[2048];
  // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop. Reading
  // removes the datagrams, so a call counts only those that arrived since the previous one.
  while (::recv(s, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
    ++n;
  return n;
}

// BER: one element at `at` of `in`; false past the end.
bool Element(const Bytes& in, size_t& at, std::uint8_t* tag, size_t* start, size_t* length) {
  if (at + 2 > in.size()) return false;
  *tag = in[at++];
  size_t n = in[at++];
  // Long form: the low seven bits tell how many length bytes follow, so 82 01 00 is 256. A count
  // of zero (indefinite length) or above two is refused.
  if (n & 0x80) {
    size_t count = n & 0x7F;
    if (count == 0 || count > 2 || at + count > in.size()) return false;
    n = 0;
    while (count-- > 0)
      n = n << 8 | in[at++];
  }
  // The content must lie wholly inside `in`, so callers may copy start and length without checking
  // again.
  if (at + n > in.size()) return false;
  *start = at, *length = n;
  // Moving past the content lets repeated calls walk the elements of one level; to go down into an
  // element, the caller sets `at` back to its start.
  at += n;
  return true;
}

// Appends one element, so several calls on the same buffer build the content of an enclosing one.
// From 128 bytes on, the length takes two bytes even where one would do: 200 bytes are headed 82
// 00 C8. Content must stay below 65536 bytes.
void Put(Bytes& out, std::uint8_t tag, const Bytes& content) {
  out.push_back(tag);
  if (content.size() < 128) {
    out.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
}

// An SNMPv1 agent on 127.0.0.LAST answering GETs from a table of object
// identifiers (as BER content bytes) to octet strings or integers.
class TableAgentOnLoopback {
 public:
  struct Value {
    std::uint8_t tag;  // 0x04 octet string, 0x02 integer
    Bytes content;
  };
  TableAgentOnLoopback(int last, std::map<Bytes, Value> table) : table_(std::move(table)), socket_(BindSnmp(last)) {
    // The thread starts in the constructor's body, when the table, the socket and both atomics are
    // ready. It holds `this`, so the object must stay where it is while the thread runs.
    if (socket_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~TableAgentOnLoopback() {
    // The order matters: the thread is told to stop and joined before the socket is closed, so
    // Serve never polls a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
  }
  bool ok() const { return socket_ >= 0; }
  // Atomic because the test reads it while the agent's thread counts.
  int requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{socket_, POLLIN, 0};
      // The 50 ms limit bounds how long the destructor waits for the loop to notice stop_.
      if (::poll(&p, 1, 50) <= 0) continue;
      Bytes in(2048);
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      ssize_t n = ::recvfrom(socket_, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) continue;
      in.resize(static_cast<size_t>(n));
      // Counted before parsing, so a datagram that Answer rejects counts as well.
      ++requests_;
      Bytes reply;
      if (Answer(in, &reply))
        ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  }
  // Message { version, community, GetRequest { id, 0, 0, { { oid, null } } } }.
  bool Answer(const Bytes& in, Bytes* reply) const {
    std::uint8_t tag;
    size_t at = 0, start, length;
    if (!Element(in, at, &tag, &start, &length) || tag != 0x30) return false;
    at = start;
    size_t vStart, vLength, cStart, cLength, pStart, pLength, iStart, iLength;
    // Each call overwrites `tag`, so the comparison sees the third element's, 0xA0 for a
    // GetRequest; the tags of version and community go unchecked.
    if (!Element(in, at, &tag, &vStart, &vLength) || !Element(in, at, &tag, &cStart, &cLength) ||
        !Element(in, at, &tag, &pStart, &pLength) || tag != 0xA0)
      return false;
    at = pStart;
    if (!Element(in, at, &tag, &iStart, &iLength)) return false;
    size_t skip1, skip2;
    // Steps over error status and error index, which carry nothing in a request.
    if (!Element(in, at, &tag, &skip1, &skip2) || !Element(in, at, &tag, &skip1, &skip2)) return false;
    size_t lStart, lLength, bStart, bLength, oStart, oLength;
    if (!Element(in, at, &tag, &lStart, &lLength)) return false;
    at = lStart;
    // Only the first binding is read and answered; further ones in the list are ignored.
    if (!Element(in, at, &tag, &bStart, &bLength)) return false;
    at = bStart;
    if (!Element(in, at, &tag, &oStart, &oLength) || tag != 0x06) return false;
    Bytes oid(in.begin() + static_cast<long>(oStart), in.begin() + static_cast<long>(oStart + oLength));
    // The key is the identifier's raw content bytes, the same form Oid makes, so no decoding is
    // needed.
    auto found = table_.find(oid);
    Bytes binding, varbind, bindings, pdu, message;
    Put(binding, 0x06, oid);
    if (found != table_.end())
      Put(binding, found->second.tag, found->second.content);
    else
      Put(binding, 0x05, {});
    Put(varbind, 0x30, binding);
    Put(bindings, 0x30, varbind);
    // The request's own identifier goes back unchanged, so that the asker can match the reply to
    // its request.
    Put(pdu, 0x02, Bytes(in.begin() + static_cast<long>(iStart), in.begin() + static_cast<long>(iStart + iLength)));
    // A missing object is still answered: null value, status 2 and error index 1 for the first
    // binding. The asker thus gets an error at once instead of running into a time-out.
    Put(pdu, 0x02, {static_cast<std::uint8_t>(found != table_.end() ? 0 : 2)});  // noSuchName
    Put(pdu, 0x02, {static_cast<std::uint8_t>(found != table_.end() ? 0 : 1)});
    pdu.insert(pdu.end(), bindings.begin(), bindings.end());
    Put(message, 0x02, Bytes(in.begin() + static_cast<long>(vStart), in.begin() + static_cast<long>(vStart + vLength)));
    Put(message, 0x04, Bytes(in.begin() + static_cast<long>(cStart), in.begin() + static_cast<long>(cStart + cLength)));
    // 0xA2 marks a GetResponse.
    Put(message, 0xA2, pdu);
    reply->clear();
    Put(*reply, 0x30, message);
    return true;
  }

  std::map<Bytes, Value> table_;
  int socket_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// The BER content of a dotted identifier.
Bytes Oid(const std::string& dotted) {
  std::vector<std::uint32_t> arcs;
  size_t at = 0;
  while (at <= dotted.size()) {
    size_t dot = dotted.find('.', at);
    // At the last arc `dot` is npos, and the huge count makes substr run to the end of the text.
    arcs.push_back(static_cast<std::uint32_t>(std::stoul(dotted.substr(at, dot - at))));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  // BER packs the first two arcs into one byte: 1.3 becomes 1 * 40 + 3 = 43. At least two arcs are
  // required.
  Bytes out = {static_cast<std::uint8_t>(arcs[0] * 40 + arcs[1])};
  for (size_t i = 2; i < arcs.size(); ++i) {
    Bytes arc;
    std::uint32_t v = arcs[i];
    // Base 128, lowest group first but inserted at the front; every byte except the last has its
    // high bit set. 168 becomes 81 28. The do loop gives an arc of 0 its one byte.
    do {
      arc.insert(arc.begin(), static_cast<std::uint8_t>((v & 0x7F) | (arc.empty() ? 0 : 0x80)));
      v >>= 7;
    } while (v != 0);
    out.insert(out.end(), arc.begin(), arc.end());
  }
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The third entry maps the host's address to interface index 3, and that index is the last arc of
// the fourth entry, the physical address. The two must change together.
std::map<Bytes, TableAgentOnLoopback::Value> PrinterTable(int last) {
  return {{Oid("1.3.6.1.4.1.11.2.3.9.1.1.7.0"), {0x04, Text("MFG:QV;MDL:Disc Printer;")}},
          {Oid("1.3.6.1.2.1.1.5.0"), {0x04, Text("DiscPrinter")}},
          {Oid("1.3.6.1.2.1.4.20.1.2." + Dotted(last)), {0x02, {3}}},
          {Oid("1.3.6.1.2.1.2.2.1.6.3"), {0x04, {0, 0x1b, 0x78, 0x0a, 0xbc, 0xde}}}};
}

// The browser's end of the discovery port: the device URIs it was sent.
struct DiscoveryPort {
  std::vector<std::string> uris;
  CFMessagePortRef port = nullptr;
  CFRunLoopSourceRef source = nullptr;
  DiscoveryPort() {
    CFStringRef name = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("com.trv.qvpdm.printer.discovery-%d"),
                                                static_cast<int>(::getpid()));
    // The port keeps a raw `this` for Received, so the object must not be copied or moved while
    // the port lives.
    CFMessagePortContext context{0, this, nullptr, nullptr, nullptr};
    port = CFMessagePortCreateLocal(nullptr, name, Received, &context, nullptr);
    CFRelease(name);
    if (port != nullptr) {
      source = CFMessagePortCreateRunLoopSource(nullptr, port, 0);
      // Messages are delivered only while this thread's run loop runs, which WaitFor sees to.
      // Construction, waiting and destruction therefore belong on one thread.
      CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    }
  }
  ~DiscoveryPort() {
    if (source != nullptr) {
      CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
      CFRelease(source);
    }
    if (port != nullptr) {
      CFMessagePortInvalidate(port);
      CFRelease(port);
    }
  }
  static CFDataRef Received(CFMessagePortRef, SInt32, CFDataRef data, void* info) {
    auto* self = static_cast<DiscoveryPort*>(info);
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
    // Only a list of exactly one printer is recorded; anything else is dropped and shows up as a
    // wait that times out.
    if (list != nullptr && CFGetTypeID(list) == CFArrayGetTypeID() &&
        CFArrayGetCount(static_cast<CFArrayRef>(list)) == 1) {
      auto printer = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list), 0));
      auto uri = static_cast<CFStringRef>(CFDictionaryGetValue(printer, CFSTR("DeviceURI")));
      char text[512] = "";
      // Without a DeviceURI the text stays empty but is still recorded, so it counts as an arrival
      // and fails the comparison of URIs.
      if (uri != nullptr) CFStringGetCString(uri, text, sizeof text, kCFStringEncodingUTF8);
      self->uris.push_back(text);
    }
    if (list != nullptr) CFRelease(list);
    return nullptr;
  }
  // Seconds from `start` until `count` printers arrived; -1 past `limit` s.
  double WaitFor(size_t count, Clock::time_point start, double limit) {
    while (uris.size() < count) {
      if (std::chrono::duration<double>(Clock::now() - start).count() > limit) return -1;
      // Runs for at most 20 ms and returns early once a message is handled, so the count and the
      // limit are checked again soon.
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, true);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

void Found(ANetworkPrinterHandler& handler, int last) {
  PrinterDiscoveryPacket packet;
  // Only the address is set, standing in for a printer's discovery answer.
  packet.address = Dotted(last);
  handler.foundPrinter(packet);
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr int kGood = 20;
constexpr int kSilent[] = {2, 3, 4, 5, 6};

TEST(LoopbackLookup, SilentHostsDelayNoPrinterAndStopDoesNotWaitForThem) {
  TableAgentOnLoopback agent(kGood, PrinterTable(kGood));
  if (!agent.ok()) GTEST_SKIP() << "no SNMP port on loopback (needs root)";
  // These sockets are bound but never replied on: requests queue up in them until Drain counts
  // them.
  std::vector<int> silent;
  for (int last : kSilent)
    silent.push_back(BindSnmp(last));
  const IPAddress local{Loopback(1), 1};
  // Interface index 3, then the six bytes of the physical address in hex without leading zeros
  // (0x0a is "a"), with the model's blank escaped.
  const std::string uri = "wendrel://127.0.0.20:Disc%20Printer/3:0.1b.78.a.bc.de";

  // Without silent hosts.
  double alone;
  {
    DiscoveryPort port;
    ASSERT_NE(port.port, nullptr);
    ANetworkPrinterHandler handler(local, nullptr);
    handler.OnStartDiscovery();
    auto start = Clock::now();
    Found(handler, kGood);
    alone = port.WaitFor(1, start, 10);
    handler.OnEndDiscovery();
    ASSERT_GE(alone, 0);
    EXPECT_EQ(port.uris, std::vector<std::string>{uri});
  }
  // Five silent hosts answer SLP first, and again: the printer after them
  // comes as fast, and stopping gives up the lookups that wait.
  {
    DiscoveryPort port;
    ANetworkPrinterHandler handler(local, nullptr);
    handler.OnStartDiscovery();
    auto start = Clock::now();
    // Ten reports for five hosts, all ahead of the good printer: lookups done one after another
    // would hold it up by their time-outs.
    for (int round = 0; round < 2; ++round)
      for (int last : kSilent)
        Found(handler, last);
    Found(handler, kGood);
    double behindSilent = port.WaitFor(1, start, alone + 5);
    EXPECT_GE(behindSilent, 0) << "no printer within " << alone + 5 << " s";
    // Measured against the run without silent hosts, so a slow machine raises both sides.
    EXPECT_LT(behindSilent, alone + 1.0) << "alone " << alone << " s";
    EXPECT_EQ(port.uris, std::vector<std::string>{uri});
    // Each silent host was asked side by side (its first request is out).
    for (int s : silent) {
      auto asking = Clock::now();
      int asked = 0;
      // The request may still be on its way, so each host gets up to half a second.
      while ((asked = Drain(s)) == 0 && Seconds(asking) < 0.5)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_GE(asked, 1) << "a silent host not asked";
    }
    auto stopping = Clock::now();
    handler.OnEndDiscovery();
    EXPECT_LT(Seconds(stopping), 0.5);
  }
  // A host that never answered is not asked again in the same browse; one
  // that answered an error is, at its next SLP answer.
  constexpr int kNoMac = 21;
  auto noMacTable = PrinterTable(kNoMac);
  // Without the physical address the fourth query gets an error reply, so the lookup fails
  // although the host answers.
  noMacTable.erase(Oid("1.3.6.1.2.1.2.2.1.6.3"));
  TableAgentOnLoopback noMac(kNoMac, noMacTable);
  ASSERT_TRUE(noMac.ok());
  {
    DiscoveryPort port;
    ANetworkPrinterHandler handler(local, nullptr);
    handler.OnStartDiscovery();
    Found(handler, kSilent[0]);
    Found(handler, kNoMac);
    auto start = Clock::now();
    int asked = 0;
    while (Seconds(start) < 15 && asked < 6) {  // the request and its five retries
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      asked += Drain(silent[0]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the last wait runs out
    int noMacAsked = noMac.requests();
    EXPECT_EQ(noMacAsked, 4);  // device ID, name, interface index, MAC
    // The good printer is reported last; waiting for it gives a wrongly repeated request to the
    // silent host time to arrive before the count.
    Found(handler, kSilent[0]);
    Found(handler, kNoMac);
    Found(handler, kGood);
    EXPECT_GE(port.WaitFor(1, Clock::now(), 5), 0);
    EXPECT_EQ(Drain(silent[0]), 0);
    // The second lookup may outlast the good printer's, hence the wait: four requests must become
    // eight.
    for (auto again = Clock::now(); noMac.requests() < 2 * noMacAsked && Seconds(again) < 2;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(noMac.requests(), 2 * noMacAsked);
    handler.OnEndDiscovery();
  }
  for (int s : silent)
    ::close(s);
}

}  // namespace
