// File-descriptor sources: the run loop polls the descriptor while a
// callback type is enabled and calls back once per enabling.
#include <CoreFoundation/CFFileDescriptor.h>

#include "CFRunLoopInternal.h"

#include <poll.h>
#include <unistd.h>

// Starts with no callback type enabled. Enabling a type arms it, an event disarms it before the
// callout runs, and invalidation ends all of this for good.
struct __CFFileDescriptor : __CFObject {
  __CFFileDescriptor(int f, bool closes, CFFileDescriptorCallBack call, const CFFileDescriptorContext& c)
      : __CFObject(kCFTypeIDFileDescriptor), fd(f), closeOnInvalidate(closes), callout(call), context(c) {
    // The pointer returned by the retain callback replaces the original, and it is the one passed
    // to callouts and released at the end.
    if (context.retain && context.info) context.info = context.retain(context.info);
  }
  ~__CFFileDescriptor() override {
    // Still being valid means CFFileDescriptorInvalidate never ran, so the descriptor has not been
    // closed yet.
    if (valid && closeOnInvalidate) close(fd);
    if (context.release && context.info) context.release(context.info);
  }

  const int fd;
  const bool closeOnInvalidate;
  const CFFileDescriptorCallBack callout;
  CFFileDescriptorContext context;
  // Guarded by the run-loop lock.
  bool valid = true;
  CFOptionFlags enabled = 0;
  __CFRunLoopSource* source = nullptr;  // not retained: the source retains this object
};

namespace {

CFFileDescriptorRef Ref(__CFFileDescriptor* f) {
  return reinterpret_cast<CFFileDescriptorRef>(static_cast<__CFObject*>(f));
}

__CFFileDescriptor* Cast(CFFileDescriptorRef f) { return __CFCast<__CFFileDescriptor>(f, kCFTypeIDFileDescriptor); }

void ForgetDescriptorSource(__CFRunLoopSource* source) {
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  // Runs as the source goes away, to clear the unretained pointer back to it. The comparison
  // spares a newer source that may have taken its place.
  if (source->descriptor && source->descriptor->source == source) source->descriptor->source = nullptr;
}

}  // namespace

// The caller must hold the run-loop lock. An invalid object gives -1, a descriptor that poll
// ignores.
int __CFFileDescriptorPollEventsLocked(const __CFFileDescriptor* f, short* events) {
  *events = 0;
  if (!f->valid) return -1;
  if (f->enabled & kCFFileDescriptorReadCallBack) *events |= POLLIN;
  if (f->enabled & kCFFileDescriptorWriteCallBack) *events |= POLLOUT;
  return f->fd;
}

void __CFFileDescriptorHandle(__CFFileDescriptor* f, short revents) {
  CFOptionFlags types = 0;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    if (!f->valid) return;
    // Hang-ups and errors count as readable, so that the callout learns of them when it tries to
    // read.
    if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) types |= kCFFileDescriptorReadCallBack;
    if (revents & POLLOUT) types |= kCFFileDescriptorWriteCallBack;
    // Drops types disabled since the poll began. With both types enabled and only POLLIN reported,
    // reading is called back and disarmed while writing stays armed.
    types &= f->enabled;
    f->enabled &= ~types;
  }
  // Called without the lock, since a callout that enables itself again takes the same
  // non-recursive mutex. Disarming came first, so that new enabling is not lost.
  if (types && f->callout) f->callout(Ref(f), types, f->context.info);
}

extern "C" {

CFTypeID CFFileDescriptorGetTypeID(void) { return kCFTypeIDFileDescriptor; }

CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef, CFFileDescriptorNativeDescriptor fd,
                                           Boolean closeOnInvalidate, CFFileDescriptorCallBack callout,
                                           const CFFileDescriptorContext* context) {
  if (fd < 0) return nullptr;
  CFFileDescriptorContext c{};
  if (context) c = *context;
  return Ref(new __CFFileDescriptor(fd, closeOnInvalidate, callout, c));
}

CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef f) {
  __CFFileDescriptor* d = Cast(f);
  return d ? d->fd : -1;
}

void CFFileDescriptorGetContext(CFFileDescriptorRef f, CFFileDescriptorContext* context) {
  __CFFileDescriptor* d = Cast(f);
  if (d && context) *context = d->context;
}

void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef f, CFOptionFlags callBackTypes) {
  __CFFileDescriptor* d = Cast(f);
  if (!d) return;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  if (!d->valid) return;
  d->enabled |= callBackTypes & (kCFFileDescriptorReadCallBack | kCFFileDescriptorWriteCallBack);
  // A loop already waiting polls with the old set of events, so it is woken to pick up the new
  // one.
  if (d->source) __CFRunLoopSourceWakeLoopsLocked(d->source);
}

void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef f, CFOptionFlags callBackTypes) {
  __CFFileDescriptor* d = Cast(f);
  if (!d) return;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  d->enabled &= ~callBackTypes;
  if (d->source) __CFRunLoopSourceWakeLoopsLocked(d->source);
}

void CFFileDescriptorInvalidate(CFFileDescriptorRef f) {
  __CFFileDescriptor* d = Cast(f);
  if (!d) return;
  // Keeps the object alive to the end of this function, even if invalidating the source drops the
  // last other reference.
  CFRetain(f);
  CFRunLoopSourceRef source = nullptr;
  bool closes = false;
  {
    std::lock_guard<std::mutex> guard(__CFRunLoopLock());
    // Only the first call gets past this test, so the descriptor is closed at most once.
    if (d->valid) {
      d->valid = false;
      d->enabled = 0;
      closes = d->closeOnInvalidate;
      if (d->source && __CFTryRetain(d->source))
        source = reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(d->source));
    }
  }
  // Done outside the lock because dropping the source can lead to ForgetDescriptorSource, which
  // takes it.
  if (source) {
    CFRunLoopSourceInvalidate(source);
    CFRelease(source);
  }
  // Closing waits until the source is invalidated, as the system may hand the same number to
  // another file right away.
  if (closes) close(d->fd);
  CFRelease(f);
}

Boolean CFFileDescriptorIsValid(CFFileDescriptorRef f) { return __CFRunLoopObjectIsValid(Cast(f)); }

// A descriptor has one source at a time: while that one lives it is returned again with a new
// reference, and `order` is then ignored. An invalidated descriptor gives null.
CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(CFAllocatorRef, CFFileDescriptorRef f, CFIndex order) {
  __CFFileDescriptor* d = Cast(f);
  if (!d) return nullptr;
  std::lock_guard<std::mutex> guard(__CFRunLoopLock());
  if (!d->valid) return nullptr;
  // The source may be on its way out in another thread: reuse it only while
  // somebody still holds it.
  if (d->source && __CFTryRetain(d->source)) {
    return reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(d->source));
  }
  CFRunLoopSourceContext context{};
  auto* source = new __CFRunLoopSource(order, context);
  // The source's own reference keeps the descriptor object alive for as long as a run loop may use
  // it.
  source->descriptor = static_cast<__CFFileDescriptor*>(const_cast<void*>(CFRetain(Ref(d))));
  source->willDeallocate = ForgetDescriptorSource;
  d->source = source;
  return reinterpret_cast<CFRunLoopSourceRef>(static_cast<__CFObject*>(source));
}

}  // extern "C"
