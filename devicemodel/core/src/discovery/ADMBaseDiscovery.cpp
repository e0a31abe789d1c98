// The discovery engine: sessions of each connection type and channel,
// started on a thread of their own, reporting to one delegate on the
// client's run loop.
#include <Core/DMDiscovery.h>

#include <Core/DMLog.h>
#include <Core/DMPlugInManager.h>
#include <Core/DMServiceInfo.h>
#include <Core/DMServiceResolver.h>
#include <Core/DMServiceURI.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "support/DMCFSlots.h"
#include "support/DMSetValues.h"
#include "support/DMText.h"
#include "threads/DMRunLoopPerform.h"

#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>

extern "C" {
const CFStringRef kDMDiscoveryPerformMode = CFSTR("DMDiscoveryMode");
const CFTimeInterval kDMDiscoveryFireInterval = 1e-06;
// The two values of _condition. stop() waits for the second before it takes the sessions over.
const int kDMDiscoverySessionsNotStarted = 0;
const int kDMDiscoverySessionsAreStarted = 1;
}

namespace {

OBJC_REGISTER_CLASS(kADMBaseDiscovery, {"ADMBaseDiscovery", nullptr, nullptr, {}, {}});

using dmcore::Replace;

// The process-wide tables of the class, each made once under this lock.
std::recursive_mutex& ClassLock() {
  // Never deleted, so calls made while the process exits still find a live lock.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

// The caller owns the array, which retains each name.
CFArrayRef NewNameList(std::initializer_list<CFStringRef> names) {
  return CFArrayCreate(nullptr, reinterpret_cast<const void**>(const_cast<CFStringRef*>(names.begin())),
                       static_cast<CFIndex>(names.size()), &kCFTypeArrayCallBacks);
}

// The arguments fill the format strictly in order. The first is a plain pointer because several
// formats print the discovery itself with %p.
void DebugLog(CFStringRef format, const void* a = nullptr, CFTypeRef b = nullptr, CFTypeRef c = nullptr) {
  if (DMIsLoggingEnabled()) DMFLog(CFSTR("debug"), format, a, b, c);
}

const objc::Protocol* SessionProtocol() {
  static const objc::Protocol* protocol = objc::objc_registerProtocol("IDMServiceDiscovery", {});
  return protocol;
}

// A property-list dictionary among the framework's resources, or null.
CFDictionaryRef NewResourceDictionary(const char* name) {
  // Returns null on any failure, whether of the folder, the file or its contents. The caller owns
  // a result.
  TRVCFOwner<CFStringRef> plugIns(ADMPlugInManager::copyPlugInFolder());  // <resources>/PlugIns
  if (!plugIns) return nullptr;
  std::string path = dmcore::UTF8(plugIns);
  const std::string suffix = "PlugIns";
  // Cut by length alone, so the folder's path must end in the suffix with no slash after it:
  // <resources>/PlugIns becomes <resources>/ and the file name is put on the end.
  if (path.size() >= suffix.size()) path.resize(path.size() - suffix.size());
  path += name;
  TRVCFOwner<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                                   static_cast<CFIndex>(path.size()), false));
  TRVCFOwner<CFDataRef> bytes;
  SInt32 error = 0;
  if (!url || !CFURLCreateDataAndPropertiesFromResource(nullptr, url, bytes.out(), nullptr, nullptr, &error) ||
      !bytes) {
    return nullptr;
  }
  TRVCFOwner<CFPropertyListRef> plist(
      CFPropertyListCreateWithData(nullptr, bytes, kCFPropertyListImmutable, nullptr, nullptr));
  // A valid property list can also be an array or a string; that is let go here and counts as no
  // dictionary.
  if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(plist.release());  // a new dictionary: the caller owns it
}

