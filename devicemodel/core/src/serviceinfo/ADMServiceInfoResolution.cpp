// Resolving a service info: run-loop scheduling, the delegate, and the
// resolver whose outcome decides the service's state.
#include "serviceinfo/ADMServiceInfoImp.h"

#include <Core/DMDiscovery.h>
#include <Core/DMLog.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include <utility>
#include <vector>

namespace {

// Runs one resolution at a time for a service info and turns its outcome into state, properties
// and device. A start schedules the service info if needed, tells the delegate and hands the
// resolver a run loop with its modes. The resolver reports back through
// serviceResolverDidFinish(), which detaches it, applies the result under both locks and calls the
// delegate with neither of them taken. stop() ends a resolution early, without a delegate call or
// a change of state.
void ResolutionLog(CFStringRef format, CFTypeRef first, CFTypeRef second = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(CFSTR("debug"), format, first, second);
}

bool IsVendorAccepted(CFDictionaryRef info) {
  // This test has to agree with the one in ApplyResolvedSpec(); otherwise the delegate would hear
  // of a success while the state says rejected.
  CFTypeRef vendor = info ? CFDictionaryGetValue(info, kVendorNameProp) : nullptr;
  return vendor && CFGetTypeID(vendor) == CFStringGetTypeID() &&
         CFStringCompare(static_cast<CFStringRef>(vendor), CFSTR("varnholt"), kCFCompareCaseInsensitive) ==
             kCFCompareEqualTo;
}

}  // namespace

ADMServiceInfoDelegate* ADMServiceInfoImp::delegate() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _delegate;
}

void ADMServiceInfoImp::setDelegate(ADMServiceInfoDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // The delegate is a plain pointer and is not retained, so it has to be cleared here before the
  // delegate goes away.
  _delegate = delegate;
}

void ADMServiceInfoImp::Unschedule() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_runLoop) return;
  if (_runLoopModes) {
    const CFIndex count = CFSetGetCount(_runLoopModes);
    std::vector<const void*> modes(static_cast<size_t>(count));
    CFSetGetValues(_runLoopModes, modes.data());
    // The port leaves the run loop before the set is emptied, because the vector only borrows the
    // mode strings that the set keeps alive.
    for (const void* mode : modes)
      CFRunLoopRemoveSource(_runLoop, _stubPort, static_cast<CFStringRef>(mode));
    CFSetRemoveAllValues(_runLoopModes);
  }
  _runLoop.reset();
}

void ADMServiceInfoImp::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  if (!runLoop) runLoop = CFRunLoopGetCurrent();
  if (!mode) mode = kCFRunLoopDefaultMode;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // One run loop at a time: moving to another takes the port out of all modes of the old one
  // first.
  if (_runLoop && _runLoop != runLoop) Unschedule();
  if (!_runLoop) _runLoop = TRVCFOwner<CFRunLoopRef>::Retained(runLoop);
  if (!_runLoopModes) _runLoopModes.reset(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  CFSetAddValue(_runLoopModes, mode);
  // Scheduling the same mode twice is harmless, as neither the set nor the run loop takes a
  // duplicate.
  CFRunLoopAddSource(_runLoop, _stubPort, mode);
}

void ADMServiceInfoImp::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // Unlike in scheduleInRunLoop(), a null run loop or mode does not stand for a default here; it
  // removes nothing.
  if (_runLoop && runLoop == _runLoop && mode && _runLoopModes && CFSetContainsValue(_runLoopModes, mode)) {
    CFRunLoopRemoveSource(_runLoop, _stubPort, mode);
    CFSetRemoveValue(_runLoopModes, mode);
  }
  // With the last mode gone the run loop is forgotten, so the next resolution schedules on its
  // calling thread's run loop.
  if (_runLoop && (!_runLoopModes || CFSetGetCount(_runLoopModes) == 0)) _runLoop.reset();
}

