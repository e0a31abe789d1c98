// The discovery loop against a responder on the SLP group, both on the
// loopback interface of a network namespace of this test (needs root).
#include <qvkrip/Multicast.h>
#include <qvkrip/PrinterDiscoveryHandler.h>
#include <qvkrip/Reachability.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace QV::SNMP_Printing;

namespace {

// Moves this test program into a network namespace of its own whose
// loopback interface carries the multicast route; false where none can be
// made.
bool PrivateMulticastLoopback() {
  static const bool made = [] {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) return false;
    return std::system(
               "ip link set lo up && ip link set lo multicast on && "
               "ip route add 224.0.0.0/4 dev lo 2>/dev/null") == 0;
  }();
  return made;
}

// An attribute reply with that transaction identifier and attribute list.
std::string AttributeReply(unsigned xid, const std::string& attributes) {
  std::string reply = {1,
                       7,
                       0,
                       0,
                       0,
                       0,
                       'e',
                       'n',
                       0,
                       3,
                       static_cast<char>(xid >> 8),
                       static_cast<char>(xid & 0xFF),
                       0,
                       0,
                       static_cast<char>(attributes.size() >> 8),
                       static_cast<char>(attributes.size() & 0xFF)};
  reply += attributes;
  reply[2] = static_cast<char>(reply.size() >> 8);
  reply[3] = static_cast<char>(reply.size() & 0xFF);
  return reply;
}

// Joins the SLP group on loopback; records each request's transaction
// identifier and answers the first `answers` of them with what `reply`
// makes of the request's identifier.
struct Responder {
  int socket = -1;
  std::vector<unsigned> xids;
  std::vector<unsigned> lengths;
  std::atomic<bool> stop{false};
  std::thread thread;
  Responder(std::function<std::string(unsigned xid)> reply, int answers) {
    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(427);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0) ADD_FAILURE() << "bind 427";
    ip_mreq group{};
    ::inet_pton(AF_INET, "224.0.1.60", &group.imr_multiaddr);
    ::inet_pton(AF_INET, "127.0.0.1", &group.imr_interface);
    if (::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) ADD_FAILURE() << "join";
    thread = std::thread([this, reply, answers] {
      unsigned char buffer[4096];
      while (!stop) {
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 12 || buffer[1] != 6) continue;
        xids.push_back(static_cast<unsigned>(buffer[10] << 8 | buffer[11]));
        lengths.push_back(static_cast<unsigned>(n));
        if (static_cast<int>(xids.size()) <= answers) {
          const std::string answer = reply(xids.back());
          ::sendto(socket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
      }
    });
  }
  // Stops the thread; what it recorded may be read afterwards.
  void Finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~Responder() {
    Finish();
    ::close(socket);
  }
};

// Stops after `silences` waits without a datagram; records the responders.
struct Handler : ACommonDiscoveryHandler {
  using ACommonDiscoveryHandler::ACommonDiscoveryHandler;
  int silences;
  std::vector<std::string> found, events;
  bool foundPrinter(const PrinterDiscoveryPacket& packet) override {
    found.push_back(packet.address + "|" + packet.payload);
    return true;
  }
  bool shouldDiscoveryContinue() override { return --silences > 0; }
  void OnStartDiscovery() override { events.push_back("start"); }
  void OnEndDiscovery() override { events.push_back("end"); }
};

const IPAddress kLoopback{0x7F000001, 1};

TEST(SlpDiscovery, AsksAgainAfterEachSilenceAndReportsEveryResponder) {
  if (!PrivateMulticastLoopback()) GTEST_SKIP() << "no private network namespace";
  // Only an attribute reply to one of our requests names a responder.
  struct Row {
    const char* what;
    std::function<std::string(unsigned)> reply;
    bool responder;
  } rows[] = {
      {"an attribute reply", [](unsigned xid) { return AttributeReply(xid, "(x-qvnp=disc)"); }, true},
      {"an empty attribute list", [](unsigned xid) { return AttributeReply(xid, ""); }, true},
      {"one byte", [](unsigned) { return std::string("x"); }, false},
      {"not SLP", [](unsigned) { return std::string("not slp at all, but long"); }, false},
      {"cut short", [](unsigned) { return std::string("\x01\x07\x00", 3); }, false},
      {"a reply to another request", [](unsigned xid) { return AttributeReply(xid ^ 0x4000, "(x=1)"); }, false},
      {"a request",
       [](unsigned xid) {
         std::string r = AttributeReply(xid, "");
         r[1] = 6;
         return r;
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Handler handler(kLoopback);
    handler.silences = 3;
    std::vector<unsigned> xids, lengths;
    {
      Responder responder(row.reply, 1);
      EXPECT_TRUE(handler.BeginDiscovery());
      responder.Finish();
      xids = responder.xids;
      lengths = responder.lengths;
    }
    EXPECT_EQ(handler.events, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(handler.found, row.responder ? std::vector<std::string>{"127.0.0.1|"} : std::vector<std::string>{});
    // The first request, then one after each of the first two silences.
    ASSERT_EQ(xids.size(), 3u);
    EXPECT_EQ(lengths, (std::vector<unsigned>{44, 44, 44}));
    for (size_t i = 1; i < xids.size(); ++i)
      EXPECT_EQ(xids[i], xids[i - 1] == 65535 ? 32768 : xids[i - 1] + 1);
    EXPECT_GE(xids[0], 32768u);
  }
}

TEST(SlpDiscovery, OpenRefusesWhatIsNoReachableGroup) {
  if (!PrivateMulticastLoopback()) GTEST_SKIP() << "no private network namespace";
  struct Row {
    const char* group;
    const char* error;
  } rows[] = {
      {"127.0.0.1", "Address specified isn't for multicast!"},
      {"192.0.2.1", "192.0.2.1 is not available"},  // no route in the namespace
      {"not an address", "not an address is not available"},
  };
  for (const Row& row : rows) {
    BSDMulticast transport(kLoopback, 500);
    try {
      transport.open(row.group, 427, 1);
      ADD_FAILURE() << row.group;
    } catch (const ThreadSafeException& e) {
      EXPECT_STREQ(e.what(), row.error);
    }
  }
  EXPECT_TRUE(networkTestAddressReachable("224.0.1.60"));
  EXPECT_FALSE(networkTestAddressReachable("224.0.1"));
}

TEST(SlpDiscovery, RequestIdentifiersWrapIntoTheUpperHalf) {
  unsigned previous = ACommonDiscoveryHandler::getRequestId();
  for (int i = 0; i < 70000; ++i) {
    unsigned next = ACommonDiscoveryHandler::getRequestId();
    ASSERT_EQ(next, previous == 65535 ? 32768u : previous + 1);
    previous = next;
  }
}

}  // namespace
