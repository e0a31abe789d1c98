// The 1284.4 engine: one per process, on a thread of its own around a run
// loop that receives the transport's completions and two timers (Init and
// the flush every 5 s, credit every 0.5 s). Client connections and the
// daemon's entry use it through the functions below, each under the
// engine lock.
#ifndef TRV_DOT4D_ENGINE_H
#define TRV_DOT4D_ENGINE_H

#include "Link.h"

#include <CoreFoundation/CFRunLoop.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace dot4 {

struct Dot4MessageService;

struct Dot4Engine {
  Dot4Link* link = nullptr;
  CFRunLoopTimerRef serviceTimer = nullptr;
  CFRunLoopTimerRef creditTimer = nullptr;
  std::uint8_t messageSocket = 0;
  Dot4MessageService* messageService = nullptr;
  Dot4DeviceMatch deviceMatch;
  std::atomic<CFRunLoopRef> runLoop{nullptr};
};

// Given by the engine thread to the thread that started it, once.
class Dot4StartSignal {
 public:
  void Give() {
    std::lock_guard<std::mutex> hold(mutex_);
    given_ = true;
    done_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    done_.wait(hold, [this] { return given_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool given_ = false;
};

// Handed to the engine thread; the signal and the mutex are the caller's.
// The start signal is given once the interface is open (or cannot be); the
// stop mutex is taken by the engine thread once the caller lets it go, and
// held while the run loop runs.
struct Dot4StartBlock {
  const Dot4DeviceMatch* deviceMatch = nullptr;
  Dot4StartSignal* startSignal = nullptr;
  std::mutex* stopMutex = nullptr;
};

// The engine thread: -1 when an engine exists, else the thread's creation result.
int Dot4StartEngine(const Dot4StartBlock* block);
// Stops the engine's run loop. Takes no lock.
void Dot4StopEngine();
// The same from a signal handler: async-signal-safe.
void Dot4StopEngineFromSignal();
// Whether an engine exists (its thread has not finished tearing down).
bool Dot4EngineExists();

// The engine's state without a thread, for the thread's body and for
// tests that drive the run loop's work by hand. Create opens the transport
// and makes the timers on the calling thread's run loop; the result is a
// transport code.
int Dot4EngineCreate(const Dot4DeviceMatch& match);
void Dot4EngineTearDown();
void Dot4EngineServiceTimer();
void Dot4EngineCreditTimer();

// Engine interface; results are unsigned bytes.
// The finished service map, retained for the caller (who releases it).
int Dot4EngineGetServiceMap(Dot4SharedContext** map);
int Dot4EngineLookupService(const char* name, std::uint8_t* socket);
int Dot4EngineOpen(std::uint8_t socket, const char* mode, Dot4SharedContext* openReply);
int Dot4EngineWrite(std::uint16_t channelId, Dot4SharedContext* context);
int Dot4EngineClose(std::uint16_t channelId);
int Dot4EngineReadDeviceIdentity(Dot4DeviceIdentity* identity);
// The printer's device node (whose access rights say who may use it);
// empty without engine or node.
std::string Dot4EngineDeviceNode();

// For the link, under the engine lock.
Dot4Link* Dot4EngineLink();
// The channel of a client's `channelId`: 0, or 16 (no engine or not
// ready), 24 (no channel) or 15 (no transport).
int Dot4EngineDataChannel(std::uint16_t channelId, Dot4Channel** channel);
void Dot4EngineStartRegistry(Dot4Link* link);
int Dot4EngineServiceNameReply(Dot4Link* link, std::uint8_t result, const std::string& name);
void Dot4EngineResetLink();

}  // namespace dot4

#endif
