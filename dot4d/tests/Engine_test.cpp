// The 1284.4 engine against a scripted peripheral: Init and its retries,
// the service registry, channels with their credit, and the Error codes
// for packets the peripheral should not send.
#include "ScriptedPeer.h"

#include "MessageService.h"

#include <gtest/gtest.h>

#include <string>

namespace dot4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Packet Header(std::uint8_t psid, std::uint8_t ssid, std::uint8_t credit, Bytes payload) {
  return BuildPacket(psid, ssid, credit, payload.data(), payload.size());
}

bool Has(const std::vector<Packet>& written, const Packet& packet) {
  for (const Packet& p : written) {
    if (p == packet) return true;
  }
  return false;
}

int Count(const std::vector<Packet>& written, std::uint8_t command) {
  int n = 0;
  for (const Packet& p : written) {
    if (p.size() > 6 && p[0] == 0 && p[6] == command) ++n;
  }
  return n;
}

// What a client context hears: open replies, delivered bytes, write ends.
struct Listener {
  static std::uintptr_t OnOpen(Dot4SharedContext* context, std::uint32_t result, std::uintptr_t channelId,
                               std::uintptr_t maxRead, std::uintptr_t maxWrite) {
    auto* self = static_cast<Listener*>(context->owner);
    self->openResult = static_cast<int>(result);
    self->channelId = static_cast<std::uint16_t>(channelId);
    if (result != 0) return 0;
    self->delivery = Dot4SharedContextCreate(static_cast<std::uint32_t>(maxRead), self, OnData);
    self->maxWrite = static_cast<std::uint32_t>(maxWrite);
    return reinterpret_cast<std::uintptr_t>(self->delivery);
  }
  static std::uintptr_t OnData(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t, std::uintptr_t,
                               std::uintptr_t) {
    auto* self = static_cast<Listener*>(context->owner);
    if (status != 0) {
      self->ended = static_cast<int>(status);
      return 0;
    }
    self->received.append(reinterpret_cast<const char*>(context->data), context->length);
    return self->credits;
  }
  Listener() { openReply = Dot4SharedContextCreate(0, this, OnOpen); }
  ~Listener() {
    Dot4SharedContextRelease(openReply);
    Dot4SharedContextRelease(delivery);
  }
  Dot4SharedContext* openReply = nullptr;
  Dot4SharedContext* delivery = nullptr;
  int openResult = -1;
  std::uint16_t channelId = 0;
  std::uint32_t maxWrite = 0;
  std::uintptr_t credits = 2;
  std::string received;
  int ended = 0;
};

// A ready link whose registry holds `names`; the engine's packets other
// than its name queries meanwhile go to `others`.
void Ready(ScriptedPeer& peer, const std::vector<std::pair<std::uint8_t, std::string>>& names,
           std::vector<Packet>* others = nullptr) {
  ASSERT_EQ(peer.created, 0);
  peer.Init(0);
  std::vector<Packet> out = peer.AnswerRegistry(names);
  if (others) *others = out;
}

TEST(Engine, InitIsRepeatedWhileThePeripheralAnswersTwo) {
  ScriptedPeer peer;
  ASSERT_EQ(peer.created, 0);
  Dot4EngineServiceTimer();
  const Packet init = TransactionPacket(1, {kInit, kRevision});
  EXPECT_EQ(peer.Written(), std::vector<Packet>{init});
  peer.Send(TransactionPacket(1, {kReply | kInit, 2, kRevision}));
  EXPECT_TRUE(Dot4EngineLink()->awaitingInit);
  Dot4EngineServiceTimer();  // five seconds later
  EXPECT_EQ(peer.Written(), std::vector<Packet>{init});
  // Result 1: Init goes out again after a fresh start of the transaction channel.
  peer.Send(TransactionPacket(1, {kReply | kInit, 1, kRevision}));
  EXPECT_FALSE(Dot4EngineLink()->awaitingInit);
  EXPECT_FALSE(Dot4EngineLink()->isReady);
  Dot4EngineServiceTimer();
  EXPECT_EQ(peer.Written(), std::vector<Packet>{init});
  peer.Send(TransactionPacket(1, {kReply | kInit, 0, kRevision}));
  EXPECT_TRUE(Dot4EngineLink()->isReady);
}

