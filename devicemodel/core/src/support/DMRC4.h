// Private: the RC4 stream cipher (the legacy one the database's contents
// use; OpenSSL 3 offers it only through its legacy provider).
#ifndef TRV_DEVICEMODEL_CORE_DMRC4_H
#define TRV_DEVICEMODEL_CORE_DMRC4_H

#include <cstddef>
#include <cstdint>

namespace dmcore {

class RC4 {
 public:
  RC4(const unsigned char* key, std::size_t keyLength);
  // Enciphers or deciphers (the same operation) `size` bytes in place.
  void Process(unsigned char* bytes, std::size_t size);
  // The same from `in` to `out` (which may be the same bytes).
  void Process(const unsigned char* in, unsigned char* out, std::size_t size);

 private:
  uint8_t s_[256];
  uint8_t i_ = 0, j_ = 0;
};

}  // namespace dmcore

#endif
