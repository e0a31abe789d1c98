// Name resolution both ways, the shared worker's synchronous and background
// lookups, and the TCP connect probe against loopback listeners.
#include "AddressHelper.h"
#include "ConnectProbe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace si {
namespace {

SocketAddress IPv4(const char* text, std::uint16_t port = 0) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, text, &address.sin_addr);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
  return SocketAddress(bytes, bytes + sizeof address);
}

SocketAddress IPv6(const char* text, std::uint32_t scope) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_scope_id = scope;
  inet_pton(AF_INET6, text, &address.sin6_addr);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
  return SocketAddress(bytes, bytes + sizeof address);
}

int Family(const std::optional<SocketAddress>& address) {
  if (!address || address->size() < sizeof(sa_family_t)) return -1;
  sa_family_t family;
  std::memcpy(&family, address->data(), sizeof family);
  return family;
}

TEST(NameResolution, NamesAndAddressesBothWays) {
  EXPECT_EQ(Family(ResolveName("127.0.0.1")), AF_INET);
  EXPECT_EQ(Family(ResolveName("::1")), AF_INET6);
  EXPECT_EQ(ResolveName("127.0.0.1"), IPv4("127.0.0.1"));
  EXPECT_FALSE(ResolveName("no-such-host.invalid"));
  EXPECT_FALSE(ResolveName(nullptr));

  EXPECT_EQ(NameOfAddress(IPv4("127.0.0.1"), 0), "127.0.0.1");
  EXPECT_EQ(NameOfAddress(IPv4("127.0.0.1"), 1), "localhost");
  // A link-local address names its interface once, a global one none.
  EXPECT_EQ(NameOfAddress(IPv6("fe80::1", 1), 0), "fe80::1%lo");
  EXPECT_EQ(NameOfAddress(IPv6("2001:db8::1", 0), 0), "2001:db8::1");
  EXPECT_FALSE(NameOfAddress(SocketAddress{}, 0));

  EXPECT_EQ(ProtocolNumber("tcp"), 6);
  EXPECT_EQ(ProtocolNumber("no-such-protocol"), 0);
  EXPECT_EQ(ProtocolNumber(nullptr), 0);
  EXPECT_EQ(ServicePort("ipp", "tcp"), 631);
  EXPECT_EQ(ServicePort("ipp", "TCP"), 631);  // the protocol tried again in lower case
  EXPECT_EQ(ServicePort("no-such-service", nullptr), 0);
}

TEST(NameResolution, WorkerAnswersSynchronousAndSharedBackgroundLookups) {
  // Without a worker the lookup is made at once.
  EXPECT_EQ(AddressHelper::ResolveHostName("127.0.0.1"), IPv4("127.0.0.1"));

  AddressHelper* helper = AddressHelper::Acquire();
  ASSERT_TRUE(helper);
  ASSERT_EQ(AddressHelper::Acquire(), helper);  // one worker for the process
  AddressHelper::Release();

  EXPECT_EQ(AddressHelper::ResolveHostName("::1"), IPv6("::1", 0));
  const SocketAddress loopback = IPv4("127.0.0.1");
  EXPECT_EQ(AddressHelper::CopyHostName(&loopback, 0), "127.0.0.1");

  // Two clients ask for the same name: one job, taken once by each client
  // that asked before it was answered.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::optional<SocketAddress> first, second;
  ASSERT_EQ(helper->AskForAddress("127.0.0.1", &first), 0);
  ASSERT_EQ(helper->AskForAddress("127.0.0.1", &second), 0);
  const bool answeredAtOnce = second.has_value();
  while (helper->TakeAddress("127.0.0.1", &first) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(first, loopback);
  if (!answeredAtOnce) {
    EXPECT_EQ(helper->TakeAddress("127.0.0.1", &second), 0);
  }
  EXPECT_EQ(second, loopback);
  EXPECT_EQ(helper->TakeAddress("127.0.0.1", &second), -1);  // the job is gone

  // Every ask while the job is pending adds a client; once answered, a job
  // answers a later ask at once without adding one.
  std::optional<std::string> name, later;
  ASSERT_EQ(helper->AskForName(&loopback, 1, &name), 0);
  int clients = 1;
  while (!later && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(helper->AskForName(&loopback, 1, &later), 0);
    if (!later) ++clients;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(later, "localhost");
  EXPECT_EQ(helper->TakeName(&loopback, 0, &name), -1);  // another mode, another job
  for (; clients > 0; --clients) {
    name.reset();
    EXPECT_EQ(helper->TakeName(&loopback, 1, &name), 0);
    EXPECT_EQ(name, "localhost");
  }
  EXPECT_EQ(helper->TakeName(&loopback, 1, &name), -1);
  EXPECT_EQ(helper->AskForAddress(nullptr, &first), -1);
  AddressHelper::Release();
}

struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no listener: " << std::strerror(errno);
    }
    port = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fd = -1;
  std::uint16_t port = 0;
};

