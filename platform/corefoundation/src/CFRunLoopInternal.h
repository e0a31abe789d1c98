// Private: the run loop, its sources and timers, shared by their sources.
//
// One process-wide lock guards every loop's modes and every source's and
// timer's membership and state: loops, sources and timers point at each
// other and change from many threads, and one lock keeps that simple. No
// callback runs under it, and no loop, source or timer is released under it
// (their destructors take it), so callbacks may call back freely.
#ifndef TRV_COREFOUNDATION_CFRUNLOOPINTERNAL_H
#define TRV_COREFOUNDATION_CFRUNLOOPINTERNAL_H

#include <CoreFoundation/CFRunLoop.h>

#include "CFRuntime.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct __CFFileDescriptor;

std::mutex& __CFRunLoopLock();

// The valid flag of a source, timer or file descriptor, read under the lock;
// false for none.
template <class T>
bool __CFRunLoopObjectIsValid(const T* object) {
  if (!object) return false;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  return object->valid;
}

struct __CFRunLoopMode {
  std::vector<struct __CFRunLoopSource*> sources;  // each retained once
  std::vector<struct __CFRunLoopTimer*> timers;    // each retained once
  bool Empty() const { return sources.empty() && timers.empty(); }
};

struct __CFRunLoop : __CFObject {
  __CFRunLoop();
  ~__CFRunLoop() override;

  std::map<std::string, __CFRunLoopMode> modes;
  std::vector<std::string> commonModes;
  std::vector<__CFRunLoopSource*> commonSources;  // retained once each
  std::vector<__CFRunLoopTimer*> commonTimers;    // retained once each
  std::vector<std::string> running;               // modes of the nested runs, innermost last
  bool stopped = false;
  // Set under the lock just before the loop sleeps in poll(), cleared when
  // it wakes: a wake-up writes the descriptor only while the loop sleeps
  // (what changed before then is seen when the loop computes its sleep).
  std::atomic<bool> waiting{false};
  std::atomic<bool> wakePending{false};  // written, not yet read back
  // Served by another event loop of its thread (CFRunLoopHost.h): every
  // wake-up writes the descriptor, asleep or not.
  std::atomic<bool> hosted{false};
  int wakeFd = -1;  // eventfd written by CFRunLoopWakeUp

  void Wake();
};

struct __CFRunLoopSource : __CFObject {
  __CFRunLoopSource(CFIndex order, const CFRunLoopSourceContext& context);
  ~__CFRunLoopSource() override;

  const CFIndex order;
  CFRunLoopSourceContext context;
  bool valid = true;
  std::atomic<bool> signalled{false};
  // Where the source was added: one entry per loop and mode (not retained;
  // a loop removes its entries when it goes).
  std::vector<std::pair<__CFRunLoop*, std::string>> scheduled;
  // A file-descriptor source polls this descriptor (retained).
  __CFFileDescriptor* descriptor = nullptr;
  // Called first by the destructor, for owners that keep a plain pointer.
  void (*willDeallocate)(__CFRunLoopSource* source) = nullptr;
};

struct __CFRunLoopTimer : __CFObject {
  __CFRunLoopTimer(CFAbsoluteTime fireDate, CFTimeInterval interval, CFIndex order, CFRunLoopTimerCallBack callout,
                   const CFRunLoopTimerContext& context);
  ~__CFRunLoopTimer() override;

  CFAbsoluteTime fireDate;
  const CFTimeInterval interval;
  const CFIndex order;
  const CFRunLoopTimerCallBack callout;
  CFRunLoopTimerContext context;
  bool valid = true;
  bool firing = false;
  bool infoReleased = false;       // invalidation released the info (after a running callout)
  __CFRunLoop* loop = nullptr;     // the one loop it was added to (not retained)
  std::vector<std::string> modes;  // its modes in that loop
};

inline __CFRunLoop* __CFRunLoopCast(CFRunLoopRef rl) { return __CFCast<__CFRunLoop>(rl, kCFTypeIDRunLoop); }
inline __CFRunLoopSource* __CFRunLoopSourceCast(CFRunLoopSourceRef s) {
  return __CFCast<__CFRunLoopSource>(s, kCFTypeIDRunLoopSource);
}
inline __CFRunLoopTimer* __CFRunLoopTimerCast(CFRunLoopTimerRef t) {
  return __CFCast<__CFRunLoopTimer>(t, kCFTypeIDRunLoopTimer);
}

// With the lock held: removes the source from every loop and mode and
// answers the cancellations to call and the references to drop once the
// lock is released.
struct __CFRunLoopDetached {
  std::vector<std::pair<__CFRunLoopSource*, std::pair<__CFRunLoop*, std::string>>> cancels;  // each retained
  std::vector<CFTypeRef> releases;
  // Without the lock: the cancellations, then the releases.
  void Finish();
};
void __CFRunLoopSourceDetachAllLocked(__CFRunLoopSource* source, __CFRunLoopDetached& out);
// With the lock held: removes the timer from its loop.
void __CFRunLoopTimerDetachLocked(__CFRunLoopTimer* timer, __CFRunLoopDetached& out);
// With the lock held: wakes every loop that holds the source.
void __CFRunLoopSourceWakeLoopsLocked(const __CFRunLoopSource* source);
// A file-descriptor source's descriptor and the callbacks it waits for
// (0 when it waits for none); defined with the descriptors.
int __CFFileDescriptorPollEventsLocked(const __CFFileDescriptor* f, short* events);
// Serves the events poll answered, on the loop's thread, without the lock.
void __CFFileDescriptorHandle(__CFFileDescriptor* f, short revents);

#endif
