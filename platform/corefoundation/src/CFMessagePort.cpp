// Message ports inside one process: a registry of local ports by name, a
// bounded queue per local port, delivery through the port's run-loop source.
#include <CoreFoundation/CFMessagePort.h>

#include "CFRunLoopInternal.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The answer a waiting sender takes (or leaves, when it gave up).
struct Reply {
  // Guards the fields below. The queued message and the waiting sender share this object, so it
  // outlives whichever of them finishes first.
  std::mutex lock;
  std::condition_variable done;
  bool answered = false;
  bool portWentAway = false;
  CFDataRef data = nullptr;  // owned
  // Frees an answer nobody took, such as one that arrives after the sender timed out.
  ~Reply() {
    if (data) CFRelease(data);
  }
};

struct Message {
  SInt32 msgid;
  CFDataRef data;  // owned, may be null
  // Null when the sender wants no answer.
  std::shared_ptr<Reply> reply;
};

}  // namespace

struct __CFMessagePort : __CFObject {
  __CFMessagePort(bool isRemote, CFStringRef portName)
      : __CFObject(kCFTypeIDMessagePort),
        remote(isRemote),
        name(portName ? CFStringCreateCopy(nullptr, portName) : nullptr),
        key(portName ? __CFStringToUTF8(portName) : std::string()) {}
  ~__CFMessagePort() override;

  const bool remote;
  const CFStringRef name;  // owned
  const std::string key;
  // Tells apart ports that used the same name one after the other; numbers are not reused. It
  // stays 0 until the port is registered or has found its target.
  uint64_t serial = 0;  // a local port's registration; a remote port's target

  std::mutex lock;  // guards what follows
  // Signalled when a message leaves the queue or the port becomes invalid; senders facing a full
  // queue wait on it.
  std::condition_variable room;
  bool valid = true;
  // Set by the first invalidation even when no callback is there yet, so repeated invalidation
  // does not call it again.
  bool invalidationCalled = false;
  CFMessagePortInvalidationCallBack invalidation = nullptr;
  // Local ports only.
  CFMessagePortCallBack callout = nullptr;
  CFMessagePortContext context{};
  std::deque<Message> queue;
  __CFRunLoopSource* source = nullptr;  // not retained: the source retains the port
};

