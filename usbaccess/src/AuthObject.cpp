/*
 * Stores keys by type and gives them back on request. AddKey has CreateKey scramble the bytes into
 * a new region, and GetKey runs the same scrambling with the stored seed to restore them into the
 * caller's buffer. These calls and the reference count share one mutex, and an object starts with
 * one reference.
 */
#include "AuthObject.h"

#include <new>

namespace si {
namespace {

AuthKey* CreateKey(std::uint32_t type, const std::uint8_t* bytes, std::uint32_t length) {
  if (!bytes || length == 0) return nullptr;
  auto* key = new (std::nothrow) AuthKey;
  if (!key) return nullptr;
  key->type = type;
  key->regionSize = length;
  key->region = AllocateProtectedRegion(length);
  if (!key->region) {
    delete key;
    return nullptr;
  }
  key->length = length;
  // Each byte of the seed: the first key byte times the length, under a
  // mask that alternates between two complementary values.
  std::uint32_t seed = 0;
  // A first byte of 2 and a length of 3 give 6, so the bytes alternate between 0x5C and 0xA3 and
  // the seed is 0xA35CA35C.
  for (int i = 0; i < 4; ++i) {
    std::uint8_t mask = (i % 2 == 0) ? 0x5A : 0xA5;
    seed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[0] * length) ^ mask) << (8 * i);
  }
  key->seed = seed;
  ScrambleKeyBytes(seed, bytes, length, key->region);
  return key;
}

}  // namespace

AuthObject* AuthObject::Create() {
  auto* object = new (std::nothrow) AuthObject;
  if (!object) return nullptr;
  object->lock_ = new (std::nothrow) pthread_mutex_t;
  if (!object->lock_ || pthread_mutex_init(object->lock_, nullptr) != 0) {
    // The mutex was never initialised here, so lock_ is set to null to keep the destructor from
    // destroying it.
    delete object->lock_;
    object->lock_ = nullptr;
    delete object;
    return nullptr;
  }
  return object;
}

AuthObject::~AuthObject() {
  for (AuthKey* key : keys_)
    WipeProtectedRegion(key);
  if (lock_) {
    pthread_mutex_destroy(lock_);
    delete lock_;
  }
}

AuthStatus AuthObject::Retain() {
  if (pthread_mutex_lock(lock_) != 0) return kAuthFailed;
  ++references_;
  pthread_mutex_unlock(lock_);
  return kAuthOK;
}

AuthStatus AuthObject::Release() {
  if (pthread_mutex_lock(lock_) != 0) return kAuthFailed;
  bool last = references_ <= 1;
  if (!last) --references_;
  pthread_mutex_unlock(lock_);  // released before the object and its lock go
  if (last) delete this;
  return kAuthOK;
}

AuthStatus AuthObject::AddKey(std::uint32_t type, const std::uint8_t* bytes, std::uint32_t length) {
  if (pthread_mutex_lock(lock_) != 0) return kAuthFailed;
  // The old key goes before the new one is made, which keeps one key per type; if CreateKey then
  // fails, no key of that type is left.
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if ((*it)->type == type) {
      WipeProtectedRegion(*it);
      keys_.erase(it);
      break;
    }
  }
  AuthKey* key = CreateKey(type, bytes, length);
  AuthStatus status = kAuthFailed;
  if (key) {
    try {
      keys_.push_back(key);
      status = kAuthOK;
    } catch (const std::bad_alloc&) {
      // The key never reached keys_, so the destructor would not find it.
      WipeProtectedRegion(key);
    }
  }
  pthread_mutex_unlock(lock_);
  return status;
}

AuthStatus AuthObject::GetKey(std::uint32_t type, std::uint8_t* buffer, std::uint32_t* length) {
  if (pthread_mutex_lock(lock_) != 0) return kAuthFailed;
  AuthStatus status = kAuthBadArgument;
  for (AuthKey* key : keys_) {
    if (key->type != type) continue;
    // A null buffer asks for the length alone. A buffer that is too small gives kAuthBadArgument,
    // as a missing key does, and leaves *length unchanged.
    if (!buffer) {
      *length = key->length;
      status = kAuthOK;
    } else if (key->length <= *length) {
      *length = key->length;
      ScrambleKeyBytes(key->seed, key->region, key->length, buffer);
      status = kAuthOK;
    }
    break;
  }
  pthread_mutex_unlock(lock_);
  return status;
}

}  // namespace si
