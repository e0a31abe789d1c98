// The machine's sleep and wake through a private system bus with a
// stand-in logind: sleep holds the transport's writes and lets the
// inhibitor go once the write in flight has ended, wake resumes them and
// takes a new inhibitor; a signal sent to the daemon alone is not logind's
// word; without a bus or without logind, one line and no notices.
#include "FakeSystemBus.h"
#include "NoticeLines.h"
#include "ScriptedPeer.h"
#include "SleepNotices.h"

#include <gtest/gtest.h>

#include <functional>

namespace dot4 {
namespace {

// The variable libdbus reads for the system bus, for one scope.
struct SystemBusAddress {
  explicit SystemBusAddress(const std::string& address) {
    if (const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) kept_ = before;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  }
  ~SystemBusAddress() {
    if (kept_.empty()) {
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    } else {
      setenv("DBUS_SYSTEM_BUS_ADDRESS", kept_.c_str(), 1);
    }
  }
  std::string kept_;
};

bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

bool Suspended(Dot4Transport* t) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  return t->suspended;
}

TEST(SleepNotices, SleepHoldsWritesAndActsOnceSettledWakeResumesThem) {
  FakeSystemBus bus;
  ASSERT_FALSE(bus.Address().empty());
  SystemBusAddress address(bus.Address());
  StandInLogind logind(bus);
  ASSERT_TRUE(logind.Ready());
  ScriptedPeer peer;
  ASSERT_EQ(peer.created, 0);
  Dot4Transport* t = peer.transport;
  NoticeLines lines;

  auto notices = Dot4SleepNotices::Start(Dot4TransportNotice, Dot4TransportSettled);
  ASSERT_TRUE(notices);
  ASSERT_EQ(logind.Calls().size(), 1u);  // taken before the start returns
  const StandInLogind::Call call = logind.Calls()[0];
  EXPECT_EQ(call.what, "sleep");
  EXPECT_EQ(call.who, "trvdot4d");
  EXPECT_EQ(call.mode, "delay");
  EXPECT_TRUE(logind.Held(0));

  const std::uint8_t a[] = {1}, b[] = {2};
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportWrite(t, a, 1, nullptr), 0);  // in flight
  }
  logind.PrepareForSleep(true);
  ASSERT_TRUE(WaitFor([&] { return Suspended(t); }));
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportWrite(t, b, 1, nullptr), 0);  // held
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(logind.Held(0));                            // the write in flight has not ended
  EXPECT_EQ(peer.Written(), std::vector<Packet>{{1}});    // it ends; nothing follows while asleep
  EXPECT_TRUE(WaitFor([&] { return !logind.Held(0); }));  // settled: the sleep may go on

  // The same words sent to the daemon's connection alone change nothing.
  DBusConnection* other = bus.Connect();
  ASSERT_TRUE(other);
  StandInLogind::SendTo(other, call.sender, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(Suspended(t));
  dbus_connection_close(other);
  dbus_connection_unref(other);

  logind.PrepareForSleep(false);
  ASSERT_TRUE(WaitFor([&] { return !Suspended(t); }));
  EXPECT_EQ(peer.Written(), std::vector<Packet>{{2}});
  ASSERT_TRUE(WaitFor([&] { return logind.Calls().size() == 2; }));  // a new inhibitor for the next sleep
  EXPECT_TRUE(logind.Held(1));
  notices.reset();
  // Let go with the notices: the stand-in and the bus drop their own copies
  // of the descriptor a moment after it travelled, the last one at a time
  // of their own.
  EXPECT_TRUE(WaitFor([&] { return !logind.Held(1); }));
  EXPECT_TRUE(lines.Get().empty());
}

TEST(SleepNotices, WithoutBusOrLogindOneLineAndNoNotices) {
  FakeSystemBus bus;
  ASSERT_FALSE(bus.Address().empty());
  const struct {
    std::string address;
    const char* line;
  } cases[] = {
      {"unix:path=/nonexistent/system_bus_socket", "no sleep or wake notices: no system bus"},
      {bus.Address(), "no sleep or wake notices: logind is not on the system bus"},
  };
  for (const auto& c : cases) {
    SystemBusAddress address(c.address);
    NoticeLines lines;
    static int notified;
    notified = 0;
    auto notices = Dot4SleepNotices::Start([](int) { ++notified; }, [] { return true; });
    EXPECT_FALSE(notices) << c.address;
    const std::vector<std::string> got = lines.Get();
    ASSERT_EQ(got.size(), 1u) << c.address;
    EXPECT_EQ(got[0].rfind(c.line, 0), 0u) << got[0];
    EXPECT_EQ(notified, 0);
  }
}

}  // namespace
}  // namespace dot4
