// The common state of a resolution: its outcome, where to report it, and
// the time-out timer on the client's run loop.
#include <Core/DMServiceResolver.h>

#include "support/DMCFSlots.h"
#include "resolution/DMResolverTimer.h"

#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>

#include <cerrno>
#include <utility>
#include <vector>

extern "C" {
// Holds the state of one resolution and tells the delegate how it ended. resolveService() records
// the request and clears the previous outcome, then setupTimer() can arm the time-out, which needs
// the run loop, modes and seconds stored before it. An outcome is kept as resolved info with a
// device, or as an error dictionary, and Finish() calls the delegate. One recursive lock guards
// this state, so locked methods can call the locked setters. A pending timer owns a reference to
// the resolver, which therefore lives until the timer is invalidated.
const CFStringRef kDMErrorCode = CFSTR("DMErrorCode");
const CFStringRef kDMErrorDescription = CFSTR("DMErrorDescription");
}

namespace {

OBJC_REGISTER_CLASS(kADMBaseServiceResolver, {"ADMBaseServiceResolver", nullptr, nullptr, {"IDMLock"}, {}});

const void* RetainResolver(const void* info) {
  static_cast<objc::Object*>(const_cast<void*>(info))->retain();
  return info;
}
void ReleaseResolver(const void* info) {
  static_cast<objc::Object*>(const_cast<void*>(info))->release();  // CF's release callback: the timer lets go
}

void TimeoutCallback(CFRunLoopTimerRef, void* info) { static_cast<ADMBaseServiceResolver*>(info)->timeoutDidFire(); }

using dmcore::Replace;

}  // namespace

CFRunLoopTimerRef dmcore::ResolverTimerCreate(ADMBaseServiceResolver* resolver, double seconds,
                                              CFRunLoopTimerCallBack callback) {
  // The timer retains the resolver through this context and releases it when invalidated, so the
  // callback cannot meet a destroyed object. The interval of 0 below makes it fire once.
  CFRunLoopTimerContext context = {0, resolver, RetainResolver, ReleaseResolver, nullptr};
  return CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + seconds, 0, 0, 0, callback, &context);
}

ADMBaseServiceResolver::~ADMBaseServiceResolver() {
  // The derived parts are already destroyed at this point, so this runs the stop() of this class
  // and not an override.
  if (_isResolving) stop();
  removeTimer();
}

CFStringRef ADMBaseServiceResolver::connectionType() {
  throw objc::NSException(objc::NSInvalidArgumentException,
                          "ADMBaseServiceResolver: connectionType is given by the resolver classes");
}

int ADMBaseServiceResolver::lock() {
  _lock.lock();
  return 0;
}
int ADMBaseServiceResolver::unlock() {
  _lock.unlock();
  return 0;
}
// Does not block: EBUSY means another thread holds the lock. The thread that already holds it can
// take it again, and each success needs its own unlock().
int ADMBaseServiceResolver::trylock() { return _lock.try_lock() ? 0 : EBUSY; }

ADMServiceResolverDelegate* ADMBaseServiceResolver::delegate() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _delegate;
}

void ADMBaseServiceResolver::setDelegate(ADMServiceResolverDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _delegate = delegate;
}

// Leaves the service info to the derived class and starts no timer. Clearing the last error
// matters for repeated use, since the threaded resolver reads a remaining error as a failed
// attempt.
void ADMBaseServiceResolver::resolveService(ADMServiceInfo*, double timeout, CFArrayRef parameters,
                                            CFRunLoopRef runLoop, CFSetRef modes) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  setLastError(nullptr);
  _isResolving = true;
  setRunLoop(runLoop);
  setModes(modes);
  _timeout = timeout;
  setParameters(parameters);
  setResolvedInfo(nullptr, nullptr);
}

void ADMBaseServiceResolver::stop() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _isResolving = false;
  removeTimer();
}

// The caller owns the copy, which stays unchanged when a later resolution replaces the stored
// dictionary. NULL means nothing has been resolved.
CFDictionaryRef ADMBaseServiceResolver::copyResolvedInfo() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _resolvedInfo ? CFDictionaryCreateCopy(nullptr, _resolvedInfo) : nullptr;
}

CFDictionaryRef ADMBaseServiceResolver::copyLastError() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _lastError ? CFDictionaryCreateCopy(nullptr, _lastError) : nullptr;
}

