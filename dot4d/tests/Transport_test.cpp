// The transport's queueing: one write in flight with the rest in order
// behind it, and traffic held while the machine sleeps.
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

namespace dot4 {
namespace {

std::vector<std::pair<void*, int>>& Done() {
  static std::vector<std::pair<void*, int>> done;
  return done;
}

TEST(Transport, WritesInOrderAndNothingWhileAsleep) {
  ScriptedPeer peer;
  ASSERT_EQ(peer.created, 0);
  Dot4Transport* t = peer.transport;
  // Completions reach this test instead of the link.
  t->onWriteDone = [](void* reference, int status) { Done().emplace_back(reference, status); };
  Done().clear();
  const std::uint8_t a[] = {1}, b[] = {2}, c[] = {3};
  int ra = 0, rb = 0, rc = 0;
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportWrite(t, a, 1, &ra), 0);
    ASSERT_EQ(Dot4TransportWrite(t, b, 1, &rb), 0);  // behind the one in flight
  }
  Dot4TransportStatus(t, 1);  // going to sleep
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    ASSERT_EQ(Dot4TransportWrite(t, c, 1, &rc), 0);
    std::uint8_t buffer[8];
    EXPECT_EQ(Dot4TransportRead(t, buffer, sizeof buffer, &ra), 0);                 // held until wake
    EXPECT_EQ(Dot4TransportRead(t, buffer, sizeof buffer, &ra), kTransportFailed);  // only one is held
  }
  std::vector<Packet> out = peer.Written();  // the one in flight completes; nothing follows while asleep
  EXPECT_EQ(out, std::vector<Packet>{{1}});
  EXPECT_EQ(peer.pipe->readBuffer, nullptr);
  Dot4TransportStatus(t, 0);  // awake: the queue goes on in order, the read starts
  out = peer.Written();
  EXPECT_EQ(out, (std::vector<Packet>{{2}, {3}}));
  EXPECT_NE(peer.pipe->readBuffer, nullptr);
  ASSERT_EQ(Done().size(), 3u);
  EXPECT_EQ(Done()[0].first, &ra);
  EXPECT_EQ(Done()[1].first, &rb);
  EXPECT_EQ(Done()[2].first, &rc);
}

}  // namespace
}  // namespace dot4