// The caller owns it. Unlike the data channel's errors it carries a text and no code.
CFDictionaryRef NewErrorDescription(CFStringRef description) {
  const void* keys[] = {kDMErrorDescription};
  const void* values[] = {description};
  return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Arrays of service infos, which are objects of the runtime, not of CF.
const void* RetainObject(CFAllocatorRef, const void* value) {
  // CF's own callbacks would call CFRetain on something that is not a CF object, so the array
  // retains through the runtime instead.
  static_cast<objc::Object*>(const_cast<void*>(value))->retain();
  return value;
}
void ReleaseObject(CFAllocatorRef, const void* value) {
  static_cast<objc::Object*>(const_cast<void*>(value))->release();  // CF's release callback: the array lets go
}
// With no equality callback CF compares by pointer, so searching such an array finds only the very
// same object, not an equal service info.
const CFArrayCallBacks kObjectArrayCallBacks = {0, RetainObject, ReleaseObject, nullptr, nullptr};

}  // namespace

// The class tables.

CFDictionaryRef ADMBaseDiscovery::connectionTypeToParametersMap() {
  // Built on the first call and kept for the life of the process. The result is lent and shared,
  // so a discovery that wants changes works on its own copy. USB has no row, so a lookup for it
  // gives null.
  std::lock_guard<std::recursive_mutex> guard(ClassLock());
  static CFDictionaryRef map = nullptr;
  if (!map) {
    CFMutableDictionaryRef table =
        CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const struct {
      CFStringRef type;
      TRVCFOwner<CFArrayRef> names;
    } rows[] = {
        {kRendezvousConnectionType, TRVCFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kSerialNumberParam}))},
        {kQVIPConnectionType, TRVCFOwner<CFArrayRef>(NewNameList(
                                  {kDeviceNameProp, kSerialNumberParam, kInterfaceNumberParam, kMACAddressParam}))},
        {kSocketConnectionType, TRVCFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kSerialNumberParam}))},
        {kBluetoothConnectionType, TRVCFOwner<CFArrayRef>(NewNameList({kDeviceNameProp, kMACAddressParam}))},
    };
    // The table retains each list, which therefore outlives the owners in `rows`.
    for (const auto& row : rows)
      CFDictionarySetValue(table, row.type, row.names.get());
    map = table;
  }
  return map;
}

CFArrayRef ADMBaseDiscovery::availableConnectionTypesList() {
  std::lock_guard<std::recursive_mutex> guard(ClassLock());
  static CFArrayRef types = NewNameList({kUSBConnectionType, kRendezvousConnectionType, kQVIPConnectionType,
                                         kSocketConnectionType, kBluetoothConnectionType});
  return types;
}

// The full list without kQVIPConnectionType, which still has a row in the parameters table.
CFArrayRef ADMBaseDiscovery::availableConnectionTypesToDiscover() {
  std::lock_guard<std::recursive_mutex> guard(ClassLock());
  static CFArrayRef types =
      NewNameList({kUSBConnectionType, kRendezvousConnectionType, kSocketConnectionType, kBluetoothConnectionType});
  return types;
}

// The result is always a new reference for the caller to release, or null for a null protocol. A
// protocol without a string entry in the map is its own channel name.
CFStringRef ADMBaseDiscovery::copyChannelNameForProtocol(CFStringRef protocol) {
  if (!protocol) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(ClassLock());
  static CFDictionaryRef map = nullptr;
  if (!map) {
    // A missing file leaves the map unread: it is tried again next time.
    TRVCFOwner<CFDictionaryRef> file(NewResourceDictionary("SpecificInfo.plist"));
    if (file) {
      CFTypeRef provider = CFDictionaryGetValue(file, CFSTR("DMFProvider"));
      CFTypeRef found = provider && CFGetTypeID(provider) == CFDictionaryGetTypeID()
                            ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(provider), CFSTR("Protocol2ChannelMap"))
                            : nullptr;
      // A file that was read but has no such table leaves an empty map, which is not null, so the
      // file is not read again.
      map = found && CFGetTypeID(found) == CFDictionaryGetTypeID()
                ? static_cast<CFDictionaryRef>(CFRetain(found))
                : CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
    }
  }
  CFTypeRef channel = map ? CFDictionaryGetValue(map, protocol) : nullptr;
  if (channel && CFGetTypeID(channel) == CFStringGetTypeID()) return static_cast<CFStringRef>(CFRetain(channel));
  return static_cast<CFStringRef>(CFRetain(protocol));
}