TEST(Engine, RegistryOfSockets1To254BecomesTheServiceMap) {
  ScriptedPeer peer;
  ASSERT_EQ(peer.created, 0);
  peer.Init(0);
  Dot4SharedContext* map = nullptr;
  EXPECT_EQ(Dot4EngineGetServiceMap(&map), 27);  // busy while the names are asked for
  std::vector<int> asked;
  for (int guard = 0; guard < 300; ++guard) {
    bool any = false;
    for (const Packet& p : peer.Written()) {
      if (p.size() != 8 || p[6] != kGetServiceName) continue;
      any = true;
      asked.push_back(p[7]);
      std::string name = p[7] == 2 ? "PRINT" : p[7] == 9 ? "QV-SCAN" : "";
      Packet reply = TransactionPacket(1, {kReply | kGetServiceName, std::uint8_t(name.empty() ? 10 : 0), p[7]});
      reply.insert(reply.end(), name.begin(), name.end());
      reply[3] = static_cast<std::uint8_t>(reply.size());
      peer.Send(reply);
    }
    if (!any) break;
  }
  ASSERT_EQ(asked.size(), 254u);
  EXPECT_EQ(asked.front(), 1);
  EXPECT_EQ(asked.back(), 254);
  ASSERT_EQ(Dot4EngineGetServiceMap(&map), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(map->data), map->length), std::string("PRINT\0QV-SCAN\0", 14));
  Dot4SharedContextRelease(map);
  std::uint8_t socket = 0;
  EXPECT_EQ(Dot4EngineLookupService("QV-SCAN", &socket), 0);
  EXPECT_EQ(socket, 9);
  EXPECT_EQ(Dot4EngineLookupService("QV-FAX", &socket), 10);
  EXPECT_EQ(socket, 0);
  EXPECT_EQ(Dot4EngineGetServiceMap(nullptr), 25);
}

TEST(Engine, NamesMatchOnTheirFirst40Characters) {
  ScriptedPeer peer;
  const std::string registered(40, 'N');
  Ready(peer, {{4, registered}});
  std::uint8_t socket = 0;
  EXPECT_EQ(Dot4EngineLookupService((registered + "XXXXX").c_str(), &socket), 0);  // 45 characters
  EXPECT_EQ(socket, 4);
  EXPECT_EQ(Dot4EngineLookupService(registered.substr(0, 39).c_str(), &socket), 10);
}

TEST(Engine, OpenWriteWithoutCreditAndData) {
  ScriptedPeer peer;
  Ready(peer, {{2, "PRINT"}});
  Listener client;
  ASSERT_EQ(Dot4EngineOpen(2, "rw", client.openReply), 0);
  // OpenChannel: host socket 1, peripheral 2, both sizes and max outstanding 0xFFFF.
  EXPECT_EQ(peer.Written(),
            std::vector<Packet>{Header(0, 0, 1, {kOpenChannel, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})});
  // Accepted with packets of 512 bytes both ways and no credit for the host.
  peer.Send(Header(0, 0, 1, {kReply | kOpenChannel, 0, 1, 2, 0x02, 0x00, 0x02, 0x00, 0, 4, 0, 0}));
  EXPECT_EQ(client.openResult, 0);
  EXPECT_EQ(client.channelId, 0x0102);
  EXPECT_EQ(client.maxWrite, 506u);
  // The receiver can take 2 packets: the host grants them.
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 1, {kCredit, 1, 2, 0, 2})));
  peer.Send(Header(0, 0, 1, {kReply | kCredit, 0, 1, 2}));

  // Two writes without credit: one CreditRequest for 0xFFFF, both blocks wait.
  Dot4SharedContext* block = Dot4SharedContextCreate(506, nullptr, nullptr);
  std::memcpy(block->data, "hello", 5);
  block->length = 5;
  ASSERT_EQ(Dot4EngineWrite(0x0102, block), 0);
  ASSERT_EQ(Dot4EngineWrite(0x0102, block), 0);
  std::vector<Packet> out = peer.Written();
  EXPECT_EQ(Count(out, kCreditRequest), 1);
  EXPECT_TRUE(Has(out, Header(0, 0, 1, {kCreditRequest, 1, 2, 0xFF, 0xFF})));
  EXPECT_FALSE(Has(out, Header(1, 2, 0, {'h', 'e', 'l', 'l', 'o'})));
  peer.Send(Header(0, 0, 1, {kReply | kCreditRequest, 0, 1, 2, 0, 2}));
  out = peer.Written();
  EXPECT_EQ(std::count(out.begin(), out.end(), Header(1, 2, 0, {'h', 'e', 'l', 'l', 'o'})), 2);
  // A block one byte longer than a packet takes is refused.
  block->length = 507;
  EXPECT_EQ(Dot4EngineWrite(0x0102, block), 131);
  EXPECT_EQ(Dot4EngineWrite(0x0002, block), 21);  // host socket 0 is the transaction channel
  EXPECT_EQ(Dot4EngineWrite(0x0702, block), 24);  // no channel there
  Dot4SharedContextRelease(block);

  // Data from the printer reaches the client.
  peer.Send(Header(1, 2, 0, {'o', 'k'}));
  EXPECT_EQ(client.received, "ok");

  // Close: CloseChannel goes out; the reply removes the channel.
  EXPECT_EQ(Dot4EngineClose(0x0102), 0);
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 1, {kCloseChannel, 1, 2})));
  peer.Send(Header(0, 0, 1, {kReply | kCloseChannel, 0, 1, 2}));
  EXPECT_EQ(Dot4EngineLink()->channels[1], nullptr);
}

