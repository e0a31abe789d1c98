// The printer's request-and-reply message service, one 1284.4 channel
// shared by up to 256 local clients (peripheral socket 1 in the engine's
// interface). Each reply goes to the client whose request is the oldest
// still unanswered; the printer's own requests are answered here.
#ifndef TRV_DOT4D_MESSAGESERVICE_H
#define TRV_DOT4D_MESSAGESERVICE_H

#include "SharedContext.h"

#include <array>
#include <cstdint>
#include <deque>

namespace dot4 {

struct Dot4Engine;
struct Dot4Link;

struct Dot4MessageClient {
  std::uint8_t slot = 0;
  Dot4SharedContext* delivery = nullptr;  // retained
  std::uint16_t outstanding = 0;
};

struct Dot4MessageService {
  std::uint16_t channelId = 0;           // 0 until the channel is open
  Dot4SharedContext* context = nullptr;  // the open reply, then the channel's delivery
  std::uint16_t maxWrite = 0;
  struct Pending {
    Dot4MessageClient* client;  // null once the client has gone
    std::uint8_t type;
  };
  std::deque<Pending> pendingReplies;
  std::array<Dot4MessageClient*, 256> clients{};
  Dot4Engine* engine = nullptr;
};

// Under the engine lock.
Dot4MessageService* Dot4MessageServiceOpen(Dot4Link* link, std::uint8_t socket);
void Dot4MessageServiceDestroy(Dot4Engine* engine);
int Dot4MessageClientOpen(Dot4Engine* engine, const char* mode, Dot4SharedContext* openReply);
int Dot4MessageClientWrite(Dot4Engine* engine, std::uint16_t channelId, Dot4SharedContext* context);
int Dot4MessageClientClose(Dot4Engine* engine, std::uint16_t channelId);

// A message's type, and its status when it is a reply; false when the
// bytes hold no complete header.
bool Dot4ReadMessageHeader(const std::uint8_t* bytes, std::size_t length, std::uint8_t* type, std::uint8_t* status);

}  // namespace dot4

#endif