ADMDeviceBase* ADMBaseServiceResolver::resolvedDevice() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _device;
}

void ADMBaseServiceResolver::setLastError(CFDictionaryRef error) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  Replace(_lastError, error);
}

// Packs both values into a dictionary, so a time-out is stored as DMErrorCode -1 with its text.
// The description must not be NULL, because the dictionary retains its values.
void ADMBaseServiceResolver::setLastError(int code, CFStringRef description) {
  TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &code));
  const void* keys[] = {kDMErrorCode, kDMErrorDescription};
  const void* values[] = {number.get(), description};
  TRVCFOwner<CFDictionaryRef> error(
      CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  setLastError(error.get());
}

// Both change under one lock hold, so the pair stays consistent for a caller that holds lock()
// while reading them. Passing NULL for both clears the outcome.
void ADMBaseServiceResolver::setResolvedInfo(CFDictionaryRef info, ADMDeviceBase* device) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  Replace(_resolvedInfo, info);
  _device = ObjectOwner<ADMDeviceBase>::Retained(device);
}

void ADMBaseServiceResolver::setResolving(bool resolving) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _isResolving = resolving;
}

bool ADMBaseServiceResolver::isResolving() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _isResolving;
}

void ADMBaseServiceResolver::setParameters(CFArrayRef parameters) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  Replace(_parameters, parameters);
}

CFArrayRef ADMBaseServiceResolver::copyParameters() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _parameters ? static_cast<CFArrayRef>(CFRetain(_parameters)) : nullptr;
}

void ADMBaseServiceResolver::setModes(CFSetRef modes) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Copied, not retained, so a client that later changes a mutable set does not alter the modes in
  // use.
  _modes.reset(modes ? CFSetCreateCopy(nullptr, modes) : nullptr);
}

CFSetRef ADMBaseServiceResolver::copyModes() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _modes ? CFSetCreateCopy(nullptr, _modes) : nullptr;
}

void ADMBaseServiceResolver::setRunLoop(CFRunLoopRef runLoop) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  Replace(_runLoop, runLoop);
}

CFRunLoopRef ADMBaseServiceResolver::runLoop() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _runLoop;
}

void ADMBaseServiceResolver::setTimeout(double seconds) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _timeout = seconds;
}

double ADMBaseServiceResolver::timeout() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _timeout;
}

void ADMBaseServiceResolver::setupTimer() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Without a run loop or a mode there is nowhere to fire, so no timer is armed and the resolution
  // has no time limit.
  if (!_runLoop || !_modes || CFSetGetCount(_modes) == 0) return;
  removeTimer();
  _timer.reset(dmcore::ResolverTimerCreate(this, _timeout, TimeoutCallback));
  const CFIndex count = CFSetGetCount(_modes);
  std::vector<const void*> modes(static_cast<size_t>(count));
  CFSetGetValues(_modes, modes.data());
  // It is the same timer in each mode, so it fires once, in whichever of them the loop is running.
  for (const void* mode : modes)
    CFRunLoopAddTimer(_runLoop, _timer, static_cast<CFStringRef>(mode));
}

void ADMBaseServiceResolver::removeTimer() {
  TRVCFOwner<CFRunLoopTimerRef> timer;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // Taken out under the lock but invalidated after it. Invalidating may drop the last reference
    // to the resolver, whose destructor would then destroy a mutex that is still held.
    std::swap(timer, _timer);
  }
  if (!timer) return;
  // Invalidating lets go of the timer's reference to this resolver.
  CFRunLoopTimerInvalidate(timer);
}

void ADMBaseServiceResolver::timeoutDidFire() {
  // removeTimer() gives back the timer's reference, which may be the last, so this one keeps the
  // object alive through Finish().
  retain();
  removeTimer();
  // Ended before the error is stored, so a worker that checks isResolving() under the lock does
  // not overwrite the time-out with its late result.
  setResolving(false);
  setLastError(-1, CFSTR("Resolving timed out."));
  Finish();
  release();
}

void ADMBaseServiceResolver::Finish() {
  retain();
  // delegate() has released the lock by the time the call is made, so the delegate can use the
  // resolver freely. The extra reference covers a delegate that releases the resolver during the
  // call.
  if (ADMServiceResolverDelegate* target = delegate()) target->serviceResolverDidFinish(this);
  release();
}
