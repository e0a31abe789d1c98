// Authentication objects: up to seven keys by type, reference counted and
// locked. Each key lies scrambled in a memory region of its own that child
// processes do not inherit and core dumps leave out; the region is filled
// with 0xFE before it is given back.
#ifndef TRV_USBACCESS_AUTHOBJECT_H
#define TRV_USBACCESS_AUTHOBJECT_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace si {

// Codes of the authentication family.
enum AuthStatus : std::uint32_t {
  kAuthOK = 0,
  kAuthBadArgument = 1,
  kAuthBadType = 2,
  kAuthNoObject = 3,
  kAuthFailed = 4
};
inline constexpr std::uint32_t kAuthKeyTypes = 7;

struct AuthKey {
  std::uint32_t type = 0;
  std::uint32_t seed = 0;
  std::uint32_t length = 0;
  std::uint32_t regionSize = 0;
  std::uint8_t* region = nullptr;
};

class AuthObject {
 public:
  // Null when the object or its lock cannot be made.
  static AuthObject* Create();
  AuthStatus Retain();
  AuthStatus Release();  // the last release destroys the object
  AuthStatus AddKey(std::uint32_t type, const std::uint8_t* bytes, std::uint32_t length);
  AuthStatus GetKey(std::uint32_t type, std::uint8_t* buffer, std::uint32_t* length);

 private:
  AuthObject() = default;
  ~AuthObject();
  std::vector<AuthKey*> keys_;
  pthread_mutex_t* lock_ = nullptr;
  std::uint32_t references_ = 1;
};

// The region of a key: anonymous memory, not inherited, not dumped.
std::uint8_t* AllocateProtectedRegion(std::size_t size);
void WipeProtectedRegion(AuthKey* key);  // frees the record as well
// Combines `length` bytes with a stream from `seed`; the same call undoes it.
void ScrambleKeyBytes(std::uint32_t seed, const std::uint8_t* source, std::size_t length, std::uint8_t* destination);

}  // namespace si

#endif
