// The discovering factory: one engine, its events relayed to the delegate
// and posted as notifications with the factory as the discovery.
#include <Core/DMDiscoveringFactory.h>

#include <Core/DMServiceInfo.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>

#include <cerrno>
#include <utility>

extern "C" {
// Wraps one discovery engine, built on first use from the channel names the object supplies, and
// passes operations on to it. The factory sets itself as the engine's delegate, so events come
// back here, go first to the client's delegate and are then posted, with the factory standing in
// for the engine as sender. A recursive mutex guards the engine and delegate pointers. Most
// forwarded operations retain the engine under that mutex and call it after letting go, while run
// loop scheduling keeps the mutex through the call. Changing the channel names swaps the engine
// for a new one.
const CFStringRef kDMDiscoveryWillStartNotification = CFSTR("DMDiscoveryWillStartNotification");
const CFStringRef kDMDiscoveryDidStopNotification = CFSTR("DMDiscoveryDidStopNotification");
const CFStringRef kDMDiscoveryDidFindServiceNotification = CFSTR("DMDiscoveryDidFindServiceNotification");
const CFStringRef kDMDiscoveryDidRemoveServiceNotification = CFSTR("DMDiscoveryDidRemoveServiceNotification");
const CFStringRef kDMDiscoveryDidNotDiscoverNotification = CFSTR("DMDiscoveryDidNotDiscoverNotification");
const CFStringRef kDMDiscoveryFilterDidChangeNotification = CFSTR("DMDiscoveryFilterDidChangeNotification");
const CFStringRef kDMServiceInfoKey = CFSTR("DMServiceInfoKey");
}

namespace {

OBJC_REGISTER_CLASS(kADMDiscoveringFactory, {"ADMDiscoveringFactory", nullptr, nullptr, {}, {}});

// The value must be the address of an objc::Object, because the cast from void* adjusts nothing.
// NewServiceInfoUserInfo() stores it in that form.
const void* RetainServiceInfo(CFAllocatorRef, const void* value) {
  static_cast<objc::Object*>(const_cast<void*>(value))->retain();
  return value;
}
void ReleaseServiceInfo(CFAllocatorRef, const void* value) {
  static_cast<objc::Object*>(const_cast<void*>(value))->release();  // CF's release callback: the dictionary lets go
}
// The null entries are the description and equality callbacks. Without an equality callback, Core
// Foundation compares the values by pointer.
const CFDictionaryValueCallBacks kServiceInfoValueCallBacks = {0, RetainServiceInfo, ReleaseServiceInfo, nullptr,
                                                               nullptr};

// Returns a dictionary the caller must release. The service is converted to objc::Object* before
// it becomes a void*, since the callbacks cast back to that type and a base may lie at another
// address.
CFDictionaryRef NewServiceInfoUserInfo(ADMServiceInfo* service) {
  const void* keys[] = {kDMServiceInfoKey};
  const void* values[] = {static_cast<objc::Object*>(service)};
  return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kServiceInfoValueCallBacks);
}

}  // namespace

// Someone else may still hold a reference to the engine, so it can outlive the factory. Clearing
// its delegate keeps it from calling a destroyed object.
ADMDiscoveringFactory::~ADMDiscoveringFactory() {
  if (_discoveryModel) _discoveryModel->setDelegate(nullptr);
}

// Creation runs under the lock, so two threads can't build two engines. When there are no names or
// creation fails, the field stays null and the next call tries again. The pointer comes without a
// reference for the caller; Engine() is the variant to use beyond the lock.
ADMBaseDiscovery* ADMDiscoveringFactory::discoveryModel() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_discoveryModel) {
    TRVCFOwner<CFArrayRef> names(copyChannelNamesToDiscover());
    _discoveryModel.reset(names ? ADMBaseDiscovery::newDiscoveryWithChannelNames(names) : nullptr);
    if (_discoveryModel) _discoveryModel->setDelegate(this);
  }
  return _discoveryModel;
}

