// The allocator of a band's buffer: a large buffer, written from end to end
// once it is made and again for each band. From 256 KiB up it is anonymous
// memory of its own, its pages made present in one call (MADV_POPULATE_WRITE)
// rather than one page fault at a time as the first rows are written; from
// 2 MiB up it is aligned on 2 MiB and its whole 2-MiB pieces may be huge
// pages (MADV_HUGEPAGE), one fault for each piece where there were 512.
// Where the system does neither, the memory is made present as it is
// written, as before. Smaller buffers, and every buffer under
// AddressSanitizer (whose bounds checks need its own allocator), come from
// operator new.
#ifndef BUFFERS_BANDALLOCATOR_H
#define BUFFERS_BANDALLOCATOR_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace buffers {

namespace band_memory {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kOwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kOwnMappings = false;
#else
inline constexpr bool kOwnMappings = true;
#endif
#else
inline constexpr bool kOwnMappings = true;
#endif

inline constexpr std::size_t kMappedFrom = std::size_t{256} << 10;
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kPage = 4096;

inline std::size_t MappedBytes(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// `bytes` (at least kMappedFrom) of zeroed memory, or nullptr.
inline void* Map(std::size_t bytes) {
  const std::size_t length = MappedBytes(bytes);
  const bool huge = length >= kHugePage;
  // A huge piece must start on 2 MiB: a mapping that much longer is cut
  // to the aligned part.
  const std::size_t asked = huge ? length + kHugePage : length;
  void* const mapped = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(mapped);
  if (huge) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t before = (kHugePage - at % kHugePage) % kHugePage;
    if (before != 0) ::munmap(start, before);
    start += before;
    ::munmap(start + length, asked - before - length);
#ifdef MADV_HUGEPAGE
    ::madvise(start, length, MADV_HUGEPAGE);
#endif
  }
#ifdef MADV_POPULATE_WRITE
  // Refused by a kernel older than 5.14: the pages come as they are
  // written.
  ::madvise(start, length, MADV_POPULATE_WRITE);
#endif
  return start;
}

inline void Unmap(void* p, std::size_t bytes) { ::munmap(p, MappedBytes(bytes)); }

}  // namespace band_memory

template <class T>
class BandAllocator : public std::allocator<T> {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = BandAllocator<U>;
  };
  BandAllocator() noexcept = default;
  template <class U>
  BandAllocator(const BandAllocator<U>& other) noexcept : std::allocator<T>(other) {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (!band_memory::kOwnMappings || bytes < band_memory::kMappedFrom) return std::allocator<T>::allocate(n);
    void* const p = band_memory::Map(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (!band_memory::kOwnMappings || bytes < band_memory::kMappedFrom)
      std::allocator<T>::deallocate(p, n);
    else
      band_memory::Unmap(p, bytes);
  }
};

template <class T, class U>
bool operator==(const BandAllocator<T>&, const BandAllocator<U>&) noexcept {
  return true;
}

}  // namespace buffers

#endif
