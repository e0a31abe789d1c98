/*
 * Decides whether two service or connection descriptions say the same thing. Each derived IsEqual
 * first has SameClass compare the dynamic classes, then calls the base comparison for the
 * identifier and, for services, the name, and then compares its own fields. IsSameKind stops after
 * the class test. Texts are compared as indices, which works only when both sides took them from
 * the same StringTable. A null `other` is equal to nothing, and no object is changed.
 */
#include "ServiceInfo.h"

#include <typeinfo>

namespace si {
namespace {

// Returns `other` as a T only if both objects have exactly the same dynamic class. The caller must
// pass its own class as T, since the static_cast relies on `self` being a T. The null test has to
// come first because typeid of a dereferenced null pointer throws.
template <class T>
const T* SameClass(const ServiceInfo* self, const ServiceInfo* other) {
  return other && typeid(*other) == typeid(*self) ? static_cast<const T*>(other) : nullptr;
}

// The same test for the connection classes, which share no base with the services; the overload is
// chosen by the argument types.
template <class T>
const T* SameClass(const ConnectionInfo* self, const ConnectionInfo* other) {
  return other && typeid(*other) == typeid(*self) ? static_cast<const T*>(other) : nullptr;
}

}  // namespace

// A plain ServiceInfo never equals a derived one, even with the same name. When a derived IsEqual
// calls this, typeid still sees the derived class, so the test passes again.
bool ServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  if (!other || typeid(*other) != typeid(*this)) return false;
  return (ignoreIdentifier || identifier == other->identifier) && name == other->name;
}

// alternate is compared as a plain value: -1 (any) equals only -1 and does not match a service
// with alternate 0.
bool USBServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<USBServiceInfo>(this, other);
  // `o` must stay first in the chain: it is null for another class, and && then stops before its
  // fields are read.
  return o && ServiceInfo::IsEqual(other, ignoreIdentifier) && interfaceClass == o->interfaceClass &&
         interfaceSubclass == o->interfaceSubclass && interfaceProtocol == o->interfaceProtocol &&
         alternate == o->alternate;
}

bool BiDiUSBServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<BiDiUSBServiceInfo>(this, other);
  return o && ServiceInfo::IsEqual(other, ignoreIdentifier) && channel == o->channel;
}

bool Dot4ServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<Dot4ServiceInfo>(this, other);
  return o && ServiceInfo::IsEqual(other, ignoreIdentifier) && channelName == o->channelName;
}

// All five values must agree. A text missing on both sides counts as equal, because both hold
// kNoString.
bool IPServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<IPServiceInfo>(this, other);
  return o && ServiceInfo::IsEqual(other, ignoreIdentifier) && port == o->port && ianaProtocol == o->ianaProtocol &&
         ianaService == o->ianaService && dnssdName == o->dnssdName && ggwChannel == o->ggwChannel;
}

bool BTServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<BTServiceInfo>(this, other);
  return o && ServiceInfo::IsEqual(other, ignoreIdentifier) && profileUUID == o->profileUUID;
}

bool FWServiceInfo::IsEqual(const ServiceInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<FWServiceInfo>(this, other);
  return o && ServiceInfo::IsEqual(other, ignoreIdentifier) && lun == o->lun && biDiChannel == o->biDiChannel;
}

// With ignoreIdentifier set, two plain ConnectionInfo objects are equal, as there is nothing else
// to compare.
bool ConnectionInfo::IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const {
  if (!other || typeid(*other) != typeid(*this)) return false;
  return ignoreIdentifier || identifier == other->identifier;
}

// Looks at the class alone: connections with different product IDs are the same kind, though
// IsEqual tells them apart.
bool USBConnectionInfo::IsSameKind(const ConnectionInfo* other) const {
  return SameClass<USBConnectionInfo>(this, other) != nullptr;
}

bool USBConnectionInfo::IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<USBConnectionInfo>(this, other);
  return o && ConnectionInfo::IsEqual(other, ignoreIdentifier) && vendorID == o->vendorID && productID == o->productID;
}

bool Dot4ConnectionInfo::IsSameKind(const ConnectionInfo* other) const {
  return SameClass<Dot4ConnectionInfo>(this, other) != nullptr;
}

// Goes beyond IsSameKind: the interface values, the alternate setting and the tool path must agree
// too.
bool Dot4ConnectionInfo::IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<Dot4ConnectionInfo>(this, other);
  return o && ConnectionInfo::IsEqual(other, ignoreIdentifier) && interfaceClass == o->interfaceClass &&
         interfaceSubclass == o->interfaceSubclass && interfaceProtocol == o->interfaceProtocol &&
         alternate == o->alternate && toolPath == o->toolPath;
}

bool FWConnectionInfo::IsSameKind(const ConnectionInfo* other) const {
  return SameClass<FWConnectionInfo>(this, other) != nullptr;
}

bool FWConnectionInfo::IsEqual(const ConnectionInfo* other, bool ignoreIdentifier) const {
  const auto* o = SameClass<FWConnectionInfo>(this, other);
  return o && ConnectionInfo::IsEqual(other, ignoreIdentifier) && toolPath == o->toolPath;
}

}  // namespace si