// Returns a reference the caller must release, or null. The retain shares one lock scope with the
// lookup, so resetChannelNamesToDiscover() can't drop the engine in between. discoveryModel()
// locks again, which needs the mutex to be recursive.
ADMBaseDiscovery* ADMDiscoveringFactory::Engine() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  ADMBaseDiscovery* engine = discoveryModel();
  if (engine) engine->retain();
  return engine;
}

// Null or empty names, or a failed creation, leave the factory without an engine, and the next
// discoveryModel() call builds one from copyChannelNamesToDiscover(). The field is read directly
// here, so no engine is created just to be replaced.
void ADMDiscoveringFactory::resetChannelNamesToDiscover(CFArrayRef names) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  ADMBaseDiscovery* old = _discoveryModel;  // let go when `made` takes its place
  ObjectOwner<ADMBaseDiscovery> made;
  if (names && CFArrayGetCount(names) > 0) {
    made.reset(ADMBaseDiscovery::newDiscoveryWithChannelNames(names));
    // Filter, run loop with its modes and connection parameters live in the engine, so they would
    // be lost with the old one unless copied before it is invalidated.
    if (made && old) {
      made->setFilter(old->filter());
      made->setRunLoop(old->runLoop(), old->runLoopModes());
      made->setConnectionsParametersToResolve(TRVCFOwner<CFDictionaryRef>(old->connectionsParametersToResolve()));
    }
    if (made) made->setDelegate(this);
  }
  // The delegate goes first, so that nothing the old engine reports while being invalidated
  // reaches the client through this factory.
  if (old) {
    old->setDelegate(nullptr);
    old->invalidate();
  }
  // The move drops the factory's reference to the old engine, so `old` must not be used after
  // this.
  _discoveryModel = std::move(made);
}

// Forwarded operations.

void ADMDiscoveringFactory::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  // The lock stays held during the call, so scheduling falls wholly before or after a change of
  // engine and can't slip in after the run loop settings were copied.
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (ADMBaseDiscovery* engine = discoveryModel()) engine->scheduleInRunLoop(runLoop, mode);
}

void ADMDiscoveringFactory::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (ADMBaseDiscovery* engine = discoveryModel()) engine->removeFromRunLoop(runLoop, mode);
}

// The owner declared in the condition keeps the engine alive until the call returns, even if the
// factory swaps engines meanwhile. _lock is already free by then, so an event on another thread
// can still get through delegate(). Without an engine the call is dropped silently.
#define DM_FORWARD(call) \
  if (ObjectOwner<ADMBaseDiscovery> engine{Engine()}) engine->call;

void ADMDiscoveringFactory::setParametersToResolve(CFArrayRef names, CFStringRef type) {
  DM_FORWARD(setParametersToResolve(names, type));
}
void ADMDiscoveringFactory::scheduleDiscovery() { DM_FORWARD(scheduleDiscovery()); }
void ADMDiscoveringFactory::scheduleDiscoveryForConnectionTypes(CFArrayRef types) {
  DM_FORWARD(scheduleDiscoveryForConnectionTypes(types));
}
void ADMDiscoveringFactory::stop() { DM_FORWARD(stop()); }
void ADMDiscoveringFactory::setFilter(ADMDiscoveryFilter* filter) { DM_FORWARD(setFilter(filter)); }

#undef DM_FORWARD

CFArrayRef ADMDiscoveringFactory::performDiscoveryWithTimeout(double seconds) {
  return performDiscoveryForConnectionTypes(nullptr, seconds);
}

// The engine is held by reference and not by _lock, so other threads can use the factory while
// this call lasts. The result is null when there is no engine.
CFArrayRef ADMDiscoveringFactory::performDiscoveryForConnectionTypes(CFArrayRef types, double seconds) {
  ObjectOwner<ADMBaseDiscovery> engine(Engine());
  return engine ? engine->performDiscoveryForConnectionTypes(types, seconds) : nullptr;
}

