// Tries TCP connections to a list of ports of one IPv4 address, driven by a
// 10 ms timer on a run loop; each attempt reports once, within about six
// seconds, whether one of its ports accepted.
#ifndef TRV_USBACCESS_CONNECTPROBE_H
#define TRV_USBACCESS_CONNECTPROBE_H

#include "Locks.h"
#include "NameResolution.h"

#include <CoreFoundation/CFRunLoop.h>

#include <cstdint>
#include <list>
#include <vector>

namespace si {

// Invalidates and releases a timer on its own run loop's thread, and waits
// until that has happened. The run loop must be running.
class InvalidateHelper {
 public:
  int InvalidateOnRunLoop(CFRunLoopTimerRef timer, CFRunLoopRef runLoop);

 private:
  POSIXMutex lock_;
  CFRunLoopTimerRef timer_ = nullptr;
};

class ConnectProbe {
 public:
  // result: 1 when a connection completed, 0 when none did.
  using Callback = void (*)(void* cookie, int result);
  static constexpr int kTicks = 600;

  ConnectProbe() = default;
  ~ConnectProbe() { ShutDown(); }
  ConnectProbe(const ConnectProbe&) = delete;
  ConnectProbe& operator=(const ConnectProbe&) = delete;

  // -1 without callback or run loop, when already initialised or when the
  // timer cannot be made. `lock`, when given, is held by every operation.
  int Initialise(Callback callback, CFRunLoopRef runLoop, Lock* lock);
  // 1 when a port accepted at once (no callback follows); 0 when the
  // callback will report; -1 for a missing or non-IPv4 address, no ports,
  // no run loop, or when no attempt could be started.
  int Start(const SocketAddress* address, void* cookie, const std::vector<std::uint16_t>& ports);
  // Drops the cookie's attempts without report; -1 when not initialised.
  int Cancel(void* cookie);
  // Stops the timer and drops every attempt. From another thread than the
  // run loop's, the run loop must be running.
  void ShutDown();

 private:
  struct Attempt {
    std::vector<int> sockets;  // -1: given up
    int remaining = kTicks;    // -1: cancelled
    void* cookie = nullptr;
  };

  static void TickCallout(CFRunLoopTimerRef timer, void* info);
  void Tick();
  static void Close(Attempt& attempt);

  std::list<Attempt> pending_;
  CFRunLoopRef runLoop_ = nullptr;
  Lock* lock_ = nullptr;
  CFRunLoopTimerRef timer_ = nullptr;
  bool scheduled_ = false;
  Callback callback_ = nullptr;
};

}  // namespace si

#endif