// Making and ending.

ADMBaseDiscovery::ADMBaseDiscovery() = default;

// The owner releases the new object when init refuses it; take() hands the reference to the caller
// otherwise.
ADMBaseDiscovery* ADMBaseDiscovery::newDiscoveryWithChannelNames(CFArrayRef channelNames) {
  ObjectOwner<ADMBaseDiscovery> discovery(new ADMBaseDiscovery());
  return discovery->initWithChannelNames(channelNames) ? discovery.take() : nullptr;
}

// Only null is refused. Entries that are not strings are skipped and duplicates fall together, so
// "a", "a" and a number leave just "a". An empty result is accepted and starts no sessions.
bool ADMBaseDiscovery::initWithChannelNames(CFArrayRef channelNames) {
  if (!channelNames) return false;
  TRVCFOwner<CFMutableSetRef> names(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  for (CFIndex i = 0; i < CFArrayGetCount(channelNames); ++i) {
    CFTypeRef name = CFArrayGetValueAtIndex(channelNames, i);
    if (name && CFGetTypeID(name) == CFStringGetTypeID()) CFSetAddValue(names, name);
  }
  _channelNames = std::move(names);
  CFRunLoopSourceContext context = {};
  // A source without a callback. It keeps a scheduled mode from being empty, which the wait in
  // performDiscoveryForConnectionTypes depends on.
  _stubPort.reset(CFRunLoopSourceCreate(nullptr, 0, &context));
  // A copy, so later changes touch this discovery and not the shared table.
  _connectionParameters.reset(CFDictionaryCreateMutableCopy(nullptr, 0, connectionTypeToParametersMap()));
  return true;
}

ADMBaseDiscovery::~ADMBaseDiscovery() {
  stop();
  setRunLoop(nullptr, nullptr);
  if (_stubPort) CFRunLoopSourceInvalidate(_stubPort);
}

// Scheduling.

bool ADMBaseDiscovery::isStarted() { return _isStarted; }

CFRunLoopRef ADMBaseDiscovery::runLoop() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _runLoop;
}

CFSetRef ADMBaseDiscovery::runLoopModes() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return _runLoopModes;
}

CFSetRef ADMBaseDiscovery::channelNames() { return _channelNames; }

// Callers must not hold _deliveryGuard, which is not recursive. The old set says where the source
// was added, so it is taken out before the set is replaced. Null modes leave no set at all, and
// the discovery then refuses to start.
void ADMBaseDiscovery::setRunLoop(CFRunLoopRef runLoop, CFSetRef modes) {
  std::lock_guard<std::mutex> guard(_deliveryGuard);
  if (_runLoop) {
    for (const void* mode : dmcore::SetValues(_runLoopModes)) {
      CFRunLoopRemoveSource(_runLoop, _stubPort, static_cast<CFStringRef>(mode));
    }
  }
  Replace(_runLoop, runLoop);
  _runLoopModes.reset(modes ? CFSetCreateMutableCopy(nullptr, 0, modes) : nullptr);
  if (_runLoop) {
    for (const void* mode : dmcore::SetValues(_runLoopModes)) {
      CFRunLoopAddSource(_runLoop, _stubPort, static_cast<CFStringRef>(mode));
    }
  }
}

void ADMBaseDiscovery::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  if (!mode) {
    DebugLog(CFSTR("Discovery: attempt to schedule discovery in unknown mode."));
    return;
  }
  // Where both locks are needed, _lock comes first and _deliveryGuard second, here as in the
  // setters below. Taking them the other way round could deadlock.
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (runLoop && runLoop == _runLoop) {
    std::lock_guard<std::mutex> delivery(_deliveryGuard);
    if (!_runLoopModes) _runLoopModes.reset(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
    // Another mode on the same loop joins the earlier ones. A different loop, in the next branch,
    // replaces both loop and modes.
    CFSetAddValue(_runLoopModes, mode);
    CFRunLoopAddSource(_runLoop, _stubPort, mode);
  } else if (runLoop) {
    TRVCFOwner<CFSetRef> modes(CFSetCreate(nullptr, reinterpret_cast<const void**>(&mode), 1, &kCFTypeSetCallBacks));
    setRunLoop(runLoop, modes);
  } else {
    TRVCFOwner<CFSetRef> none(CFSetCreate(nullptr, nullptr, 0, &kCFTypeSetCallBacks));
    setRunLoop(nullptr, none);
  }
}

