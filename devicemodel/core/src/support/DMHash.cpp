// The 32-bit hash of bytes: their MD5 digest folded by exclusive or.
#include <Core/DMHelpers.h>

#include "support/DMText.h"

#include <openssl/evp.h>

namespace {

uint32_t Fold(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The loop below reads exactly four words of four bytes, hence the check for 16. A failed digest
  // gives 0, which a caller cannot tell from a real hash of 0.
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) || size != 16) return 0;
  uint32_t hash = 0;
  for (int word = 0; word < 4; ++word) {
    // Shifts fix the byte order whatever the machine's own: bytes 01 02 03 04 become 0x04030201.
    hash ^= static_cast<uint32_t>(digest[4 * word]) | (static_cast<uint32_t>(digest[4 * word + 1]) << 8) |
            (static_cast<uint32_t>(digest[4 * word + 2]) << 16) | (static_cast<uint32_t>(digest[4 * word + 3]) << 24);
  }
  return hash;
}

}  // namespace

namespace ADMDataExtension {
uint32_t MD5Hash(CFDataRef data) { return Fold(dmcore::Bytes(data)); }
}  // namespace ADMDataExtension

namespace DMStringExtension {
uint32_t MD5Hash(CFStringRef text) { return Fold(dmcore::UTF8(text)); }
}  // namespace DMStringExtension
