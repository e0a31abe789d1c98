// Resolution on a detached worker thread: attempts once a second until one
// succeeds or the resolution ends, then a dispatch to the client's run loop.
#include <Core/DMServiceResolver.h>

#include <Core/DMLog.h>
#include <Core/DMServiceInfo.h>

#include "resolution/DMResolverTimer.h"

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <pthread.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

// Runs findService(), supplied by a derived class, on a worker thread so that the client's thread
// does not wait. The last error is the signal between them: an attempt that leaves none has
// succeeded. The worker then puts a short timer on the client's run loop, and its callback tells
// the delegate there. The time-out timer runs alongside on the same loop, and stop() or a time-out
// ends the retries.
OBJC_REGISTER_CLASS(kADMThreadedServiceResolver,
                    {"ADMThreadedServiceResolver", "ADMBaseServiceResolver", nullptr, {}, {}});

constexpr unsigned kRetryMicroseconds = 1000000;
constexpr double kDispatchDelay = 0.001;

void DispatchCallback(CFRunLoopTimerRef, void* info) {
  static_cast<ADMThreadedServiceResolver*>(info)->handleDispatchTimer();
}

bool HasError(ADMBaseServiceResolver* resolver) {
  TRVCFOwner<CFDictionaryRef> error(resolver->copyLastError());
  return error.get() != nullptr;
}

}  // namespace

ADMThreadedServiceResolver::~ADMThreadedServiceResolver() = default;

void ADMThreadedServiceResolver::resolveService(ADMServiceInfo* info, double timeout, CFArrayRef parameters,
                                                CFRunLoopRef runLoop, CFSetRef modes) {
  ADMBaseServiceResolver::resolveService(info, timeout, parameters, runLoop, modes);
  // Has to follow the base call, which stores the run loop, modes and seconds that the timer is
  // built from.
  setupTimer();
  setServiceInfo(info);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto threadReference = ObjectOwner<ADMThreadedServiceResolver>::Retained(this);
  // Set before the thread starts: a quick worker could otherwise find isValid() false and skip its
  // dispatch.
  _resolvingThread = true;
  pthread_t thread;
  const int failure = pthread_create(&thread, &attributes, DMServiceResolvingProc, threadReference.get());
  pthread_attr_destroy(&attributes);
  if (failure == 0) {
    threadReference.take();  // the thread's now: DMServiceResolvingProc adopts it
    return;
  }
  _resolvingThread = false;
  if (DMIsLoggingEnabled()) DMFLog(CFSTR("errors"), CFSTR("ServiceResolver: system error, cannot create work thread."));
  // No worker exists to report this, so the delegate is told from here, before resolveService()
  // returns.
  setLastError(failure, CFSTR("System error, cannot create work thread."));
  Finish();
}

void ADMThreadedServiceResolver::stop() {
  ADMBaseServiceResolver::stop();
  _resolvingThread = false;
}

void ADMThreadedServiceResolver::findService() {
  throw objc::NSException(objc::NSInvalidArgumentException,
                          "ADMThreadedServiceResolver: findService is given by the resolver classes");
}

bool ADMThreadedServiceResolver::isValid() { return _resolvingThread; }

ADMServiceInfo* ADMThreadedServiceResolver::serviceInfo() {
  lock();
  ADMServiceInfo* info = _serviceInfo;
  unlock();
  return info;
}

void ADMThreadedServiceResolver::setServiceInfo(ADMServiceInfo* info) {
  auto held = ObjectOwner<ADMServiceInfo>::Retained(info);
  lock();
  // The old service info moves into `held` and is released after unlock(), so its destructor does
  // not run under the lock.
  std::swap(_serviceInfo, held);
  unlock();
  // `held` lets the previous service info go outside the lock.
}

void ADMThreadedServiceResolver::handleDispatchTimer() { Finish(); }

void* ADMThreadedServiceResolver::DMServiceResolvingProc(void* argument) {
  ObjectOwner<ADMThreadedServiceResolver> resolver(static_cast<ADMThreadedServiceResolver*>(argument));
  for (;;) {
    resolver->findService();
    // An attempt without an error ends the loop. After a failure, a stop or time-out is noticed
    // once the one-second sleep is over, not at once.
    if (!HasError(resolver)) break;
    usleep(kRetryMicroseconds);
    if (!resolver->isResolving()) break;
  }
  // After a time-out the error is set and timeoutDidFire() has already told the delegate, so
  // nothing is dispatched a second time.
  if (!HasError(resolver)) {
    CFRunLoopRef runLoop = resolver->runLoop();
    TRVCFOwner<CFSetRef> modes(resolver->copyModes());
    if (runLoop && modes) {
      TRVCFOwner<CFRunLoopTimerRef> timer(
          dmcore::ResolverTimerCreate(resolver.get(), kDispatchDelay, DispatchCallback));
      const CFIndex count = CFSetGetCount(modes);
      std::vector<const void*> names(static_cast<size_t>(count));
      CFSetGetValues(modes, names.data());
      for (const void* mode : names) {
        // stop() clears this flag, possibly while the loop is running, and the timer is then added
        // to no further modes.
        if (!resolver->isValid()) break;
        CFRunLoopAddTimer(runLoop, timer, static_cast<CFStringRef>(mode));
      }
    }
  }
  return nullptr;
}