// Ignored unless the loop is the recorded one and the mode is in its set. Removing the last mode
// leaves an empty set, with which scheduleDiscoveryForConnectionTypes refuses to start.
void ADMBaseDiscovery::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  std::lock_guard<std::mutex> delivery(_deliveryGuard);
  if (mode && _runLoop && runLoop == _runLoop && _runLoopModes && CFSetContainsValue(_runLoopModes, mode)) {
    CFRunLoopRemoveSource(_runLoop, _stubPort, mode);
    CFSetRemoveValue(_runLoopModes, mode);
  }
}

void ADMBaseDiscovery::invalidate() {
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // Detached before stopping, so notifyDelegate finds no loop and the stop notice reaches the
    // delegate directly, on this thread, before invalidate() returns.
    setRunLoop(nullptr, nullptr);
  }
  stop();
}

ADMDiscoveryDelegate* ADMBaseDiscovery::delegate() {
  std::lock_guard<std::mutex> guard(_deliveryGuard);
  return _delegate;
}

void ADMBaseDiscovery::setDelegate(ADMDiscoveryDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  std::lock_guard<std::mutex> delivery(_deliveryGuard);
  _delegate = delegate;
}

// Delegate calls.

void ADMBaseDiscovery::notifyDelegate(Call kind, CFTypeRef cfArgument, objc::Object* objectArgument) {
  // Copies the loop and modes under the guard and acts after releasing it. deliver() asks
  // delegate(), which locks the same non-recursive mutex, so a direct call made under the guard
  // would deadlock.
  TRVCFOwner<CFRunLoopRef> loop;
  TRVCFOwner<CFSetRef> modes;
  {
    std::lock_guard<std::mutex> guard(_deliveryGuard);
    if (_runLoop) {
      *loop.out() = static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(_runLoop)));
      if (_runLoopModes) *modes.out() = CFSetCreateCopy(nullptr, _runLoopModes);
    }
  }
  // Without a run loop the delegate is called right here, on whatever thread the event came from,
  // which can be a session's.
  if (!loop) {
    deliver(kind, cfArgument, objectArgument);
    return;
  }
  // With a run loop but no mode the call is never delivered.
  dmcore::PerformInModes(
      loop, modes, kDMDiscoveryFireInterval,
      [discovery = ObjectOwner<ADMBaseDiscovery>::Retained(this), kind,
       cf = TRVCFOwner<CFTypeRef>::Retained(cfArgument),
       object = ObjectOwner<objc::Object>::Retained(objectArgument)] { discovery->deliver(kind, cf, object); });
}

void ADMBaseDiscovery::deliver(Call kind, CFTypeRef cfArgument, objc::Object* objectArgument) {
  // Read at delivery, not when the call was queued: a delegate cleared in between gets nothing,
  // and a new one gets calls queued before it was set.
  ADMDiscoveryDelegate* target = delegate();
  if (!target) return;
  ADMDiscovery* reported = reportedDiscovery();
  // Null for the kinds that carry no object.
  auto* service = dynamic_cast<ADMServiceInfo*>(objectArgument);
  switch (kind) {
    case kWillStart:
      target->discoveryWillStart(reported);
      break;
    case kDidStop:
      target->discoveryDidStop(reported);
      break;
    case kDidFind:
      target->discoveryDidFindService(reported, service);
      break;
    case kDidRemove:
      target->discoveryDidRemoveService(reported, service);
      break;
    case kDidNotDiscover:
      target->discoveryDidNotDiscover(reported, static_cast<CFDictionaryRef>(cfArgument));
      break;
    case kFilterDidChange:
      target->discoveryFilterDidChange(reported);
      break;
  }
}