namespace {

// The lock and the map are allocated once and not deleted, so they stay usable for ports that are
// released while static objects are being destroyed.
std::mutex& PortRegistryLock() {
  static auto* lock = new std::mutex();
  return *lock;
}
std::map<std::string, __CFMessagePort*>& PortRegistry() {  // local ports by name, not retained
  static auto* ports = new std::map<std::string, __CFMessagePort*>();
  return *ports;
}
uint64_t gNextSerial = 1;  // under the registry lock

CFMessagePortRef Ref(__CFMessagePort* p) { return reinterpret_cast<CFMessagePortRef>(static_cast<__CFObject*>(p)); }
__CFMessagePort* Cast(CFMessagePortRef p) { return __CFCast<__CFMessagePort>(p, kCFTypeIDMessagePort); }

// The local port a remote port speaks to, retained; null when it is gone.
__CFMessagePort* Target(const __CFMessagePort* remote) {
  std::lock_guard<std::mutex> guard(PortRegistryLock());
  auto found = PortRegistry().find(remote->key);
  // If a port with serial 5 goes away and another takes its name with serial 6, a remote made for
  // 5 finds nothing here instead of talking to the newcomer.
  if (found == PortRegistry().end() || found->second->serial != remote->serial) return nullptr;
  // The map holds no reference, so the port found may already be on its way out, in which case the
  // retain fails. Its memory is still there, because the destructor must first pass Unregister,
  // which needs the lock held here.
  return __CFTryRetain(found->second) ? found->second : nullptr;
}

// Compares the pointer as well as the name, so a port that lost the race for a name, or has none,
// cannot remove another port's entry.
void Unregister(__CFMessagePort* local) {
  std::lock_guard<std::mutex> guard(PortRegistryLock());
  auto found = PortRegistry().find(local->key);
  if (found != PortRegistry().end() && found->second == local) PortRegistry().erase(found);
}

// Drops undelivered messages; their waiting senders learn that the port went.
void DropQueue(std::deque<Message>& queue) {
  for (Message& m : queue) {
    if (m.data) CFRelease(m.data);
    if (m.reply) {
      std::lock_guard<std::mutex> guard(m.reply->lock);
      m.reply->portWentAway = true;
      m.reply->done.notify_all();
    }
  }
  queue.clear();
}

// Takes the port's lock itself, so the caller must not hold it. The port keeps only a plain
// pointer to its source, so the retain can fail while the source is being destroyed. The caller
// releases the result.
__CFRunLoopSource* RetainedSource(__CFMessagePort* local) {
  std::lock_guard<std::mutex> guard(local->lock);
  return local->source && __CFTryRetain(local->source) ? local->source : nullptr;
}

// The source's perform: delivers the queued messages in order.
void Deliver(void* info) {
  auto* port = static_cast<__CFMessagePort*>(info);
  for (;;) {
    Message m;
    void* portInfo;
    {
      std::lock_guard<std::mutex> guard(port->lock);
      if (!port->valid || port->queue.empty()) return;
      m = std::move(port->queue.front());
      port->queue.pop_front();
      // The slot just freed may let a sender blocked on a full queue go on.
      port->room.notify_all();
      portInfo = port->context.info;
    }
    CFDataRef answer = port->callout ? port->callout(Ref(port), m.msgid, m.data, portInfo) : nullptr;
    if (m.data) CFRelease(m.data);
    if (m.reply) {
      std::lock_guard<std::mutex> guard(m.reply->lock);
      // Ownership of the callback's result passes to the reply; without a waiting sender it is
      // released below.
      m.reply->data = answer;
      m.reply->answered = true;
      m.reply->done.notify_all();
    } else if (answer) {
      CFRelease(answer);
    }
  }
}

void ForgetPortSource(__CFRunLoopSource* source) {
  auto* port = static_cast<__CFMessagePort*>(source->context.info);
  std::lock_guard<std::mutex> guard(port->lock);
  // A replacement source may have been made while this one was being destroyed; the test keeps the
  // port's pointer to it.
  if (port->source == source) port->source = nullptr;
}

const void* RetainPort(const void* info) { return CFRetain(info); }
void ReleasePort(const void* info) { CFRelease(info); }

// A zero, negative or NaN timeout means now, so the caller tries once without waiting. The cap
// keeps a huge timeout from overflowing the clock's tick count.
Clock::time_point Deadline(CFTimeInterval seconds) {
  if (!(seconds > 0.0)) return Clock::now();
  if (seconds > 1.0e9) seconds = 1.0e9;
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Waits for the answer; runs the calling thread's loop in the reply mode
// when that loop serves the port there.
SInt32 AwaitReply(Reply& reply, CFRunLoopSourceRef source, CFStringRef replyMode, CFTimeInterval rcvTimeout,
                  CFDataRef* returnData) {
  const Clock::time_point deadline = Deadline(rcvTimeout);
  CFRunLoopRef here = CFRunLoopGetCurrent();
  // Each pass looks at the reply first, so an answer that is already there wins over an expired
  // deadline, and a spurious wakeup does no harm.
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(reply.lock);
      if (reply.answered) {
        // The caller becomes owner of the data, or it is released when the caller passed no place
        // for it. Clearing the field keeps ~Reply from releasing it again.
        if (returnData)
          *returnData = reply.data;
        else if (reply.data)
          CFRelease(reply.data);
        reply.data = nullptr;
        return kCFMessagePortSuccess;
      }
      if (reply.portWentAway) return kCFMessagePortBecameInvalidError;
      if (Clock::now() >= deadline) return kCFMessagePortReceiveTimeout;
      // If this thread's loop serves the port in this mode, blocking here would stop the very
      // delivery being waited for, so the loop is run instead. Otherwise another thread must
      // deliver, and waiting on the condition is enough.
      if (!source || !CFRunLoopContainsSource(here, source, replyMode)) {
        reply.done.wait_until(guard, deadline);
        continue;
      }
    }
    // The reply's lock is released by now; Deliver may run inside this call on the same thread and
    // has to take it.
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    CFRunLoopRunInMode(replyMode, left > 0.0 ? left : 0.0, true);
  }
}

}  // namespace

// Runs when the last reference is gone, so the queue is emptied without the port's lock. The
// registry entry goes first, so new senders cannot find the port.
__CFMessagePort::~__CFMessagePort() {
  if (!remote) {
    Unregister(this);
    DropQueue(queue);
    if (context.release && context.info) context.release(context.info);
  }
  if (name) CFRelease(name);
}

