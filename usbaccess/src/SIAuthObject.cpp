// The authentication family.
#include "Handles.h"

using namespace si;

extern "C" {

// Both a null from AuthObject::Create and an exception come out as kAuthNoObject, so no exception
// reaches a C caller. *object is written only on success.
SIAuthStatus SIAuthObjectCreate(SIAuthObjectRef* object) {
  if (!object) return kAuthBadArgument;
  try {
    AuthObject* made = AuthObject::Create();
    if (!made) return kAuthNoObject;
    *object = Handle(made);
    return kAuthOK;
  } catch (...) {
    return kAuthNoObject;
  }
}

SIAuthStatus SIAuthObjectRetain(SIAuthObjectRef object) { return object ? Core(object)->Retain() : kAuthBadArgument; }

SIAuthStatus SIAuthObjectRelease(SIAuthObjectRef object) { return object ? Core(object)->Release() : kAuthBadArgument; }

// The key is checked before the type, so an empty key of an unknown type gives kAuthBadArgument,
// not kAuthBadType.
SIAuthStatus SIAuthObjectAddKey(SIAuthObjectRef object, uint32_t type, const void* key, uint32_t length) {
  if (!object || !key || length == 0) return kAuthBadArgument;
  if (type >= kAuthKeyTypes) return kAuthBadType;
  return Core(object)->AddKey(type, static_cast<const std::uint8_t*>(key), length);
}

// Only the object and length are tested for null here; buffer is handed on as it is. The type must
// lie below kAuthKeyTypes, as in AddKey.
SIAuthStatus SIAuthObjectGetKey(SIAuthObjectRef object, uint32_t type, void* buffer, uint32_t* length) {
  if (!object || !length) return kAuthBadArgument;
  if (type >= kAuthKeyTypes) return kAuthBadType;
  return Core(object)->GetKey(type, static_cast<std::uint8_t*>(buffer), length);
}

}  // extern "C"