void ADMServiceInfoImp::resolveWithTimeout(double seconds) {
  CFStringRef type = connectionType();
  CFTypeRef parameters = type ? CFDictionaryGetValue(ADMBaseDiscovery::connectionTypeToParametersMap(), type) : nullptr;
  resolveServiceWithParameters(static_cast<CFArrayRef>(parameters), seconds);
}

void ADMServiceInfoImp::resolveServiceWithParameters(CFArrayRef parameters, double seconds) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  // While a resolver is at work, a further request is dropped without telling the delegate, and
  // its parameters and time-out are not used.
  if (_resolver) return;
  if (!_runLoop) scheduleInRunLoop(nullptr, nullptr);
  if (_delegate) _delegate->serviceInfoWillResolve(this);
  ADMBaseServiceResolver* resolver =
      ADMServiceResolver::sharedFactory()->newServiceResolverWithConnectionType(connectionType());
  if (!resolver) return;
  // Stored before the start, so that a resolver finishing at once is found and detached by stop().
  _resolver = resolver;
  // Kept across a start that finishes at once.
  auto kept = ObjectOwner<ADMBaseServiceResolver>::Retained(resolver);
  resolver->setDelegate(this);
  // The resolver gets a snapshot of the modes; later scheduling does not alter it.
  TRVCFOwner<CFSetRef> modes(CFSetCreateCopy(nullptr, _runLoopModes));
  resolver->resolveService(this, seconds, parameters, _runLoop, modes);
}

void ADMServiceInfoImp::stop() {
  ObjectOwner<ADMBaseServiceResolver> resolver;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // The exchange under the lock lets just one caller have the resolver, so a second stop() finds
    // nothing to do. The rest runs after the lock is released.
    resolver.reset(std::exchange(_resolver, nullptr));
  }
  if (!resolver) return;
  // Cleared before the resolver is stopped, so that stopping it is not reported back as a finish.
  resolver->setDelegate(nullptr);
  resolver->stop();
}

void ADMServiceInfoImp::serviceResolverDidFinish(ADMBaseServiceResolver* resolver) {
  // The resolver may hold the last reference to this service info.
  auto self = ObjectOwner<ADMServiceInfoImp>::Retained(this);
  auto kept = ObjectOwner<ADMBaseServiceResolver>::Retained(resolver);
  // Empties _resolver first, so the delegate may start a new resolution from its callback. The
  // results below are still readable because kept holds the resolver.
  stop();
  TRVCFOwner<CFDictionaryRef> error(resolver->copyLastError());
  TRVCFOwner<CFDictionaryRef> info(resolver->copyResolvedInfo());
  ADMDeviceBase* found = resolver->resolvedDevice();
  const bool accepted = !error && IsVendorAccepted(info);
  ADMServiceInfoDelegate* delegate = nullptr;
  {
    // setDevice() needs the device lock; taking it only there, inside the property lock, would
    // reverse the lock order. Holding both also makes state, names and device change together.
    std::lock_guard<std::recursive_mutex> deviceGuard(_deviceLock);
    std::lock_guard<std::recursive_mutex> guard(_lock);
    if (accepted) {
      ApplyResolvedSpec(info);
      setDevice(found);
    } else {
      _state = kDMServiceStateRejected;
      setDevice(nullptr);
    }
    delegate = _delegate;
  }
  // Only now may the resolver go: found was not retained here, and setDevice() has taken its own
  // reference.
  kept.reset();
  if (accepted) {
    if (delegate) delegate->serviceInfoDidResolve(this);
    ResolutionLog(CFSTR("ServiceInfo: resolved service info for device '%@' device"), uri());
  } else {
    // The error is null when the resolver succeeded but the vendor was not accepted.
    if (delegate) delegate->serviceInfoDidNotResolve(this, error);
    ResolutionLog(CFSTR("ServiceInfo: cannot resolve service info for device '%@' (error %@)"), uri(), error.get());
  }
}