extern "C" {

CFTypeID CFMessagePortGetTypeID(void) { return kCFTypeIDMessagePort; }

CFMessagePortRef CFMessagePortCreateLocal(CFAllocatorRef, CFStringRef name, CFMessagePortCallBack callout,
                                          CFMessagePortContext* context, Boolean* shouldFreeInfo) {
  // Stays true on failure, when the caller still has to free its info; cleared at the end once the
  // port has taken it over.
  if (shouldFreeInfo) *shouldFreeInfo = true;
  auto* port = new __CFMessagePort(false, name);
  port->callout = callout;  // set before any sender can find the port
  bool taken = false;
  {
    std::lock_guard<std::mutex> guard(PortRegistryLock());
    port->serial = gNextSerial++;
    // A port without a name gets a serial but no registry entry, so remote ports cannot find it.
    if (name) {
      auto inserted = PortRegistry().emplace(port->key, port);
      taken = !inserted.second;
    }
  }
  if (taken) {
    // The context has not been copied yet, so the destructor does not call the caller's release.
    delete port;  // its destructor leaves the registered port alone
    return nullptr;
  }
  if (context) {
    std::lock_guard<std::mutex> guard(port->lock);
    port->context = *context;
    if (port->context.retain && port->context.info)
      port->context.info = const_cast<void*>(port->context.retain(port->context.info));
  }
  if (shouldFreeInfo) *shouldFreeInfo = false;
  return Ref(port);
}

// Succeeds only if a local port has that name now. It remembers the serial and not the pointer, so
// it does not keep the local port alive.
CFMessagePortRef CFMessagePortCreateRemote(CFAllocatorRef, CFStringRef name) {
  if (!name) return nullptr;
  auto* port = new __CFMessagePort(true, name);
  {
    std::lock_guard<std::mutex> guard(PortRegistryLock());
    auto found = PortRegistry().find(port->key);
    if (found != PortRegistry().end()) {
      port->serial = found->second->serial;
      return Ref(port);
    }
  }
  delete port;
  return nullptr;
}

Boolean CFMessagePortIsRemote(CFMessagePortRef ms) {
  __CFMessagePort* p = Cast(ms);
  return p && p->remote;
}

CFStringRef CFMessagePortGetName(CFMessagePortRef ms) {
  __CFMessagePort* p = Cast(ms);
  return p ? p->name : nullptr;
}

void CFMessagePortGetContext(CFMessagePortRef ms, CFMessagePortContext* context) {
  __CFMessagePort* p = Cast(ms);
  if (!p || !context) return;
  std::lock_guard<std::mutex> guard(p->lock);
  *context = p->context;
}

void CFMessagePortInvalidate(CFMessagePortRef ms) {
  __CFMessagePort* p = Cast(ms);
  if (!p) return;
  // Invalidating the source or running the callback may drop the last outside reference; this one
  // keeps the port usable to the end.
  CFRetain(ms);
  // Unregistering comes first so that new senders stop finding the port; those that already hold
  // it see valid turn false below.
  if (!p->remote) Unregister(p);
  std::deque<Message> dropped;
  CFMessagePortInvalidationCallBack callback = nullptr;
  {
    std::lock_guard<std::mutex> guard(p->lock);
    p->valid = false;
    // The queue is swapped out so that its messages are released and their senders woken without
    // the port's lock.
    dropped.swap(p->queue);
    p->room.notify_all();
    if (!p->invalidationCalled) {
      p->invalidationCalled = true;
      callback = p->invalidation;
    }
  }
  DropQueue(dropped);
  if (!p->remote) {
    if (__CFRunLoopSource* source = RetainedSource(p)) {
      CFRunLoopSourceInvalidate(reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(source)));
      CFRelease(source);
    }
  }
  void* info;
  {
    std::lock_guard<std::mutex> guard(p->lock);
    info = p->context.info;
  }
  if (callback) callback(ms, info);
  CFRelease(ms);
}

Boolean CFMessagePortIsValid(CFMessagePortRef ms) {
  __CFMessagePort* p = Cast(ms);
  if (!p) return false;
  {
    std::lock_guard<std::mutex> guard(p->lock);
    if (!p->valid) return false;
  }
  // A remote port is valid only while its target is registered and valid too, so the answer can
  // turn false without a call on the remote itself.
  if (!p->remote) return true;
  __CFMessagePort* local = Target(p);
  if (!local) return false;
  bool valid;
  {
    std::lock_guard<std::mutex> guard(local->lock);
    valid = local->valid;
  }
  CFRelease(Ref(local));
  return valid;
}

