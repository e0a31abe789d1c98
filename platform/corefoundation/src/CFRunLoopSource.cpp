// Run-loop sources: made from a version-0 context, signalled from any
// thread, served by the loops that hold them.
#include <CoreFoundation/CFRunLoop.h>

#include "CFRunLoopInternal.h"

namespace {

CFRunLoopSourceRef Ref(__CFRunLoopSource* s) {
  return reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(s));
}

}  // namespace

__CFRunLoopSource::__CFRunLoopSource(CFIndex o, const CFRunLoopSourceContext& c)
    : __CFObject(kCFTypeIDRunLoopSource), order(o), context(c) {
  // Info becomes what retain returns, so perform and release later get that pointer, not
  // necessarily the caller's.
  if (context.retain && context.info) context.info = const_cast<void*>(context.retain(context.info));
}

__CFRunLoopSource::~__CFRunLoopSource() {
  // Runs while the descriptor and the info are still held, so the owner can drop its plain pointer
  // before anything is torn down.
  if (willDeallocate) willDeallocate(this);
  if (descriptor) CFRelease(descriptor);
  if (context.release && context.info) context.release(context.info);
}

extern "C" {

CFTypeID CFRunLoopSourceGetTypeID(void) { return kCFTypeIDRunLoopSource; }

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context) {
  if (!context || context->version != 0) return nullptr;
  return Ref(new __CFRunLoopSource(order, *context));
}

CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source) {
  __CFRunLoopSource* s = __CFRunLoopSourceCast(source);
  return s ? s->order : 0;
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
  __CFRunLoopSource* s = __CFRunLoopSourceCast(source);
  if (!s) return;
  // Keeps the source alive while Finish drops the references its loops held.
  CFRetain(source);
  __CFRunLoopDetached out;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (s->valid) {
      s->valid = false;
      // Wakes the loops before the detach empties this list; a loop asleep in poll() must notice
      // that its mode has changed or become empty.
      for (auto& [rl, mode] : s->scheduled)
        rl->Wake();
      __CFRunLoopSourceDetachAllLocked(s, out);
    }
  }
  out.Finish();
  CFRelease(source);
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) {
  return __CFRunLoopObjectIsValid(__CFRunLoopSourceCast(source));
}

void CFRunLoopSourceGetContext(CFRunLoopSourceRef source, CFRunLoopSourceContext* context) {
  __CFRunLoopSource* s = __CFRunLoopSourceCast(source);
  if (s && context) *context = s->context;
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
  __CFRunLoopSource* s = __CFRunLoopSourceCast(source);
  if (!s) return;
  // Set before the lock is taken: a loop about to sleep either sees the flag in Wait or is already
  // marked waiting and gets woken. DoSources clears the flag as it serves, so two signals before a
  // pass give one perform.
  s->signalled.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  __CFRunLoopSourceWakeLoopsLocked(s);
}

}  // extern "C"
