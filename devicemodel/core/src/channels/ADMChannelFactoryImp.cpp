// The data-channel factory itself: the names it discovers, the run loop
// it was scheduled in, and its channels: duplex ones from the connection
// type's plug-in, generic ones of the class registered last.
#include "channels/ADMChannelFactoryImp.h"

#include <Core/DMDataChannel.h>
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMPlugInManager.h>
#include <Core/DMServiceInfo.h>

#include "serviceinfo/ADMServiceInfoImp.h"

#include <objcruntime/AutoreleasePool.h>

#include <ObjectOwner.h>

#include <mutex>
#include <vector>

namespace {

// Holds the state of channel discovery, namely the names to look for and the run loop with its
// modes, and creates duplex and generic channels. Named discovery first settles the name set and
// then starts the inherited discovery. Changes to names or run loop are made under the factory's
// lock, which is taken again by nested calls and so must be recursive; the list of channel classes
// is shared by all factories and has a separate mutex. Owner members and locals release the Core
// Foundation objects they hold.
OBJC_REGISTER_CLASS(kADMChannelFactoryImp, {"ADMChannelFactoryImp",
                                            "ADMDataChannelFactory",
                                            []() -> objc::Object* { return new ADMChannelFactoryImp(); },
                                            {},
                                            {}});

// The channel classes in registration order, the generic channel first.
std::mutex& ClassesLock() {
  // Never destroyed, so it outlives any static object that may still use it at exit.
  static auto* lock = new std::mutex();
  return *lock;
}
// To be used only with ClassesLock held. The last entry is the class that new generic channels
// get.
std::vector<objc::Class>& Classes() {
  static auto* classes = new std::vector<objc::Class>{objc::objc_getClass("ADMGenericDataChannel")};
  return *classes;
}

const objc::Protocol* DuplexProtocol() {
  static const objc::Protocol* protocol = objc::objc_registerProtocol("ADMDuplexDataChannel", {});
  return protocol;
}

}  // namespace

ADMChannelFactoryImp::~ADMChannelFactoryImp() = default;

// The answer is borrowed from this factory and is replaced by the next setChannelNames; retain it
// to keep it longer.
CFSetRef ADMChannelFactoryImp::channelNames() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  if (!_channelNames) {
    TRVCFOwner<CFArrayRef> names(copySupportedChannelNames());
    std::vector<const void*> values(static_cast<std::size_t>(CFArrayGetCount(names)));
    CFArrayGetValues(names, CFRangeMake(0, CFArrayGetCount(names)), values.data());
    _channelNames = TRVCFOwner<CFSetRef>(
        CFSetCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeSetCallBacks));
  }
  return _channelNames;
}

void ADMChannelFactoryImp::setChannelNames(CFSetRef names) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  // The copy is made before the owner lets go of the old set, so passing in the current set works.
  // NULL leaves no set, and channelNames then builds the default one.
  _channelNames = TRVCFOwner<CFSetRef>(names ? CFSetCreateCopy(nullptr, names) : nullptr);
}

CFArrayRef ADMChannelFactoryImp::copyChannelNamesToDiscover() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  CFSetRef names = channelNames();
  std::vector<const void*> values(static_cast<std::size_t>(CFSetGetCount(names)));
  CFSetGetValues(names, values.data());
  return CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
}

void ADMChannelFactoryImp::resetChannelNamesToDiscover(CFArrayRef names) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  std::vector<const void*> values(names ? static_cast<std::size_t>(CFArrayGetCount(names)) : 0);
  if (names) CFArrayGetValues(names, CFRangeMake(0, CFArrayGetCount(names)), values.data());
  TRVCFOwner<CFSetRef> chosen(
      CFSetCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeSetCallBacks));
  // channelNames() fills in the defaults first, so asking for exactly the supported names while
  // none are set counts as no change and does not reach the base class.
  if (!CFEqual(chosen, channelNames())) {
    // None: the default names again, on the next use.
    setChannelNames(CFSetGetCount(chosen) > 0 ? chosen.get() : nullptr);
    ADMDiscoveringFactory::resetChannelNamesToDiscover(names);
  }
}

void ADMChannelFactoryImp::scheduleDiscoveryForConnectionTypesServiceNames(CFArrayRef types, CFArrayRef names) {
  // Must come before scheduling, or discovery would start with the previous names.
  resetChannelNamesToDiscover(names);
  scheduleDiscoveryForConnectionTypes(types);
}

void ADMChannelFactoryImp::scheduleDiscoveryForServiceNames(CFArrayRef names) {
  resetChannelNamesToDiscover(names);
  scheduleDiscovery();
}

CFArrayRef ADMChannelFactoryImp::performDiscoveryForConnectionTypesServiceNames(CFArrayRef types, double seconds,
                                                                                CFArrayRef names) {
  resetChannelNamesToDiscover(names);
  return performDiscoveryForConnectionTypes(types, seconds);
}

CFArrayRef ADMChannelFactoryImp::performDiscoveryWithTimeoutServiceNames(double seconds, CFArrayRef names) {
  resetChannelNamesToDiscover(names);
  return performDiscoveryWithTimeout(seconds);
}

