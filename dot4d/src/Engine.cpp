/*
 * Owns the process's single engine and drives it from one detached thread. EngineBody creates the
 * engine, gives the start signal, runs the loop until a stop is requested and tears everything
 * down. Meanwhile the service timer repeats Init until the link is ready, and the credit timer
 * visits one channel per tick. The service names are gathered by a chain of queries in which each
 * reply triggers the next. Client calls come from other threads and meet this work at the engine
 * lock, and peer socket 1 is diverted to the message service.
 */
#include "Engine.h"

#include "EngineLock.h"
#include "MessageService.h"
#include "RunLoopTimers.h"
#include "SystemLog.h"

#include <pthread.h>
#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace dot4 {
namespace {

Dot4Engine* gEngine = nullptr;  // guarded by the engine lock
// Set by a stop; the engine's run loop runs in short turns and looks at it.
// Lock-free, so a signal handler may set it.
std::atomic<int> gStopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::uint8_t kLastQueriedSocket = 254;
constexpr const char* kMessageServiceName = "QV-MESSAGE";

void ServiceTimerCallout(CFRunLoopTimerRef, void*) { Dot4EngineServiceTimer(); }
void CreditTimerCallout(CFRunLoopTimerRef, void*) { Dot4EngineCreditTimer(); }

void RemoveTimers(Dot4Engine* engine) {
  Dot4TimerRemove(engine->serviceTimer);
  Dot4TimerRemove(engine->creditTimer);
  engine->serviceTimer = engine->creditTimer = nullptr;
}

// Opens the transport of a new link; on success the timers are made anew.
int StartTransport(Dot4Engine* engine) {
  Dot4Link* link = engine->link;
  if (link->transport) return kTransportExists;
  int code = Dot4TransportOpen(&engine->deviceMatch, &link->transport, link, Dot4LinkReceived, Dot4LinkWriteDone,
                               [](void*) { Dot4StopEngine(); });
  if (code != kTransportOK) {
    // A failed open may still leave a transport behind. Clearing the pointer also keeps a later
    // attempt from being answered with kTransportExists.
    if (link->transport) Dot4TransportClose(link->transport);
    link->transport = nullptr;
    return code;
  }
  // After a link reset the old credit timer is still there; without this it would run beside the
  // new one.
  RemoveTimers(engine);
  engine->serviceTimer = Dot4TimerCreate(5.0, ServiceTimerCallout, engine);
  engine->creditTimer = Dot4TimerCreate(0.5, CreditTimerCallout, engine);
  return kTransportOK;
}

// The finished map: every name of sockets 1 to 254, each ended by a zero byte.
Dot4SharedContext* BuildServiceMap(Dot4Link* link) {
  std::string map;
  for (int socket = 1; socket <= kLastQueriedSocket; ++socket) {
    if (!link->serviceNames[socket]) continue;
    map += *link->serviceNames[socket];
    map += '\0';
  }
  // PRINT at socket 2 and SCAN at socket 5 give 11 bytes: 5 and a zero, then 4 and a zero. Without
  // names the context has size 0.
  Dot4SharedContext* context = Dot4SharedContextCreate(static_cast<std::uint32_t>(map.size()), nullptr, nullptr);
  if (!context) return nullptr;
  if (!map.empty()) std::memcpy(context->data, map.data(), map.size());
  context->length = static_cast<std::uint32_t>(map.size());
  return context;
}

// The registry builder's callback: (context, result, name).
std::uintptr_t Builder(Dot4SharedContext* context, std::uint32_t result, std::uintptr_t nameArgument, std::uintptr_t,
                       std::uintptr_t) {
  auto* link = static_cast<Dot4Link*>(context->owner);
  const auto& name = *reinterpret_cast<const std::string*>(nameArgument);
  // Runs once for each reply. Results 9 and 10 also get here; they store no name, and the walk
  // simply goes on.
  if (result == 0) {
    link->serviceNames[link->querySocket] = name;
    if (!name.empty() && name == kMessageServiceName && link->engine) {
      link->engine->messageSocket = link->querySocket;
      Dot4MessageServiceOpen(link, link->querySocket);
    }
  }
  // One query is under way at a time: the reply for socket 7 sends the query for 8, and the reply
  // for 254 ends the walk.
  ++link->querySocket;
  if (link->querySocket > kLastQueriedSocket) {
    link->buildingRegistry = false;
    // The finished map takes the builder's place in the link. The builder is not released here
    // because it is still locked and running; Dot4EngineServiceNameReply does that after unlocking
    // it.
    if (link->serviceMap == context) link->serviceMap = BuildServiceMap(link);
  } else {
    Dot4LinkSendTransaction(link, TransactionPacket(1, {kGetServiceName, link->querySocket}));
  }
  return 0;
}

void* EngineBody(void* argument) {
  auto* block = static_cast<Dot4StartBlock*>(argument);
  const Dot4DeviceMatch match = *block->deviceMatch;
  Dot4StartSignal* startSignal = block->startSignal;
  std::mutex* stopMutex = block->stopMutex;
  // This is the copy made by Dot4StartEngine. What its pointers lead to stays with the caller.
  delete block;
  int code;
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    code = Dot4EngineCreate(match);
    // Torn down before the signal is given, so a starter that wakes after a failure finds no
    // engine.
    if (code != kTransportOK) Dot4EngineTearDown();
  }
  startSignal->Give();
  if (code != kTransportOK) return nullptr;
  // Held until after the teardown, so whoever locks it next finds the engine gone.
  stopMutex->lock();
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    // A stop that comes before this finds no run loop to end, but its flag is tested before the
    // first turn.
    if (gEngine) gEngine->runLoop = CFRunLoopGetCurrent();
  }
  // A turn ends after 0.1 s even when idle, so a stop from a signal handler, which only sets the
  // flag, is noticed at the next test.
  while (!gStopRequested)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    Dot4EngineTearDown();
  }
  stopMutex->unlock();
  return nullptr;
}

}  // namespace

