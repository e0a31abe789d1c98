// The data-channel factory's channels: duplex ones from the connection
// type's plug-in, generic ones of the class registered last.
#include <Core/DMDataChannelFactory.h>

#include <Core/DMDataChannel.h>
#include <Core/DMDuplexDataChannel.h>
#include <Core/DMPlugInManager.h>
#include <Core/DMServiceInfo.h>

#include <objcruntime/AutoreleasePool.h>

#include <mutex>
#include <vector>

extern "C" {
// Keeps the set of channel names to discover and creates the channels themselves. The discovery
// calls that take names first pass them through resetChannelNamesToDiscover and then start
// discovery by connection types or in general. Duplex channels get their class from the service's
// I/O provider or the plug-in manager, generic ones from a process-wide list of registered
// classes. That list has its own mutex, while the name set is guarded by the factory's lock, which
// must be recursive because locked methods call each other.
const CFStringRef kDMPrintChannelName = CFSTR("Print");
const CFStringRef kDMConfigUploadChannelName = CFSTR("QV-CONFIGURATION-UPLOAD");
const CFStringRef kDMConfigDownloadChannelName = CFSTR("QV-CONFIGURATION-DOWNLOAD");
const CFStringRef kDMScanChannelName = CFSTR("Scan");
const CFStringRef kDMEchoChannelName = CFSTR("Echo");
const CFStringRef kDMEWSChannelName = CFSTR("Embedded Web Server");
const CFStringRef kDMTMLChannelName = CFSTR("TML");
}

namespace {

OBJC_REGISTER_CLASS(kADMDataChannelFactory, {"ADMDataChannelFactory", nullptr,
                                             []() -> objc::Object* { return new ADMDataChannelFactory(); }, {}, {}});

// The channel classes in registration order, the generic channel first.
std::mutex& ClassesLock() {
  // Made on first use and never destroyed, so classes can be registered during static
  // initialization and looked up during exit.
  static auto* lock = new std::mutex();
  return *lock;
}
// Callers must hold ClassesLock. The list starts with the generic channel, and each later
// registration goes behind it and takes precedence.
std::vector<objc::Class>& Classes() {
  static auto* classes = new std::vector<objc::Class>{objc::objc_getClass("ADMGenericDataChannel")};
  return *classes;
}

const objc::Protocol* DuplexProtocol() {
  static const objc::Protocol* protocol = objc::objc_registerProtocol("ADMDuplexDataChannel", {});
  return protocol;
}

}  // namespace

ADMDataChannelFactory::~ADMDataChannelFactory() {
  if (_channelNames) CFRelease(_channelNames);
}

// Fills the set with the supported names when none is set. The set is borrowed: it may be released
// as soon as setChannelNames replaces it, so a caller that keeps it longer must retain it.
CFSetRef ADMDataChannelFactory::channelNames() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  if (!_channelNames) {
    CFArrayRef names = copySupportedChannelNames();
    std::vector<const void*> values(static_cast<std::size_t>(CFArrayGetCount(names)));
    CFArrayGetValues(names, CFRangeMake(0, CFArrayGetCount(names)), values.data());
    _channelNames = CFSetCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeSetCallBacks);
    CFRelease(names);
  }
  return _channelNames;
}

void ADMDataChannelFactory::setChannelNames(CFSetRef names) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  // Copied before the old set is released, so the set this factory already holds may be passed in.
  CFSetRef copy = names ? CFSetCreateCopy(nullptr, names) : nullptr;
  if (_channelNames) CFRelease(_channelNames);
  _channelNames = copy;
}

CFArrayRef ADMDataChannelFactory::copyChannelNamesToDiscover() {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  CFSetRef names = channelNames();
  std::vector<const void*> values(static_cast<std::size_t>(CFSetGetCount(names)));
  CFSetGetValues(names, values.data());
  return CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
}

void ADMDataChannelFactory::resetChannelNamesToDiscover(CFArrayRef names) {
  std::lock_guard<ADMDiscoveringFactory> guard(*this);
  std::vector<const void*> values(names ? static_cast<std::size_t>(CFArrayGetCount(names)) : 0);
  if (names) CFArrayGetValues(names, CFRangeMake(0, CFArrayGetCount(names)), values.data());
  // Comparing as sets ignores order and repeats: with Print and Scan in force, a list of Scan,
  // Print, Print changes nothing.
  CFSetRef chosen = CFSetCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeSetCallBacks);
  // A null or empty list gives an empty set, which differs from the default names and so leads to
  // the reset below.
  if (!CFEqual(chosen, channelNames())) {
    // None: the default names again, on the next use.
    setChannelNames(CFSetGetCount(chosen) > 0 ? chosen : nullptr);
    ADMDiscoveringFactory::resetChannelNamesToDiscover(names);
  }
  CFRelease(chosen);
}

