/*
 * Shares one printer channel among many local clients. Dot4MessageServiceOpen requests the
 * channel, OpenReply swaps the open context for a delivery context, and from then on Delivery
 * receives what the printer sends. Each client request is queued in pendingReplies when written,
 * and each reply takes the front entry, so the pairing rests on order alone. The functions work on
 * the engine's single service and need the engine lock.
 */
#include "MessageService.h"

#include "Engine.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dot4 {
namespace {

Dot4MessageService* ServiceOf(Dot4Engine* engine) { return engine ? engine->messageService : nullptr; }

// Drops the service's own reference to `context` from inside its callback,
// keeping the caller's lock balanced.
void DropOwnReference(Dot4MessageService* service, Dot4SharedContext* context) {
  if (service->context != context) return;
  // Cleared before the release so that Destroy cannot release the same reference a second time.
  service->context = nullptr;
  Dot4SharedContextUnlock(context);
  Dot4SharedContextRelease(context);
  Dot4SharedContextLock(context);
}

// Adds up what the clients can take, each limited to its unanswered requests, and keeps the sum
// within 1 to 65535. Clients answering 5 and 2 with 3 and 4 outstanding give 3 + 2 = 5.
std::uint16_t CreditFigure(Dot4MessageService* service) {
  std::uint32_t sum = 0;
  for (Dot4MessageClient* client : service->clients) {
    if (!client || !client->delivery || Dot4SharedContextLock(client->delivery) != 0) continue;
    // A call with length 0 is the question for credit, not a message; the real length is put back
    // afterwards.
    std::uint32_t saved = client->delivery->length;
    client->delivery->length = 0;
    auto own = static_cast<std::uint32_t>(Dot4SharedContextCall(client->delivery, 0, 0));
    client->delivery->length = saved;
    Dot4SharedContextUnlock(client->delivery);
    sum += std::min<std::uint32_t>(own, client->outstanding);
  }
  return static_cast<std::uint16_t>(sum == 0 ? 1 : std::min<std::uint32_t>(sum, 0xFFFF));
}

void Destroy(Dot4MessageService* service) {
  if (!service) return;
  if (service->engine && service->engine->messageService == service) service->engine->messageService = nullptr;
  for (Dot4MessageClient*& client : service->clients) {
    if (!client) continue;
    Dot4SharedContextEnd(client->delivery, 15);
    delete client;
    client = nullptr;
  }
  if (service->context) Dot4SharedContextRelease(service->context);
  delete service;
}

// Writes a message on the service's channel (engine lock held).
int WriteOnChannel(Dot4MessageService* service, Dot4SharedContext* context) {
  Dot4Channel* channel = nullptr;
  int code = Dot4EngineDataChannel(service->channelId, &channel);
  return code != 0 ? code : Dot4ChannelWrite(channel, context);
}

// Serves three cases: a nonzero status ends the service, length 0 asks for the credit figure, and
// anything else is a message from the printer.
std::uintptr_t Delivery(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t, std::uintptr_t,
                        std::uintptr_t) {
  auto* service = static_cast<Dot4MessageService*>(context->owner);
  if (status != 0) {
    DropOwnReference(service, context);
    // The caller still holds this context after the service is freed, so it must not keep pointing
    // at it.
    context->owner = nullptr;
    Destroy(service);
    return 0;
  }
  if (context->length == 0) return CreditFigure(service);
  std::uint8_t type = 0, replyStatus = 0;
  if (!Dot4ReadMessageHeader(context->data, context->length, &type, &replyStatus)) return 0;
  if (type >= 0x80) {
    if (service->pendingReplies.empty()) return 0;
    Dot4MessageClient* client = service->pendingReplies.front().client;
    // The entry is used up even if its client has closed; otherwise the next reply would go to the
    // wrong client.
    service->pendingReplies.pop_front();
    if (client && client->delivery) {
      if (client->outstanding > 0) --client->outstanding;
      Dot4SharedContext* target = client->delivery;
      Dot4SharedContextLock(target);
      // Delivers only if someone besides the client record still holds the context. A reply longer
      // than the target's capacity is cut to fit.
      if (target->refCount > 1) {
        std::uint32_t size = std::min(context->length, target->capacity);
        if (size > 0) std::memcpy(target->data, context->data, size);
        target->length = size;
        context->length = 0;
        Dot4SharedContextCall(target, 0, 0);
      }
      Dot4SharedContextUnlock(target);
    }
    return CreditFigure(service);
  }
  // The printer's own request: answered with status 0x80.
  Dot4SharedContext* answer = Dot4SharedContextCreate(2, nullptr, nullptr);
  if (answer) {
    answer->data[0] = static_cast<std::uint8_t>(type | 0x80);
    answer->data[1] = 0x80;
    answer->length = 2;
    WriteOnChannel(service, answer);
    Dot4SharedContextRelease(answer);
  }
  return 0;
}

// Gives up the open context whatever the result, then returns the new delivery context as the
// callback's value. If the open failed, channelId stays 0 and later client opens are told 4.
std::uintptr_t OpenReply(Dot4SharedContext* context, std::uint32_t result, std::uintptr_t channelId,
                         std::uintptr_t maxRead, std::uintptr_t maxWrite) {
  auto* service = static_cast<Dot4MessageService*>(context->owner);
  DropOwnReference(service, context);
  if (result != 0) return 0;
  Dot4SharedContext* delivery = Dot4SharedContextCreate(static_cast<std::uint32_t>(maxRead), service, Delivery);
  if (!delivery) return 0;
  service->channelId = static_cast<std::uint16_t>(channelId);
  service->maxWrite = static_cast<std::uint16_t>(maxWrite);
  service->context = delivery;
  return reinterpret_cast<std::uintptr_t>(delivery);
}

}  // namespace