void ADMChannelFactoryImp::registerChannelClass(objc::Class cls) {
  if (!cls) return;
  std::lock_guard<std::mutex> guard(ClassesLock());
  Classes().push_back(cls);
}

// Answers a copy, so the caller can go through the classes without the lock while others register
// more.
std::vector<objc::Class> ADMChannelFactoryImp::channelsClasses() {
  std::lock_guard<std::mutex> guard(ClassesLock());
  return Classes();
}

CFArrayRef ADMChannelFactoryImp::copySupportedChannelNames() {
  const void* names[] = {kDMPrintChannelName, kDMConfigUploadChannelName, kDMConfigDownloadChannelName,
                         kDMScanChannelName,  kDMEchoChannelName,         kDMEWSChannelName};
  // The 6 is the length of the array above; change both together.
  return CFArrayCreate(nullptr, names, 6, &kCFTypeArrayCallBacks);
}

void ADMChannelFactoryImp::scheduleInRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  if (runLoop && mode) {
    // A different run loop starts with an empty mode set, while the same one gathers modes: loop A
    // with modes M and N gives {M, N}, and then loop B with M leaves B with {M}.
    if (runLoop != _runLoop) {
      // Retained because the owner will release it, while the caller keeps its own reference.
      _runLoop = TRVCFOwner<CFRunLoopRef>(static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(runLoop))));
      _modes = TRVCFOwner<CFMutableSetRef>(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
    }
    CFSetAddValue(_modes, mode);
  }
  // Called in every case, even when a null argument left the record above unchanged.
  ADMDiscoveringFactory::scheduleInRunLoop(runLoop, mode);
}

void ADMChannelFactoryImp::removeFromRunLoop(CFRunLoopRef runLoop, CFStringRef mode) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  // Only the recorded loop loses the mode. The loop itself stays recorded after its last mode is
  // gone, so runLoop() still answers it. `_modes` can be null after setRunLoopModes.
  if (runLoop && runLoop == _runLoop && mode && _modes) CFSetRemoveValue(_modes, mode);
  ADMDiscoveringFactory::removeFromRunLoop(runLoop, mode);
}

CFRunLoopRef ADMChannelFactoryImp::runLoop() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  return _runLoop;
}

CFSetRef ADMChannelFactoryImp::runLoopModes() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  return _modes;
}

// Replaces the record only; unlike scheduleInRunLoop it does not call the base class.
void ADMChannelFactoryImp::setRunLoopModes(CFRunLoopRef runLoop, CFSetRef modes) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  _runLoop =
      TRVCFOwner<CFRunLoopRef>(runLoop ? static_cast<CFRunLoopRef>(const_cast<void*>(CFRetain(runLoop))) : nullptr);
  // A mutable copy, since scheduleInRunLoop later adds modes to it and the caller's set must not
  // change.
  _modes = TRVCFOwner<CFMutableSetRef>(modes ? CFSetCreateMutableCopy(nullptr, 0, modes) : nullptr);
}

ADMDuplexDataChannelBase* ADMChannelFactoryImp::newDuplexDataChannelWithServiceInfo(ADMServiceInfo* info,
                                                                                    CFStringRef channelName) {
  if (!info || !channelName) return nullptr;
  objc::Class cls = nullptr;
  // The provider, when there is one, has the last word even if it names no class. Otherwise the
  // plug-in manager looks for an implementor matching the connection type; with neither, no
  // channel is made.
  if (ADMIOProvider* provider = ADMServiceInfoImp::Of(info)->ioProvider()) {
    cls = provider->implementorClassForProtocolWithName(CFSTR("ADMDuplexDataChannel"));
  } else if (CFStringRef type = info->connectionType()) {
    const void* key = kDMServiceConnectionType;
    const void* value = type;
    TRVCFOwner<CFDictionaryRef> matching(
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    cls = ADMPlugInManager::sharedManager()->implementorForProtocol(DuplexProtocol(), matching);
  }
  // Owns the new object until it has proved to be a duplex channel and has initialized, so the
  // early return below releases it.
  ObjectOwner<objc::Object> made(cls ? objc::class_createInstance(cls) : nullptr);
  auto* channel = dynamic_cast<ADMDuplexDataChannelBase*>(made.get());
  if (!channel || !channel->initWithServiceInfo(info, channelName)) return nullptr;
  made.take();  // the caller's new channel
  return channel;
}

ADMDataChannel* ADMChannelFactoryImp::dataChannelWithServiceInfo(ADMServiceInfo* info, CFStringRef name) {
  objc::Class cls = nullptr;
  {
    // Held just to read the class, so the channel's initializer runs without the lock and may
    // itself register classes.
    std::lock_guard<std::mutex> guard(ClassesLock());
    if (!Classes().empty()) cls = Classes().back();
  }
  ObjectOwner<objc::Object> made(cls ? objc::class_createInstance(cls) : nullptr);
  auto* channel = dynamic_cast<ADMDataChannel*>(made.get());
  if (!channel || !channel->initWithServiceInfo(info, name)) return nullptr;
  // Must precede the autorelease: if the owner kept its reference, the channel would be released
  // twice, once here and once by the pool.
  made.take();  // handed to the release pool
  return static_cast<ADMDataChannel*>(objc::Autorelease(channel));
}