// Not recursive: the timer functions and client calls take it themselves and must not be called
// with it held. Create, teardown, link reset and the registry functions expect the caller to hold
// it.
std::mutex& Dot4EngineLock() {
  static std::mutex lock;
  return lock;
}

int Dot4StartEngine(const Dot4StartBlock* block) {
  if (!block || !block->deviceMatch || !block->startSignal || !block->stopMutex) return -1;
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    if (gEngine) return -1;
  }
  // Cleared before the thread exists, so an earlier stop does not end the new engine and a stop
  // during startup is not lost.
  gStopRequested = 0;
  auto* copy = new (std::nothrow) Dot4StartBlock(*block);
  if (!copy) return -1;
  pthread_t thread;
  // Once the thread is created, the copy is its to delete.
  int created = pthread_create(&thread, nullptr, EngineBody, copy);
  if (created != 0) {
    delete copy;
    return created;
  }
  pthread_detach(thread);
  return 0;
}

void Dot4StopEngine() {
  // The flag goes first: CFRunLoopStop ends only the current turn, and the loop would otherwise
  // begin another.
  gStopRequested = 1;
  Dot4Engine* engine = gEngine;
  if (!engine) return;
  // Taking the pointer out means a repeated stop finds null and leaves the run loop alone.
  CFRunLoopRef loop = engine->runLoop.exchange(nullptr);
  if (loop) CFRunLoopStop(loop);
}

void Dot4StopEngineFromSignal() { gStopRequested = 1; }

bool Dot4EngineExists() {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  return gEngine != nullptr;
}

// A failure can leave a partly made engine in gEngine. The caller must then call
// Dot4EngineTearDown, or the next create answers kTransportExists.
int Dot4EngineCreate(const Dot4DeviceMatch& match) {
  if (gEngine) return kTransportExists;
  gEngine = new (std::nothrow) Dot4Engine;
  if (!gEngine) return kTransportFailed;
  gEngine->deviceMatch = match;
  gEngine->link = Dot4LinkCreate(gEngine);
  if (!gEngine->link) return kTransportFailed;
  return StartTransport(gEngine);
}