// Reports through the usual path, so with a run loop the refusal arrives later, and without one
// before this returns.
void ADMBaseDiscovery::refuse(CFStringRef description) {
  TRVCFOwner<CFDictionaryRef> error(NewErrorDescription(description));
  notifyDelegate(kDidNotDiscover, error, nullptr);
}

// Filter and parameters.

ADMDiscoveryFilter* ADMBaseDiscovery::filter() {
  std::lock_guard<std::mutex> guard(_deliveryGuard);
  return _filter;
}

// Compares by pointer: setting the same filter object again does nothing and sends no notice.
// Services already found are not judged again; the new filter applies to what sessions report from
// now on.
void ADMBaseDiscovery::setFilter(ADMDiscoveryFilter* filter) {
  {
    std::lock_guard<std::recursive_mutex> guard(_lock);
    ObjectOwner<ADMDiscoveryFilter> old;
    {
      std::lock_guard<std::mutex> delivery(_deliveryGuard);
      if (filter == _filter) return;
      // The old filter is moved out, so it can be described for the log and released after
      // _deliveryGuard is free.
      old = std::exchange(_filter, ObjectOwner<ADMDiscoveryFilter>::Retained(filter));
    }
    if (DMIsLoggingEnabled()) {
      TRVCFOwner<CFStringRef> before(old ? old->copyDescription() : nullptr);
      TRVCFOwner<CFStringRef> after(filter ? filter->copyDescription() : nullptr);
      DMFLog(CFSTR("debug"), CFSTR("Discovery: discovery %p did change filter %@  to filter '%@'"),
             static_cast<void*>(this), before.get() ? before.get() : CFSTR("(null)"),
             after.get() ? after.get() : CFSTR("(null)"));
    }
  }
  // Sent after _lock is released, because without a run loop the delegate runs inside this call.
  notifyDelegate(kFilterDidChange, nullptr, nullptr);
}

// Null names remove the row for the type. A running discovery works from a copy made at its start,
// so a change counts from the next start.
void ADMBaseDiscovery::setParametersToResolve(CFArrayRef names, CFStringRef connectionType) {
  if (!connectionType) return;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (names) {
    CFDictionarySetValue(_connectionParameters, connectionType, names);
  } else {
    CFDictionaryRemoveValue(_connectionParameters, connectionType);
  }
}

// A new copy on each call, which the caller must release although the name does not say so.
CFDictionaryRef ADMBaseDiscovery::connectionsParametersToResolve() {
  std::lock_guard<std::recursive_mutex> guard(_lock);
  return CFDictionaryCreateCopy(nullptr, _connectionParameters);
}

// Replaces the whole table: types missing from the new one lose their rows, they do not keep the
// defaults.
void ADMBaseDiscovery::setConnectionsParametersToResolve(CFDictionaryRef table) {
  if (!table) return;
  std::lock_guard<std::recursive_mutex> guard(_lock);
  _connectionParameters.reset(CFDictionaryCreateMutableCopy(nullptr, 0, table));
}

// Starting and stopping.

void ADMBaseDiscovery::setCondition(int value) {
  {
    std::lock_guard<std::mutex> guard(_conditionLock);
    _condition = value;
  }
  _conditionChanged.notify_all();
}

// The predicate is tested before sleeping and after each wake, so a value set earlier returns at
// once and a stray wake does not end the wait.
void ADMBaseDiscovery::waitForCondition(int value) {
  std::unique_lock<std::mutex> guard(_conditionLock);
  _conditionChanged.wait(guard, [&] { return _condition == value; });
}

