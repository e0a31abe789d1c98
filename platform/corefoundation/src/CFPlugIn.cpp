// CFPlugIn: bundles whose Info.plist registers factories for types.
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPlugIn.h>
#include <CoreFoundation/CFString.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::array<UInt8, 16>;

// One registered factory, looked up by its UUID bytes. `types` starts empty and is filled by the
// second pass of Register; while it is empty, Collect does not list the factory and
// CFPlugInInstanceCreate refuses to run it. Entries are added but not removed here, so the two
// retained references last as long as the process.
struct Factory {
  Bytes uuid;
  CFBundleRef bundle;    // retained by the registry
  CFStringRef function;  // retained
  std::vector<Bytes> types;
};

// Guards both Factories and Registered. Register and Find do not lock, so their callers must
// already hold it. The mutex is not recursive: code that holds it must not call Collect or
// CFPlugInCreate.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<Factory>& Factories() {
  static auto* factories = new std::vector<Factory>();  // lives as long as the process
  return *factories;
}

// Bundles whose Info.plist has been scanned, compared by pointer.
std::vector<CFBundleRef>& Registered() {
  static auto* bundles = new std::vector<CFBundleRef>();
  return *bundles;
}

Bytes BytesOf(CFUUIDRef uuid) {
  CFUUIDBytes b = CFUUIDGetUUIDBytes(uuid);
  Bytes out;
  std::memcpy(out.data(), &b, 16);
  return out;
}

// Fails on null, on a value that is not a string and on text that does not parse as a UUID; `out`
// is written only on success.
bool UUIDOf(CFTypeRef text, Bytes& out) {
  if (!text || CFGetTypeID(text) != CFStringGetTypeID()) return false;
  CFUUIDRef uuid = CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(text));
  if (!uuid) return false;
  out = BytesOf(uuid);
  CFRelease(uuid);
  return true;
}

// The pointer leads into the vector, and a later push_back may move the elements. Use it only
// under the lock and before another factory is added.
Factory* Find(const Bytes& uuid) {
  for (Factory& f : Factories()) {
    if (f.uuid == uuid) return &f;
  }
  return nullptr;
}

// Calls `each` with the UUID and the value of every entry of the Info.plist
// dictionary under `key` whose key is a UUID string.
template <class Each>
void ForEachUUIDEntry(CFBundleRef bundle, CFStringRef key, Each each) {
  CFTypeRef found = CFBundleGetValueForInfoDictionaryKey(bundle, key);
  // A missing key or a value of another type means no entries, not an error. `found` is borrowed
  // from the bundle, so it is not released.
  if (!found || CFGetTypeID(found) != CFDictionaryGetTypeID()) return;
  auto dict = static_cast<CFDictionaryRef>(found);
  CFIndex n = CFDictionaryGetCount(dict);
  std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
  CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Bytes uuid;
    if (UUIDOf(keys[i], uuid)) each(uuid, values[i]);
  }
}

// Registers the factories and types of the bundle's Info.plist (once).
void Register(CFBundleRef bundle) {
  for (CFBundleRef b : Registered()) {
    if (b == bundle) return;
  }
  // Holding the bundle keeps its address from being reused by another bundle, which the pointer
  // test above would then take for one already scanned.
  CFRetain(bundle);
  Registered().push_back(bundle);
  // Factories: factory UUID -> name of its function.
  ForEachUUIDEntry(bundle, kCFPlugInFactoriesKey, [bundle](const Bytes& uuid, CFTypeRef function) {
    // The first bundle to register a factory UUID keeps it; a later entry with the same UUID is
    // ignored.
    if (Find(uuid) || !function || CFGetTypeID(function) != CFStringGetTypeID()) return;
    CFRetain(bundle);
    CFRetain(function);
    Factories().push_back(Factory{uuid, bundle, static_cast<CFStringRef>(function), {}});
  });
  // Types: type UUID -> the UUIDs of the factories that make it.
  ForEachUUIDEntry(bundle, kCFPlugInTypesKey, [bundle](const Bytes& type, CFTypeRef list) {
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) return;
    auto array = static_cast<CFArrayRef>(list);
    for (CFIndex k = 0; k < CFArrayGetCount(array); ++k) {
      Bytes factory;
      Factory* f = UUIDOf(CFArrayGetValueAtIndex(array, k), factory) ? Find(factory) : nullptr;
      // A bundle may add types only to its own factories. If a type lists factories A and B and B
      // came from another bundle, only A gets the type.
      if (f && f->bundle == bundle) f->types.push_back(type);
    }
  });
}

// Returns a new array that the caller owns, empty for a null type. A null `only` stands for every
// bundle. Takes the lock itself.
CFArrayRef Collect(CFUUIDRef typeUUID, CFBundleRef only) {
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (!out || !typeUUID) return out;
  Bytes type = BytesOf(typeUUID);
  std::lock_guard<std::mutex> hold(Lock());
  for (const Factory& f : Factories()) {
    if (only && f.bundle != only) continue;
    for (const Bytes& t : f.types) {
      if (t != type) continue;
      CFUUIDRef uuid = CFUUIDCreateWithBytes(nullptr, f.uuid[0], f.uuid[1], f.uuid[2], f.uuid[3], f.uuid[4], f.uuid[5],
                                             f.uuid[6], f.uuid[7], f.uuid[8], f.uuid[9], f.uuid[10], f.uuid[11],
                                             f.uuid[12], f.uuid[13], f.uuid[14], f.uuid[15]);
      CFArrayAppendValue(out, uuid);
      // The array holds its own reference, so the one from the create call is given up.
      CFRelease(uuid);
      // A type can be in the list twice if the Info.plist names the factory twice; stopping at the
      // first match returns the factory once.
      break;
    }
  }
  return out;
}

}  // namespace

extern "C" {

const CFStringRef kCFPlugInFactoriesKey = CFSTR("CFPlugInFactories");
const CFStringRef kCFPlugInTypesKey = CFSTR("CFPlugInTypes");

CFTypeID CFPlugInGetTypeID(void) { return CFBundleGetTypeID(); }

CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL) {
  CFBundleRef bundle = CFBundleCreate(allocator, plugInURL);
  if (!bundle) return nullptr;
  std::lock_guard<std::mutex> hold(Lock());
  Register(bundle);
  return bundle;
}

CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn) { return plugIn; }

CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID) { return Collect(typeUUID, nullptr); }

CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn) {
  // Null has to be caught here, because Collect would take it as a request for every bundle.
  if (!plugIn) return CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
  return Collect(typeUUID, plugIn);
}

void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (!factoryUUID || !typeUUID) return nullptr;
  CFBundleRef bundle = nullptr;
  CFStringRef function = nullptr;
  {
    std::lock_guard<std::mutex> hold(Lock());
    Factory* f = Find(BytesOf(factoryUUID));
    Bytes type = BytesOf(typeUUID);
    if (!f) return nullptr;
    bool makes = false;
    for (const Bytes& t : f->types)
      makes = makes || t == type;
    if (!makes) return nullptr;
    // The pointers are copied out so the lock can be dropped before the bundle's code is loaded
    // and run. That code may call back into these functions and would block on a lock still held.
    // The registry's own references keep both objects alive meanwhile.
    bundle = f->bundle;
    function = f->function;
  }
  if (!CFBundleLoadExecutable(bundle)) return nullptr;
  auto make = reinterpret_cast<CFPlugInFactoryFunction>(CFBundleGetFunctionPointerForName(bundle, function));
  return make ? make(allocator, typeUUID) : nullptr;
}

}  // extern "C"