void Dot4EngineTearDown() {
  Dot4Engine* engine = gEngine;
  if (!engine) return;
  RemoveTimers(engine);
  Dot4LinkDestroy(engine->link);
  engine->link = nullptr;
  Dot4MessageServiceDestroy(engine);
  gEngine = nullptr;
  delete engine;
}

void Dot4EngineServiceTimer() {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  Dot4Link* link = Dot4EngineLink();
  if (!link) return;
  if (!link->isReady) {
    bool send = true;
    // Only the first Init resets the transaction channel and starts the read; later ticks just
    // send Init again. If the read cannot start, awaitingInit stays false and the next tick tries
    // the whole sequence again.
    if (!link->awaitingInit) {
      Dot4ChannelResetTransaction(link->channels[0]);
      send = Dot4LinkStartRead(link) == 0;
      if (send) link->awaitingInit = true;
    }
    if (send) Dot4LinkSendTransaction(link, TransactionPacket(1, {kInit, kRevision}), true);
  }
  // Looked up again, because the old pointer would dangle if the send had led to a link reset.
  if ((link = Dot4EngineLink())) Dot4LinkFlushAll(link);
}

void Dot4EngineCreditTimer() {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  Dot4Link* link = Dot4EngineLink();
  if (!link) return;
  if (Dot4Channel* channel = link->channels[link->creditCursor]) {
    Dot4ChannelOfferCredit(channel);
    Dot4ChannelRequestCredit(channel);
  }
  // Wraps to 1, leaving out the transaction channel at 0. With a highest socket of 4, each channel
  // gets its turn every 2 s.
  if (++link->creditCursor > link->highestSocket) link->creditCursor = 1;
}

Dot4Link* Dot4EngineLink() { return gEngine ? gEngine->link : nullptr; }

void Dot4EngineStartRegistry(Dot4Link* link) {
  if (link->serviceMap) Dot4SharedContextRelease(link->serviceMap);
  // An empty context that only carries the callback and the link. It sits in serviceMap during the
  // walk, while Dot4EngineGetServiceMap answers 27 and so never hands it out.
  link->serviceMap = Dot4SharedContextCreate(0, link, Builder);
  link->buildingRegistry = true;
  link->querySocket = 1;
  Dot4LinkSendTransaction(link, TransactionPacket(1, {kGetServiceName, 1}));
}

int Dot4EngineServiceNameReply(Dot4Link* link, std::uint8_t result, const std::string& name) {
  Dot4SharedContext* builder = link->buildingRegistry ? link->serviceMap : nullptr;
  // Both codes here are above 127, so they are reported to the peripheral: 130 when no walk is
  // under way, 133 for an unexpected result.
  if (!builder) return 130;
  if (result != 0 && result != 9 && result != 10) return 133;
  Dot4SharedContextLock(builder);
  builder->callback(builder, result, reinterpret_cast<std::uintptr_t>(&name), 0, 0);
  Dot4SharedContextUnlock(builder);
  // The walk has ended and the link now holds the finished map, so the builder's reference is
  // dropped here, after the unlock.
  if (!link->buildingRegistry) Dot4SharedContextRelease(builder);
  return kHandled;
}

// Replaces the link, so a Dot4Link pointer fetched earlier is dead after this call.
void Dot4EngineResetLink() {
  Dot4Engine* engine = gEngine;
  if (!engine) return;
  Dot4TimerRemove(engine->serviceTimer);
  engine->serviceTimer = nullptr;
  Dot4LinkDestroy(engine->link);
  Dot4MessageServiceDestroy(engine);
  // The engine lock stays held through the pause, so no client call sees the destroyed link before
  // it is replaced.
  usleep(10000);
  engine->link = Dot4LinkCreate(engine);
  if (engine->link) StartTransport(engine);
}