TEST(Engine, ReceiverWithoutRoomGetsNoCredit) {
  ScriptedPeer peer;
  Ready(peer, {{2, "PRINT"}});
  Listener client;
  client.credits = 0;  // the local program stopped reading
  ASSERT_EQ(Dot4EngineOpen(2, "rw", client.openReply), 0);
  peer.Written();
  peer.Send(Header(0, 0, 1, {kReply | kOpenChannel, 0, 1, 2, 0x02, 0x00, 0x02, 0x00, 0, 4, 0, 0}));
  Dot4EngineCreditTimer();
  Dot4EngineCreditTimer();
  std::vector<Packet> out = peer.Written();
  EXPECT_EQ(Count(out, kCredit), 0);
  // The channel has no send credit either: the timer asked for it.
  EXPECT_TRUE(Has(out, Header(0, 0, 1, {kCreditRequest, 1, 2, 0xFF, 0xFF})));
  peer.Send(Header(0, 0, 1, {kReply | kCreditRequest, 0, 1, 2, 0, 0}));
  // Data sent anyway has no credit: Error 129.
  peer.Send(Header(1, 2, 0, {'x'}));
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 0, {kError, 1, 2, 129})));
  EXPECT_TRUE(client.received.empty());
  // Room again: the credit timer grants it.
  client.credits = 3;
  Dot4EngineCreditTimer();
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 1, {kCredit, 1, 2, 0, 3})));
}

TEST(Engine, ErrorsForPacketsThePeripheralShouldNotSend) {
  ScriptedPeer peer;
  Ready(peer, {});
  struct Row {
    Packet in;
    Packet error;  // empty: no Error
  } rows[] = {
      // Too short after readiness.
      {Bytes{0, 0, 0, 5, 1, 0}, Header(0, 0, 0, {kError, 0, 0, 128})},
      // A Credit reply nobody asked for.
      {Header(0, 0, 1, {kReply | kCredit, 0, 0, 0}), Header(0, 0, 0, {kError, 0, 0, 130})},
      // An unknown Init reply result once awaited... and a command beyond the table.
      {Header(0, 0, 1, {0x8B, 0}), Header(0, 0, 0, {kError, 0, 0, 135})},
      // Data for a host socket without channel.
      {Header(7, 2, 0, {'x'}), Header(0, 0, 0, {kError, 7, 2, 132})},
      // A CloseChannel reply without a pending close: no Error.
      {Header(0, 0, 1, {kReply | kCloseChannel, 0, 0, 0}), Packet{}},
  };
  for (const Row& row : rows) {
    peer.Send(row.in);
    std::vector<Packet> out = peer.Written();
    if (row.error.empty()) {
      EXPECT_EQ(Count(out, kError), 0);
    } else {
      EXPECT_TRUE(Has(out, row.error)) << int(row.error[9]);
    }
  }
  // A Credit reply with result 3 for a pending grant: 133.
  Listener client;
  ASSERT_EQ(Dot4EngineOpen(2, "rw", client.openReply), 0);
  peer.Written();
  peer.Send(Header(0, 0, 1, {kReply | kOpenChannel, 0, 1, 2, 0x02, 0x00, 0x02, 0x00, 0, 4, 0, 0}));
  peer.Written();
  peer.Send(Header(0, 0, 1, {kReply | kCredit, 3, 1, 2}));
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 0, {kError, 0, 0, 133})));
}

