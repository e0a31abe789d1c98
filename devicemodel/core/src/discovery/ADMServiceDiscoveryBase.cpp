// The session base of the connection-type plug-ins and the shared
// discovery thread their providers keep alive.
#include <Core/DMServiceDiscovery.h>

#include <Core/DMLog.h>
#include <Core/DMServiceResolver.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <ObjectOwner.h>

#include "support/DMCFSlots.h"

#include <utility>

namespace {

// Connects a provider, which does the searching, with a delegate, which hears of services that
// appear or disappear. Start and stop requests go to the provider, and announcements return
// through announceService(). The static methods manage one discovery thread shared by the process,
// created by the first retainThread() and ended by the last releaseThread(). Session fields have
// their own lock, the thread pointer a process-wide one, and calls that may block are made after
// these are released.
OBJC_REGISTER_CLASS(
    kADMServiceDiscoveryBase,
    {"ADMServiceDiscoveryBase", nullptr, []() -> objc::Object* { return new ADMServiceDiscoveryBase(); }, {}, {}});

// The shared discovery thread and its users, under one process-wide lock.
std::recursive_mutex& ThreadLock() {
  // Allocated once and never freed, so the mutex is still usable by objects destroyed while the
  // process exits.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}
ADMDiscoveryThread* gThread = nullptr;
// Counts retainThread() calls, not references to the thread object; gThread itself holds a single
// reference.
int gThreadUsers = 0;

// The caller owns the result. The dictionary retains the number, so the local owner may release it
// on return.
CFDictionaryRef NewError(CFStringRef description, int code) {
  TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberIntType, &code));
  const void* keys[] = {kDMErrorDescription, kDMErrorCode};
  const void* values[] = {description, number.get()};
  return CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

}  // namespace

using dmcore::Replace;

ADMServiceDiscoveryBase::ADMServiceDiscoveryBase() = default;

// stop() needs the provider still in place, so the reference is dropped only afterwards.
ADMServiceDiscoveryBase::~ADMServiceDiscoveryBase() {
  stop();
  _discovery.reset();
}

bool ADMServiceDiscoveryBase::initWithServiceName(CFStringRef channelName, CFStringRef connectionType) {
  if (!channelName || !connectionType) return false;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  Replace(_serviceName, channelName);
  Replace(_connectionType, connectionType);
  return true;
}

IDMServiceDiscoveryDelegate* ADMServiceDiscoveryBase::delegate() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _delegate;
}

void ADMServiceDiscoveryBase::setDelegate(IDMServiceDiscoveryDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _delegate = delegate;
}

// Takes over the caller's reference instead of adding one.
void ADMServiceDiscoveryBase::setProvider(ADMDiscoveryProvider* provider) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _discovery.reset(provider);
}

// On failure the caller must release the dictionary put in *error. A missing provider gives code
// -1, otherwise the provider's own result is passed on: the base provider returns 1, so the code
// is 1.
bool ADMServiceDiscoveryBase::startServiceDiscovery(CFDictionaryRef* error) {
  ObjectOwner<ADMDiscoveryProvider> provider;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // The extra reference keeps the provider alive if setProvider() replaces it during the start.
    provider = ObjectOwner<ADMDiscoveryProvider>::Retained(_discovery);
  }
  if (!provider) {
    if (error) *error = NewError(CFSTR("Invalid discovery implementor (nil)."), -1);
    return false;
  }
  const int code = provider->startDiscovery(_serviceName, nullptr);
  provider.reset();
  if (code != 0) {
    if (error) *error = NewError(CFSTR("Failed to start service discovery."), code);
    return false;
  }
  return true;
}

void ADMServiceDiscoveryBase::stop() {
  ObjectOwner<ADMDiscoveryProvider> provider;
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // Cleared before the provider is stopped, so an announcement that asks for the delegate from
    // here on gets null and is dropped.
    _delegate = nullptr;
    provider = ObjectOwner<ADMDiscoveryProvider>::Retained(_discovery);
  }
  // Outside the lock: the provider may wait for the discovery thread, from
  // which announcements ask for the delegate.
  if (provider) provider->stopDiscovery();
}

void ADMServiceDiscoveryBase::setParametersToResolve(CFArrayRef names) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  Replace(_resolveParameters, names);
}

// Returns a retained array, so it stays valid for the caller after setParametersToResolve()
// replaces the field.
CFArrayRef ADMServiceDiscoveryBase::resolveParameters() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _resolveParameters ? static_cast<CFArrayRef>(CFRetain(_resolveParameters)) : nullptr;
}

// The delegate is fetched once and called without _lock, so it may call back into the session.
void ADMServiceDiscoveryBase::announceService(ADMServiceInfo* service, bool removed) {
  IDMServiceDiscoveryDelegate* target = delegate();
  if (!target || !service) return;
  if (removed) {
    target->serviceDiscoveryDidDisappearService(this, service);
  } else {
    target->serviceDiscoveryDidFindService(this, service);
  }
}

// If the thread can't be created the count stays 0 and a later call tries again.
void ADMServiceDiscoveryBase::retainThread() {
  std::lock_guard<std::recursive_mutex> guard(ThreadLock());
  if (!gThread) {
    gThread = ADMDiscoveryThread::newThread();
    gThreadUsers = 0;
    if (!gThread) return;
  }
  ++gThreadUsers;
}

void ADMServiceDiscoveryBase::releaseThread() {
  ObjectOwner<ADMDiscoveryThread> last;
  {
    std::lock_guard<std::recursive_mutex> guard(ThreadLock());
    // With two users the first release takes the count from 2 to 1 and returns; the second reaches
    // 0 and goes on to end the thread.
    if (!gThread || --gThreadUsers > 0) return;
    // Emptying the global under the lock means a retainThread() from now on starts a new thread
    // instead of reviving the one being ended.
    last.reset(std::exchange(gThread, nullptr));
  }
  last.reset();  // stops the thread and waits for its end, outside the lock
}

CFRunLoopRef ADMServiceDiscoveryBase::runloop() {
  std::lock_guard<std::recursive_mutex> guard(ThreadLock());
  return gThread ? gThread->runLoop() : nullptr;
}

// ThreadLock() is released before the thread's lock is awaited. If it were kept, the holder could
// not get through unlock(), which needs ThreadLock() too, and both would hang. The pointer is not
// retained, so the caller must keep the thread in use meanwhile.
int ADMServiceDiscoveryBase::lock() {
  ADMDiscoveryThread* thread = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(ThreadLock());
    thread = gThread;
  }
  return thread ? thread->lock() : -1;
}

int ADMServiceDiscoveryBase::unlock() {
  ADMDiscoveryThread* thread = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(ThreadLock());
    thread = gThread;
  }
  return thread ? thread->unlock() : -1;
}

IDMLock* ADMServiceDiscoveryBase::lockObject() {
  std::lock_guard<std::recursive_mutex> guard(ThreadLock());
  return gThread ? gThread->lockObject() : nullptr;
}

// The reference taken under the lock lets the thread object outlast the call even if its last user
// leaves. Null means there was no thread.
ADMPOSIXMutex* ADMServiceDiscoveryBase::performAction(DMDiscoveryAction action, void* argument) {
  ObjectOwner<ADMDiscoveryThread> thread;
  {
    std::lock_guard<std::recursive_mutex> guard(ThreadLock());
    thread = ObjectOwner<ADMDiscoveryThread>::Retained(gThread);
  }
  return thread ? thread->performAction(action, argument) : nullptr;
}
