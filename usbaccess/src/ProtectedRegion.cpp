// The memory of keys and its scrambling.
#include "AuthObject.h"

#include <sys/mman.h>

#include <cstring>

namespace si {

std::uint8_t* AllocateProtectedRegion(std::size_t size) {
  if (size == 0) return nullptr;
  void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  // Keeping the region out of forked children is a condition of handing it out, so failure here
  // gives the mapping back.
  if (madvise(region, size, MADV_DONTFORK) != 0) {
    munmap(region, size);
    return nullptr;
  }
  madvise(region, size, MADV_DONTDUMP);  // best effort: kernels without it still keep the key from children
  return static_cast<std::uint8_t*>(region);
}

void WipeProtectedRegion(AuthKey* key) {
  if (!key) return;
  if (key->region) {
    // Volatile keeps the compiler from dropping writes to memory that is about to be unmapped.
    volatile std::uint8_t* p = key->region;
    for (std::uint32_t i = 0; i < key->regionSize; ++i)
      p[i] = 0xFE;
    munmap(key->region, key->regionSize);
  }
  *key = AuthKey();
  delete key;
}

// XORs the bytes with a shift-register stream, so a second pass with the same seed restores them.
void ScrambleKeyBytes(std::uint32_t seed, const std::uint8_t* source, std::size_t length, std::uint8_t* destination) {
  if (source != destination) std::memmove(destination, source, length);
  // A zero state would stay zero and change nothing.
  std::uint32_t state = seed != 0 ? seed : 0x2F6B1D39u;
  auto step = [](std::uint32_t s) {
    // Bits 31, 21 and 1 feed bit 0: state 1 steps to 2, and 2 to 5.
    std::uint32_t bit = ((s >> 31) ^ (s >> 21) ^ (s >> 1)) & 1u;
    return (s << 1) | bit;
  };
  state = step(state);
  std::size_t words = length / 4;
  for (std::size_t i = 0; i < words; ++i) {
    for (int b = 0; b < 4; ++b)
      destination[i * 4 + b] ^= static_cast<std::uint8_t>(state >> (8 * b));
    state = step(state);
  }
  // For length 6, bytes 4 and 5 take the low two bytes of the next state.
  for (std::size_t b = 0; b < length % 4; ++b)
    destination[words * 4 + b] ^= static_cast<std::uint8_t>(state >> (8 * b));
}

}  // namespace si