bool Dot4ReadMessageHeader(const std::uint8_t* bytes, std::size_t length, std::uint8_t* type, std::uint8_t* status) {
  if (!bytes || length < 1) return false;
  *type = bytes[0];
  *status = 0;
  if (*type >= 0x80) {
    if (length < 2) return false;
    *status = bytes[1];
  }
  return true;
}

// One service per engine: a second call returns the existing one, whatever socket it names. The
// channel may not be open yet on return, as OpenReply fills in channelId.
Dot4MessageService* Dot4MessageServiceOpen(Dot4Link* link, std::uint8_t socket) {
  Dot4Engine* engine = link->engine;
  if (!engine) return nullptr;
  if (engine->messageService) return engine->messageService;
  auto* service = new (std::nothrow) Dot4MessageService;
  if (!service) return nullptr;
  service->engine = engine;
  service->context = Dot4SharedContextCreate(0, service, OpenReply);
  if (!service->context || Dot4LinkOpenChannel(link, socket, "rw", service->context) != 0) {
    Dot4SharedContextRelease(service->context);
    delete service;
    return nullptr;
  }
  engine->messageService = service;
  return service;
}

void Dot4MessageServiceDestroy(Dot4Engine* engine) {
  if (engine) Destroy(engine->messageService);
}

// Returns 24 without a service and 25 unless the mode has both r and w. Failing to get a client
// still returns 0, and the callback is told 4 instead.
int Dot4MessageClientOpen(Dot4Engine* engine, const char* mode, Dot4SharedContext* openReply) {
  Dot4MessageService* service = ServiceOf(engine);
  if (!service) return 24;
  if (!mode || !openReply || !std::strchr(mode, 'r') || !std::strchr(mode, 'w')) return 25;
  Dot4MessageClient* client = nullptr;
  int slot = 0;
  if (service->channelId != 0) {
    while (slot < 256 && service->clients[slot])
      ++slot;
    if (slot < 256) client = new (std::nothrow) Dot4MessageClient;
  }
  if (!client) {
    Dot4SharedContextLock(openReply);
    if (openReply->callback) openReply->callback(openReply, 4, 0, 0, 0);
    Dot4SharedContextUnlock(openReply);
    return 0;
  }
  client->slot = static_cast<std::uint8_t>(slot);
  std::uint32_t capacity = 0;
  if (service->context && Dot4SharedContextLock(service->context) == 0) {
    capacity = service->context->capacity;
    Dot4SharedContextUnlock(service->context);
  }
  Dot4SharedContextLock(openReply);
  // The client's channel id is its slot in the high byte and 1 in the low: slot 3 gets 0x0301, and
  // write and close get the slot back with >> 8. The callback returns the client's delivery
  // context, which is retained.
  auto* delivery = openReply->callback
                       ? reinterpret_cast<Dot4SharedContext*>(openReply->callback(
                             openReply, 0, static_cast<std::uintptr_t>(slot << 8 | 1), capacity, service->maxWrite))
                       : nullptr;
  client->delivery = Dot4SharedContextRetain(delivery);
  Dot4SharedContextUnlock(openReply);
  service->clients[slot] = client;
  return 0;
}

int Dot4MessageClientWrite(Dot4Engine* engine, std::uint16_t channelId, Dot4SharedContext* context) {
  Dot4MessageService* service = ServiceOf(engine);
  if (!service) return 24;
  Dot4MessageClient* client = service->clients[channelId >> 8];
  if (!client) return 8;
  if (!context || Dot4SharedContextLock(context) != 0) return 4;
  if (context->length == 0) {
    Dot4SharedContextUnlock(context);
    return 4;
  }
  std::uint8_t type = 0, status = 0;
  bool readable = Dot4ReadMessageHeader(context->data, context->length, &type, &status);
  Dot4SharedContextUnlock(context);
  if (!readable) return 25;
  // Only requests are queued, since a type of 0x80 or more is itself a reply and expects none.
  if (type < 0x80) {
    service->pendingReplies.push_back({client, type});
    ++client->outstanding;
  }
  return WriteOnChannel(service, context);
}

int Dot4MessageClientClose(Dot4Engine* engine, std::uint16_t channelId) {
  Dot4MessageService* service = ServiceOf(engine);
  if (!service) return 24;
  Dot4MessageClient*& client = service->clients[channelId >> 8];
  if (!client) return 0;
  if (client->delivery) Dot4SharedContextRelease(client->delivery);
  // Entries are blanked and not erased, to keep the order: closing A in the queue A, B, A leaves
  // null, B, null, and B still gets the second reply.
  for (auto& pending : service->pendingReplies) {
    if (pending.client == client) pending.client = nullptr;
  }
  delete client;
  client = nullptr;
  return 0;
}

}  // namespace dot4