CFMessagePortInvalidationCallBack CFMessagePortGetInvalidationCallBack(CFMessagePortRef ms) {
  __CFMessagePort* p = Cast(ms);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> guard(p->lock);
  return p->invalidation;
}

void CFMessagePortSetInvalidationCallBack(CFMessagePortRef ms, CFMessagePortInvalidationCallBack callout) {
  __CFMessagePort* p = Cast(ms);
  if (!p) return;
  bool callNow;
  void* info;
  {
    std::lock_guard<std::mutex> guard(p->lock);
    p->invalidation = callout;
    callNow = !p->valid && callout;
    info = p->context.info;
  }
  // A port that is already invalid calls the new callback at once.
  if (callNow) callout(ms, info);
}

// Queues a copy of the message on the target, signals its source, and with a reply mode waits for
// the answer. Without one it returns success once the message is queued and leaves returnData
// untouched. Room in the queue and the answer have separate timeouts.
SInt32 CFMessagePortSendRequest(CFMessagePortRef remote, SInt32 msgid, CFDataRef data, CFTimeInterval sendTimeout,
                                CFTimeInterval rcvTimeout, CFStringRef replyMode, CFDataRef* returnData) {
  __CFMessagePort* p = Cast(remote);
  if (!p || !p->remote) return kCFMessagePortIsInvalid;
  {
    std::lock_guard<std::mutex> guard(p->lock);
    if (!p->valid) return kCFMessagePortIsInvalid;
  }
  __CFMessagePort* local = Target(p);
  if (!local) return kCFMessagePortIsInvalid;
  Message m{msgid, data ? CFDataCreateCopy(nullptr, data) : nullptr, nullptr};
  if (replyMode) m.reply = std::make_shared<Reply>();
  // Kept apart from the message, which is moved into the queue below.
  std::shared_ptr<Reply> reply = m.reply;
  SInt32 result = kCFMessagePortSuccess;
  {
    std::unique_lock<std::mutex> guard(local->lock);
    const Clock::time_point deadline = Deadline(sendTimeout);
    while (local->valid && local->queue.size() >= kCFMessagePortQueueLimit) {
      // A timeout ends the wait, but the tests below look again, so room that appeared at the last
      // moment is still used.
      if (local->room.wait_until(guard, deadline) == std::cv_status::timeout) break;
    }
    if (!local->valid) {
      result = kCFMessagePortIsInvalid;
    } else if (local->queue.size() >= kCFMessagePortQueueLimit) {
      result = kCFMessagePortSendTimeout;
    } else {
      local->queue.push_back(std::move(m));
      // Moving copies the raw pointer, so it is cleared here; otherwise the release below would
      // free data the queue now owns.
      m.data = nullptr;
    }
  }
  if (m.data) CFRelease(m.data);
  // No source yet is not an error: the message stays queued, and the source starts out signalled
  // when it is created.
  __CFRunLoopSource* source = result == kCFMessagePortSuccess ? RetainedSource(local) : nullptr;
  CFRunLoopSourceRef sourceRef = reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(source));
  if (source) CFRunLoopSourceSignal(sourceRef);
  if (result == kCFMessagePortSuccess && reply)
    result = AwaitReply(*reply, sourceRef, replyMode, rcvTimeout, returnData);
  if (source) CFRelease(source);
  CFRelease(Ref(local));
  return result;
}

// A port has one live source at a time: a second call returns the same one retained, and its order
// argument has no effect. The caller owns the reference.
CFRunLoopSourceRef CFMessagePortCreateRunLoopSource(CFAllocatorRef, CFMessagePortRef local, CFIndex order) {
  __CFMessagePort* p = Cast(local);
  if (!p || p->remote) return nullptr;
  std::lock_guard<std::mutex> guard(p->lock);
  if (!p->valid) return nullptr;
  if (p->source && __CFTryRetain(p->source)) {
    return reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(p->source));
  }
  CFRunLoopSourceContext context{};
  // The source retains the port through these callbacks, while the port's pointer back is not
  // retained, which avoids a cycle. ForgetPortSource clears that pointer when the source dies.
  context.info = p;
  context.retain = RetainPort;
  context.release = ReleasePort;
  context.perform = Deliver;
  auto* source = new __CFRunLoopSource(order, context);
  source->willDeallocate = ForgetPortSource;
  p->source = source;
  // Messages sent before the source existed wait for its first pass.
  if (!p->queue.empty()) source->signalled = true;
  return reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(source));
}

}  // extern "C"