CFArrayRef ADMDiscoveringFactory::availableConnectionTypes() {
  ObjectOwner<ADMBaseDiscovery> engine(Engine());
  return engine ? engine->availableConnectionTypes() : nullptr;
}

ADMDiscoveryFilter* ADMDiscoveringFactory::filter() {
  ObjectOwner<ADMBaseDiscovery> engine(Engine());
  return engine ? engine->filter() : nullptr;
}

// The lock covers only the reading of the pointer. Relays call the delegate after it is released.
ADMDiscoveryDelegate* ADMDiscoveringFactory::delegate() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _delegate;
}

void ADMDiscoveringFactory::setDelegate(ADMDiscoveryDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _delegate = delegate;
}

// These three expose the same mutex the methods use, with POSIX-style results. It is recursive, so
// a thread may lock it and still call the factory, but each successful lock or trylock needs its
// own unlock.
int ADMDiscoveringFactory::lock() {
  _lock.lock();
  return 0;
}
int ADMDiscoveringFactory::unlock() {
  _lock.unlock();
  return 0;
}
int ADMDiscoveringFactory::trylock() { return _lock.try_lock() ? 0 : EBUSY; }

// Relays: the delegate outside the lock, then the notification.

void ADMDiscoveringFactory::Post(CFStringRef name, CFDictionaryRef userInfo) {
  // The local center runs observers on the posting thread before this returns, so user info has to
  // live only as long as the call.
  CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), name, static_cast<objc::Object*>(this),
                                       userInfo, true);
}

// The engine passed in is ignored and the factory is reported instead, so clients never see which
// engine sent the event. The delegate hears of it before the observers do.
void ADMDiscoveringFactory::discoveryWillStart(ADMDiscovery*) {
  if (ADMDiscoveryDelegate* target = delegate()) target->discoveryWillStart(this);
  Post(kDMDiscoveryWillStartNotification, nullptr);
}

void ADMDiscoveringFactory::discoveryDidStop(ADMDiscovery*) {
  if (ADMDiscoveryDelegate* target = delegate()) target->discoveryDidStop(this);
  Post(kDMDiscoveryDidStopNotification, nullptr);
}

void ADMDiscoveringFactory::discoveryDidFindService(ADMDiscovery*, ADMServiceInfo* service) {
  if (ADMDiscoveryDelegate* target = delegate()) target->discoveryDidFindService(this, service);
  // The temporary owner releases the dictionary at the end of the statement, after the observers
  // have run.
  Post(kDMDiscoveryDidFindServiceNotification, TRVCFOwner<CFDictionaryRef>(NewServiceInfoUserInfo(service)));
}

void ADMDiscoveringFactory::discoveryDidRemoveService(ADMDiscovery*, ADMServiceInfo* service) {
  if (ADMDiscoveryDelegate* target = delegate()) target->discoveryDidRemoveService(this, service);
  Post(kDMDiscoveryDidRemoveServiceNotification, TRVCFOwner<CFDictionaryRef>(NewServiceInfoUserInfo(service)));
}

void ADMDiscoveringFactory::discoveryDidNotDiscover(ADMDiscovery*, CFDictionaryRef error) {
  if (ADMDiscoveryDelegate* target = delegate()) target->discoveryDidNotDiscover(this, error);
  // The error dictionary itself serves as user info, so observers find its keys at the top level
  // and no kDMServiceInfoKey.
  Post(kDMDiscoveryDidNotDiscoverNotification, error);
}

void ADMDiscoveringFactory::discoveryFilterDidChange(ADMDiscovery*) {
  if (ADMDiscoveryDelegate* target = delegate()) target->discoveryFilterDidChange(this);
  Post(kDMDiscoveryFilterDidChangeNotification, nullptr);
}