void ADMBaseDiscovery::scheduleDiscoveryForConnectionTypes(CFArrayRef types) {
  // Checks and starts under one hold of _lock, so two callers cannot both find the discovery idle.
  // Refusals go to the delegate, not to a return value.
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (_isStarted) {
    if (DMIsLoggingEnabled()) {
      DMFLog(CFSTR("warnings"), CFSTR("Discovery: Attempt to schedule alredy runned discovery %p."),
             static_cast<void*>(this));
    }
    refuse(CFSTR("Discovery running allready"));
    return;
  }
  if (!_runLoop || !_runLoopModes || CFSetGetCount(_runLoopModes) == 0) {
    if (DMIsLoggingEnabled()) {
      DMFLog(
          CFSTR("warnings"),
          CFSTR("Discovery:  discovery %p is not started because run loop or modes are nil (run loop %p, modes %@)."),
          static_cast<void*>(this), static_cast<void*>(_runLoop),
          _runLoopModes ? static_cast<CFTypeRef>(_runLoopModes) : CFSTR("(null)"));
    }
    refuse(CFSTR("Discovery is not scheduled in any run loop or mode"));
    return;
  }
  CFArrayRef chosen = types ? types : availableConnectionTypes();
  // Set before the thread exists, so a wait for the started value can be met only by this run.
  setCondition(kDMDiscoverySessionsNotStarted);
  _isStarted = true;
  DebugLog(CFSTR("Discovery: discovery %p will start."), this);
  notifyDelegate(kWillStart, nullptr, nullptr);
  // The worker gets its own copy of the parameters, taken while _lock is held, and a reference
  // that keeps the discovery alive. It can then run without that lock.
  std::thread([this, self = ObjectOwner<ADMBaseDiscovery>::Retained(this),
               chosen = TRVCFOwner<CFArrayRef>(static_cast<CFArrayRef>(CFRetain(chosen))),
               parameters = TRVCFOwner<CFDictionaryRef>(CFDictionaryCreateCopy(nullptr, _connectionParameters))] {
    startSessions(chosen, parameters);
  }).detach();
}

