// The RC4 stream cipher.
#include "support/DMRC4.h"

#include <utility>

namespace dmcore {

RC4::RC4(const unsigned char* key, std::size_t keyLength) {
  for (int n = 0; n < 256; ++n)
    s_[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    // The sum wraps at 256 through the cast, and a short key is repeated over the 256 steps.
    // `keyLength` is a divisor here and must be at least 1.
    j = static_cast<uint8_t>(j + s_[n] + key[static_cast<std::size_t>(n) % keyLength]);
    std::swap(s_[n], s_[j]);
  }
}

void RC4::Process(unsigned char* bytes, std::size_t size) { Process(bytes, bytes, size); }

void RC4::Process(const unsigned char* in, unsigned char* out, std::size_t size) {
  for (std::size_t n = 0; n < size; ++n) {
    // Both indexes and the table carry over between calls, so successive calls continue one key
    // stream; deciphering from the beginning needs a new object with the same key.
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    out[n] = in[n] ^ s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
  }
}

}  // namespace dmcore