int Dot4EngineGetServiceMap(Dot4SharedContext** map) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  if (!map) return 25;
  *map = nullptr;
  Dot4Link* link = Dot4EngineLink();
  if (!link) return 16;
  if (!link->isReady || link->buildingRegistry) return 27;
  if (!link->serviceMap) return 10;
  // Retained here: the engine may replace its map while the caller reads it.
  *map = Dot4SharedContextRetain(link->serviceMap);
  return *map ? 0 : 10;
}

int Dot4EngineLookupService(const char* name, std::uint8_t* socket) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  Dot4Link* link = Dot4EngineLink();
  if (!link) return 16;
  if (!name || !socket) return 25;
  *socket = 0;
  for (int s = 1; s < 256; ++s) {
    const auto& registered = link->serviceNames[s];
    // Names that agree in their first 40 characters count as equal, and the lowest matching socket
    // wins.
    if (!registered || std::strncmp(registered->c_str(), name, 40) != 0) continue;
    // Socket 1 here always means the shared message service: a printer
    // that registers another service there cannot be reached by that name.
    if (s == 1 && *registered != kMessageServiceName) {
      Dot4Log(LOG_WARNING, "the printer registers \"" + *registered +
                               "\" at socket 1, which is kept for the message service; \"" +
                               std::string(name, strnlen(name, 40)) + "\" is not served");
      continue;
    }
    *socket = static_cast<std::uint8_t>(s);
    return 0;
  }
  return 10;
}

int Dot4EngineOpen(std::uint8_t socket, const char* mode, Dot4SharedContext* openReply) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  if (socket == 1) return Dot4MessageClientOpen(gEngine, mode, openReply);
  Dot4Link* link = Dot4EngineLink();
  if (!link) return 16;
  return Dot4LinkOpenChannel(link, socket, mode, openReply);
}

// Only the high byte, the host socket, picks the channel: 0x0503 gives channels[5]. The channel is
// filled in even when the answer is then 15 or 16.
int Dot4EngineDataChannel(std::uint16_t channelId, Dot4Channel** channel) {
  Dot4Link* link = Dot4EngineLink();
  if (!link) return 16;
  *channel = link->channels[channelId >> 8];
  if (!*channel) return 24;
  if (!link->transport) return 15;
  if (!link->isReady) return 16;
  return 0;
}

int Dot4EngineWrite(std::uint16_t channelId, Dot4SharedContext* context) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  // The low byte is the peer socket: 0x0301 goes to the message service, 0x0302 to channels[3].
  if ((channelId & 0xFF) == 1) return Dot4MessageClientWrite(gEngine, channelId, context);
  Dot4Channel* channel = nullptr;
  int code = Dot4EngineDataChannel(channelId, &channel);
  return code != 0 ? code : Dot4ChannelWrite(channel, context);
}

int Dot4EngineClose(std::uint16_t channelId) {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  if ((channelId & 0xFF) == 1) return Dot4MessageClientClose(gEngine, channelId);
  Dot4Channel* channel = nullptr;
  int code = Dot4EngineDataChannel(channelId, &channel);
  return code != 0 ? code : Dot4ChannelRequestClose(channel);
}

int Dot4EngineReadDeviceIdentity(Dot4DeviceIdentity* identity) {
  Dot4Transport* transport = nullptr;
  {
    std::lock_guard<std::mutex> hold(Dot4EngineLock());
    Dot4Link* link = Dot4EngineLink();
    if (!link || !identity) return -1;
    transport = link->transport;
  }
  if (!transport) return kTransportFailed;
  return Dot4TransportReadDeviceIdentity(transport, identity);
}

std::string Dot4EngineDeviceNode() {
  std::lock_guard<std::mutex> hold(Dot4EngineLock());
  Dot4Link* link = Dot4EngineLink();
  // The pipe can be absent although a transport exists, so each step is tested before the next.
  if (!link || !link->transport || !link->transport->pipe) return {};
  return link->transport->pipe->DeviceNode();
}

}  // namespace dot4