void ADMBaseDiscovery::startSessions(CFArrayRef types, CFDictionaryRef parameters) {
  // Runs on the worker and must not take _lock: stop() holds it while waiting for this to end. The
  // table is built locally, one session for each type and channel, so two types and three channels
  // give at most six.
  std::map<std::string, std::map<std::string, ObjectOwner<ADMServiceDiscoveryBase>>> sessions;
  const std::vector<const void*> channels = dmcore::SetValues(_channelNames);
  // stop() lowers the flag before it waits, so this loop ends early. The code after it still runs
  // and releases the waiter.
  for (CFIndex t = 0; t < CFArrayGetCount(types) && _isStarted; ++t) {
    auto type = static_cast<CFStringRef>(CFArrayGetValueAtIndex(types, t));
    if (!type || CFGetTypeID(type) != CFStringGetTypeID()) continue;
    const void* key = kDMServiceConnectionType;
    const void* value = type;
    TRVCFOwner<CFDictionaryRef> matching(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    objc::Class cls = ADMPlugInManager::sharedManager()->implementorForProtocol(SessionProtocol(), matching);
    // No plug-in class for this type: the type is passed over and the rest go on.
    if (!cls) continue;
    std::map<std::string, ObjectOwner<ADMServiceDiscoveryBase>> kept;
    for (const void* channel : channels) {
      if (!_isStarted) break;
      auto name = static_cast<CFStringRef>(channel);
      ObjectOwner<objc::Object> made(objc::class_createInstance(cls));
      auto* session = dynamic_cast<ADMServiceDiscoveryBase*>(made.get());
      // `made` still owns the object here, so leaving the round releases a session that was
      // refused.
      if (!session || !session->initWithServiceName(name, type)) continue;
      // A type without a row, such as USB in the default table, gets null.
      session->setParametersToResolve(static_cast<CFArrayRef>(CFDictionaryGetValue(parameters, type)));
      session->setDelegate(this);
      if (!session->startServiceDiscovery(nullptr)) continue;
      DebugLog(CFSTR("Discovery: started the discovery session for '%@' connection, service '%@'"), type, name);
      // Without this both `made` and the table would release the same reference.
      made.take();  // the session table owns it until stop()
      kept[dmcore::UTF8(name)].reset(session);
    }
    if (!kept.empty()) sessions[dmcore::UTF8(type)] = std::move(kept);
  }
  {
    // Sessions and condition change under one hold of the lock, so whoever wakes on the new value
    // finds the complete table.
    std::lock_guard<std::mutex> guard(_conditionLock);
    _discoverySessions = std::move(sessions);
    _condition = kDMDiscoverySessionsAreStarted;
  }
  _conditionChanged.notify_all();
}

void ADMBaseDiscovery::stop() {
  // Does nothing when not started, so invalidate() and the destructor can call it in any state.
  std::lock_guard<std::recursive_mutex> guard(_lock);
  if (!_isStarted) return;
  _isStarted = false;
  // Waits until startSessions has published its table; without this, sessions still being made
  // would be missed and left running. The wait has no time limit, so a session slow to start
  // delays the stop.
  waitForCondition(kDMDiscoverySessionsAreStarted);
  std::map<std::string, std::map<std::string, ObjectOwner<ADMServiceDiscoveryBase>>> sessions;
  {
    std::lock_guard<std::mutex> condition(_conditionLock);
    _condition = kDMDiscoverySessionsNotStarted;
    // Taken out under the lock and stopped after it, so stopping a session does not happen with
    // _conditionLock held.
    sessions.swap(_discoverySessions);
  }
  for (auto& [type, channels] : sessions) {
    for (auto& [name, session] : channels) {
      session->stop();
      session.reset();
    }
  }
  DebugLog(CFSTR("Discovery: discovery %p did stop"), this);
  notifyDelegate(kDidStop, nullptr, nullptr);
}

// Found and gone services.

void ADMBaseDiscovery::serviceDiscoveryDidFindService(IDMServiceDiscovery*, ADMServiceInfo* service) {
  addService(service);
}

void ADMBaseDiscovery::serviceDiscoveryDidDisappearService(IDMServiceDiscovery*, ADMServiceInfo* service) {
  removeService(service);
}

bool ADMBaseDiscovery::isAcceptedByFilter(ADMServiceInfo* service) {
  // The filter is retained under the guard but asked outside it, so setFilter on another thread
  // cannot free it midway. With no filter each service is accepted.
  ObjectOwner<ADMDiscoveryFilter> accepting;
  {
    std::lock_guard<std::mutex> guard(_deliveryGuard);
    accepting = ObjectOwner<ADMDiscoveryFilter>::Retained(_filter);
  }
  return !accepting || accepting->isAcceptedService(service);
}

// Reached from the sessions, possibly while stop() holds _lock, so it uses only the smaller locks.
void ADMBaseDiscovery::addService(ADMServiceInfo* service) {
  if (!service) return;
  if (!isAcceptedByFilter(service)) return;
  service->setServiceState(kDMServiceStateAccepted);
  {
    std::lock_guard<std::mutex> guard(_serviceLock);
    // The list exists only during performDiscoveryForConnectionTypes. An equal service enters it
    // once, but the delegate is told of each report.
    if (_services) {
      bool known = false;
      for (const auto& found : *_services)
        known = known || found->isEqualToServiceInfo(service);
      if (!known) _services->push_back(ObjectOwner<ADMServiceInfo>::Retained(service));
    }
    // Refreshed for known services as well; the synchronous discovery measures its quiet time from
    // here.
    _lastServiceComeDate = CFAbsoluteTimeGetCurrent();
  }
  DebugLog(CFSTR("Discovery: discovery %p did find service %p for device '%@'"), this, service, service->uri());
  notifyDelegate(kDidFind, nullptr, service);
}

void ADMBaseDiscovery::removeService(ADMServiceInfo* service) {
  if (!service) return;
  if (!isAcceptedByFilter(service)) return;
  service->setServiceState(kDMServiceStateRejected);
  {
    std::lock_guard<std::mutex> guard(_serviceLock);
    // A service that goes away during a synchronous discovery also leaves its result. The date is
    // not touched, so a loss does not lengthen the wait.
    if (_services) {
      for (auto it = _services->begin(); it != _services->end(); ++it) {
        if ((*it)->isEqualToServiceInfo(service)) {
          _services->erase(it);
          // erase() makes the iterator invalid, so the loop must end here. One match is enough,
          // since addService keeps equal services out.
          break;
        }
      }
    }
  }
  DebugLog(CFSTR("Discovery: discovery %p did remove service %p for device '%@'"), this, service, service->uri());
  notifyDelegate(kDidRemove, nullptr, service);
}

// The synchronous discovery.

CFArrayRef ADMBaseDiscovery::performDiscoveryForConnectionTypes(CFArrayRef types, double seconds) {
  // Runs a discovery on the calling thread until no service has come for `seconds`. Null means one
  // was already running; finding nothing gives an empty array. The caller owns the result.
  std::unique_lock<std::recursive_mutex> guard(_lock);
  if (_isStarted) {
    if (DMIsLoggingEnabled()) {
      DMFLog(CFSTR("warnings"), CFSTR("Discovery: attempt to perform alredy runned discovery %p."),
             static_cast<void*>(this));
    }
    refuse(CFSTR("Discovery running allready"));
    return nullptr;
  }
  {
    // In place before the sessions start, so the earliest finds are collected too.
    std::lock_guard<std::mutex> services(_serviceLock);
    _services = new std::vector<ObjectOwner<ADMServiceInfo>>();
    _services->reserve(20);
  }
  auto oldLoop = TRVCFOwner<CFRunLoopRef>::Retained(_runLoop);
  TRVCFOwner<CFSetRef> oldModes(_runLoopModes ? CFSetCreateCopy(nullptr, _runLoopModes) : nullptr);
  CFStringRef privateMode = kDMDiscoveryPerformMode;
  TRVCFOwner<CFSetRef> modes(
      CFSetCreate(nullptr, reinterpret_cast<const void**>(&privateMode), 1, &kCFTypeSetCallBacks));
  // Borrows the current thread's loop in a private mode, so delegate calls arrive here during the
  // wait while sources and timers of the thread's other modes stay quiet. It also meets the check
  // for a loop and mode in the scheduling call.
  setRunLoop(CFRunLoopGetCurrent(), modes);
  scheduleDiscoveryForConnectionTypes(types);
  waitForCondition(kDMDiscoverySessionsAreStarted);
  // Released for the wait, so other threads can stop the discovery or change its settings
  // meanwhile.
  guard.unlock();

  CFAbsoluteTime last = CFAbsoluteTimeGetCurrent();
  {
    std::lock_guard<std::mutex> services(_serviceLock);
    // The quiet time starts now and does not include what starting the sessions took. Services
    // found during the start are already in the list.
    _lastServiceComeDate = last;
  }
  // Each find moves the end. With 5 seconds and a service at second 3, the first run ends at 5,
  // `last` becomes 3, and a second run goes on to 8.
  for (CFAbsoluteTime now = last; now < last + seconds; now = CFAbsoluteTimeGetCurrent()) {
    CFRunLoopRunInMode(kDMDiscoveryPerformMode, last + seconds - now, false);
    std::lock_guard<std::mutex> services(_serviceLock);
    last = _lastServiceComeDate;
  }

  guard.lock();
  // Stopped while the private mode is still set, so the stop notice is queued there and runs in
  // the passes below. Restoring the old loop then takes the stub source out, which lets the mode
  // become empty.
  stop();
  setRunLoop(oldLoop, oldModes);
  // Calls still queued in the private mode (the last finds, the stop): a
  // pass fires every timer due; the mode is empty once they are gone.
  for (int pass = 0; pass < 64 && CFRunLoopRunInMode(kDMDiscoveryPerformMode, 0, true) != kCFRunLoopRunFinished;
       ++pass) {
  }
  std::unique_ptr<std::vector<ObjectOwner<ADMServiceInfo>>> found;
  {
    std::lock_guard<std::mutex> services(_serviceLock);
    _lastServiceComeDate = 0;
    // Taken away under the lock, so a late report finds no list and cannot change the result.
    found.reset(std::exchange(_services, nullptr));
  }
  // The array retains each info, which then outlives `found`.
  CFMutableArrayRef result = CFArrayCreateMutable(nullptr, static_cast<CFIndex>(found->size()), &kObjectArrayCallBacks);
  for (const auto& service : *found)
    CFArrayAppendValue(result, service.get());
  return result;
}