struct Reports {
  std::vector<std::pair<void*, int>> seen;
  static void Callback(void* cookie, int result) { Current()->seen.emplace_back(cookie, result); }
  static Reports*& Current() {
    static Reports* current = nullptr;
    return current;
  }
};

// The probe's answer for the ports: 1 or 0, whether given at once or by
// the callback while the run loop runs.
int Probe(ConnectProbe& probe, Reports& reports, const std::vector<std::uint16_t>& ports) {
  int cookie = 0;
  reports.seen.clear();
  int started = probe.Start(nullptr, &cookie, ports);
  EXPECT_EQ(started, -1);
  const SocketAddress loopback = IPv4("127.0.0.1");
  started = probe.Start(&loopback, &cookie, ports);
  if (started != 0) return started;
  for (int i = 0; i < 1000 && reports.seen.empty(); ++i)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
  EXPECT_EQ(reports.seen.size(), 1u);
  if (reports.seen.size() != 1) return -2;
  EXPECT_EQ(reports.seen[0].first, &cookie);
  return reports.seen[0].second;
}

TEST(ConnectProbe, OpenAndClosedLoopbackPorts) {
  Listener open, closed;
  closed.Close();
  Reports reports;
  Reports::Current() = &reports;
  POSIXMutex owner;
  ConnectProbe probe;
  const SocketAddress loopback = IPv4("127.0.0.1");
  int cookie = 0;
  EXPECT_EQ(probe.Start(&loopback, &cookie, {open.port}), -1);  // not initialised
  EXPECT_EQ(probe.Cancel(&cookie), -1);
  ASSERT_EQ(probe.Initialise(Reports::Callback, CFRunLoopGetCurrent(), &owner), 0);
  EXPECT_EQ(probe.Initialise(Reports::Callback, CFRunLoopGetCurrent(), &owner), -1);
  EXPECT_EQ(probe.Start(&loopback, &cookie, {}), -1);
  const SocketAddress v6 = IPv6("::1", 0);
  EXPECT_EQ(probe.Start(&v6, &cookie, {open.port}), -1);

  EXPECT_EQ(Probe(probe, reports, {closed.port, open.port}), 1);
  EXPECT_EQ(Probe(probe, reports, {open.port}), 1);
  const int refused = Probe(probe, reports, {closed.port});
  EXPECT_TRUE(refused == 0 || refused == -1) << refused;  // refused at once or reported

  // A cancelled attempt is dropped without a report.
  reports.seen.clear();
  int started = probe.Start(&loopback, &cookie, {closed.port, open.port});
  if (started == 0) {
    EXPECT_EQ(probe.Cancel(&cookie), 0);
    for (int i = 0; i < 20; ++i)
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
    EXPECT_TRUE(reports.seen.empty());
  }
  probe.ShutDown();
  EXPECT_EQ(probe.Start(&loopback, &cookie, {open.port}), -1);
  Reports::Current() = nullptr;
}

TEST(ConnectProbe, ShutDownFromAnotherThreadWaitsForTheRunLoop) {
  Listener open;
  std::atomic<CFRunLoopRef> loop{nullptr};
  std::atomic<bool> stop{false};
  std::thread runner([&] {
    loop = CFRunLoopGetCurrent();
    while (!stop)
      CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
  });
  while (!loop)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    ConnectProbe probe;
    ASSERT_EQ(probe.Initialise([](void*, int) {}, loop, nullptr), 0);
    const SocketAddress loopback = IPv4("127.0.0.1");
    int cookie = 0;
    EXPECT_GE(probe.Start(&loopback, &cookie, {open.port}), 0);
  }  // destroyed here, its timer invalidated on the runner's thread
  stop = true;
  runner.join();
}

}  // namespace
}  // namespace si