TEST(Engine, ShortPacketWhileAwaitingInitResetsTheLink) {
  ScriptedPeer peer;
  ASSERT_EQ(peer.created, 0);
  Dot4EngineServiceTimer();
  peer.Written();
  ASSERT_EQ(peer.opened, 1);
  peer.Send(Bytes{0, 0, 0, 5, 1, 0});
  Dot4Link* after = Dot4EngineLink();
  ASSERT_TRUE(after);
  EXPECT_EQ(peer.opened, 2);  // a new link, with a new transport
  EXPECT_FALSE(after->awaitingInit);
  Dot4EngineServiceTimer();
  EXPECT_EQ(peer.Written(), std::vector<Packet>{TransactionPacket(1, {kInit, kRevision})});
}

TEST(Engine, PeripheralInitAndOpenAreDeclined) {
  ScriptedPeer peer;
  Ready(peer, {});
  peer.Send(Header(0, 0, 1, {kInit, kRevision}));
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 1, {kReply | kInit, 1, kRevision})));
  peer.Send(Header(0, 0, 1, {kOpenChannel, 5, 6, 1, 0, 1, 0, 0, 1}));
  EXPECT_TRUE(Has(peer.Written(), Header(0, 0, 1, {kReply | kOpenChannel, 9, 5, 6, 1, 0, 1, 0, 0, 0, 0, 0})));
}

TEST(Engine, MessageClientsGetRepliesInRequestOrder) {
  ScriptedPeer peer;
  std::vector<Packet> out;
  Ready(peer, {{3, "QV-MESSAGE"}}, &out);
  // The service's channel: OpenChannel to socket 3, accepted.
  ASSERT_TRUE(Has(out, Header(0, 0, 1, {kOpenChannel, 1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
  peer.Exchange(Header(0, 0, 1, {kReply | kOpenChannel, 0, 1, 3, 0x01, 0x00, 0x01, 0x00, 0, 8, 0, 8}));
  Listener first, second, third;
  for (Listener* l : {&first, &second, &third})
    ASSERT_EQ(Dot4EngineOpen(1, "rw", l->openReply), 0);
  EXPECT_EQ(first.channelId, 0x0001);
  EXPECT_EQ(second.channelId, 0x0101);
  EXPECT_EQ(third.channelId, 0x0201);
  auto request = [](Listener& l, std::uint8_t type) {
    Dot4SharedContext* c = Dot4SharedContextCreate(8, nullptr, nullptr);
    c->data[0] = type;
    c->data[1] = 'q';
    c->length = 2;
    int result = Dot4EngineWrite(l.channelId, c);
    Dot4SharedContextRelease(c);
    return result;
  };
  ASSERT_EQ(request(first, 0x10), 0);
  ASSERT_EQ(request(second, 0x11), 0);
  ASSERT_EQ(request(third, 0x12), 0);
  peer.Written();
  EXPECT_EQ(Dot4EngineClose(second.channelId), 0);  // its reply is dropped
  // A reply without status byte is refused.
  Dot4SharedContext* bad = Dot4SharedContextCreate(8, nullptr, nullptr);
  bad->data[0] = 0x90;
  bad->length = 1;
  EXPECT_EQ(Dot4EngineWrite(first.channelId, bad), 25);
  Dot4SharedContextRelease(bad);

  for (std::uint8_t type : {0x90, 0x91, 0x92})
    peer.Exchange(Header(1, 3, 0, {type, 0, 'r'}));
  EXPECT_EQ(first.received, std::string("\x90\x00r", 3));
  EXPECT_TRUE(second.received.empty());
  EXPECT_EQ(third.received, std::string("\x92\x00r", 3));
  // The printer's own request is answered with status 0x80.
  EXPECT_TRUE(Has(peer.Exchange(Header(1, 3, 0, {0x21, 'x'})), Header(1, 3, 0, {0xA1, 0x80})));
  for (Listener* l : {&first, &third})
    Dot4EngineClose(l->channelId);
}

TEST(Engine, TeardownTellsEveryClient) {
  Listener open, pending;
  {
    ScriptedPeer peer;
    Ready(peer, {{2, "PRINT"}, {5, "SCAN"}});
    ASSERT_EQ(Dot4EngineOpen(2, "rw", open.openReply), 0);
    peer.Written();
    peer.Send(Header(0, 0, 1, {kReply | kOpenChannel, 0, 1, 2, 0x02, 0x00, 0x02, 0x00, 0, 4, 0, 0}));
    ASSERT_EQ(Dot4EngineOpen(5, "rw", pending.openReply), 0);
  }
  EXPECT_EQ(open.ended, 15);
  EXPECT_EQ(pending.openResult, 5);
  EXPECT_FALSE(Dot4EngineExists());
  EXPECT_EQ(Dot4EngineOpen(2, "rw", open.openReply), 16);
}

}  // namespace
}  // namespace dot4