void ADMDataChannelFactory::scheduleDiscoveryForConnectionTypesServiceNames(CFArrayRef types, CFArrayRef names) {
  // The names come first, so that discovery starts with the new set.
  resetChannelNamesToDiscover(names);
  scheduleDiscoveryForConnectionTypes(types);
}

void ADMDataChannelFactory::scheduleDiscoveryForServiceNames(CFArrayRef names) {
  resetChannelNamesToDiscover(names);
  scheduleDiscovery();
}

CFArrayRef ADMDataChannelFactory::performDiscoveryForConnectionTypesServiceNames(CFArrayRef types, double seconds,
                                                                                CFArrayRef names) {
  resetChannelNamesToDiscover(names);
  return performDiscoveryForConnectionTypes(types, seconds);
}

CFArrayRef ADMDataChannelFactory::performDiscoveryWithTimeoutServiceNames(double seconds, CFArrayRef names) {
  resetChannelNamesToDiscover(names);
  return performDiscoveryWithTimeout(seconds);
}

CFStringRef ADMDataChannelFactory::interfaceID() { return CFSTR("DATA_CHANNEL"); }

void ADMDataChannelFactory::registerChannelClass(objc::Class cls) {
  if (!cls) return;
  std::lock_guard<std::mutex> guard(ClassesLock());
  Classes().push_back(cls);
}

CFArrayRef ADMDataChannelFactory::copySupportedChannelNames() {
  const void* names[] = {kDMPrintChannelName, kDMConfigUploadChannelName, kDMConfigDownloadChannelName,
                         kDMScanChannelName,  kDMEchoChannelName,         kDMEWSChannelName};
  // The count must match the array above. The TML name is not among the six, so the default set
  // does not hold it.
  return CFArrayCreate(nullptr, names, 6, &kCFTypeArrayCallBacks);
}

ADMDuplexDataChannelBase* ADMDataChannelFactory::newDuplexDataChannelWithServiceInfo(ADMServiceInfoImp* info,
                                                                                     CFStringRef channelName) {
  if (!info || !channelName) return nullptr;
  objc::Class cls = nullptr;
  // A provider decides alone: when it has no implementor, the plug-in manager is not asked.
  // Without a provider, the connection type is the one property the plug-in must match.
  if (ADMIOProvider* provider = info->ioProvider()) {
    cls = provider->implementorClassForProtocolWithName(CFSTR("ADMDuplexDataChannel"));
  } else if (CFStringRef type = info->connectionType()) {
    const void* key = kDMServiceConnectionType;
    const void* value = type;
    CFDictionaryRef matching =
        CFDictionaryCreate(nullptr, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    cls = ADMPlugInManager::sharedManager()->implementorForProtocol(DuplexProtocol(), matching);
    CFRelease(matching);
  }
  objc::Object* made = cls ? objc::class_createInstance(cls) : nullptr;
  auto* channel = dynamic_cast<ADMDuplexDataChannelBase*>(made);
  if (!channel || !channel->initWithServiceInfo(info, channelName)) {
    // Released through `made`, because `channel` is null when the class turns out not to be a
    // duplex channel.
    if (made) made->release();
    return nullptr;
  }
  return channel;
}

ADMDataChannel* ADMDataChannelFactory::dataChannelWithServiceInfo(ADMServiceInfoImp* info, CFStringRef name) {
  objc::Class cls = nullptr;
  {
    // The mutex covers only the choice of the class. Creating the channel under it would deadlock
    // if its initializer registered a class.
    std::lock_guard<std::mutex> guard(ClassesLock());
    if (!Classes().empty()) cls = Classes().back();
  }
  objc::Object* made = cls ? objc::class_createInstance(cls) : nullptr;
  auto* channel = dynamic_cast<ADMDataChannel*>(made);
  if (!channel || !channel->initWithServiceInfo(info, name)) {
    if (made) made->release();
    return nullptr;
  }
  // The caller gets an autoreleased channel, unlike the new duplex one, and must retain it to keep
  // it beyond the pool.
  return static_cast<ADMDataChannel*>(objc::Autorelease(channel));
}
