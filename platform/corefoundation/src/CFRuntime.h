// Private: the object model behind every opaque Core Foundation reference.
//
// Each object is a C++ object derived from __CFObject (single inheritance,
// so a CFTypeRef and the __CFObject* of the same object are one address).
// The retain count is exact and atomic; static objects (constant strings,
// booleans, null) are marked immortal and ignore retain and release.
#ifndef TRV_COREFOUNDATION_CFRUNTIME_H
#define TRV_COREFOUNDATION_CFRUNTIME_H

#include <CoreFoundation/CFBase.h>

#include <atomic>
#include <string>

// Type IDs are fixed so they read the same in every process.
enum : CFTypeID {
  kCFRuntimeNotATypeID = 0,
  kCFTypeIDAllocator = 1,
  kCFTypeIDNull,
  kCFTypeIDBoolean,
  kCFTypeIDNumber,
  kCFTypeIDString,
  kCFTypeIDData,
  kCFTypeIDArray,
  kCFTypeIDDictionary,
  kCFTypeIDSet,
  kCFTypeIDDate,
  kCFTypeIDError,
  kCFTypeIDURL,
  kCFTypeIDBundle,
  kCFTypeIDLocale,
  kCFTypeIDXMLNode,
  kCFTypeIDXMLParser,
  kCFTypeIDTree,
  kCFTypeIDPlugIn,
  kCFTypeIDRunLoop,
  kCFTypeIDMessagePort,
  kCFTypeIDUUID,
  kCFTypeIDCharacterSet,
  kCFTypeIDRunLoopSource,
  kCFTypeIDRunLoopTimer,
  kCFTypeIDFileDescriptor,
  kCFTypeIDNotificationCenter,
  kCFTypeIDFirstUnused
};

struct __CFObject {
  explicit __CFObject(CFTypeID type_id) : typeID(type_id) {}
  virtual ~__CFObject() = default;
  __CFObject(const __CFObject&) = delete;
  __CFObject& operator=(const __CFObject&) = delete;

  // Overridden by types whose equality is more than identity.
  virtual bool Equal(const __CFObject* other) const { return this == other; }
  virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }
  // Text for CFCopyDescription; types override with their contents.
  virtual std::string Describe() const;

  const CFTypeID typeID;
  std::atomic<CFIndex> retainCount{1};
  bool immortal = false;
};

// Name of a type ID, as CFCopyTypeIDDescription gives it.
const char* __CFTypeIDName(CFTypeID type_id);

inline __CFObject* __CFObj(CFTypeRef cf) { return static_cast<__CFObject*>(const_cast<void*>(cf)); }

// Downcast with a type check: null when cf is null or of another type.
template <class T>
inline T* __CFCast(CFTypeRef cf, CFTypeID expected) {
  if (cf == nullptr) return nullptr;
  __CFObject* o = __CFObj(cf);
  return o->typeID == expected ? static_cast<T*>(o) : nullptr;
}

// __CFCast for the calls that change an object: null also when it is not mutable.
template <class T>
inline T* __CFCastMutable(CFTypeRef cf, CFTypeID expected) {
  T* o = __CFCast<T>(cf, expected);
  return o && o->isMutable ? o : nullptr;
}

// An object of this library as its C interface's reference type.
template <class Ref>
inline Ref __CFRefOf(__CFObject* o) {
  return reinterpret_cast<Ref>(o);
}

// Takes a reference only while the object still lives (its count is not
// yet 0): for registries that keep plain pointers to objects that remove
// themselves when they go.
inline bool __CFTryRetain(__CFObject* o) {
  CFIndex count = o->retainCount.load(std::memory_order_acquire);
  while (count > 0 && !o->retainCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
  }
  return count > 0;
}

// Text of a CFString in UTF-8; defined with the strings.
std::string __CFStringToUTF8(CFStringRef s);
// A new CFString from UTF-8 text (retained by the caller).
CFStringRef __CFStringCreateFromUTF8(const std::string& text);

#endif
