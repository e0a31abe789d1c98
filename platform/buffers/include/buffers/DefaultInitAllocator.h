// The allocator of a buffer whose every byte is written before it is read:
// a value made without arguments (a vector grown by resize(n)) is left as
// the allocator gives it, with no zero fill that the next write would
// overwrite. A value given (resize(n, 0), assign, insert) is made as usual.
// The memory comes from Base (std::allocator, or BandAllocator for a band).
#ifndef BUFFERS_DEFAULTINITALLOCATOR_H
#define BUFFERS_DEFAULTINITALLOCATOR_H

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace buffers {

template <class T, template <class> class Base = std::allocator>
class DefaultInitAllocator : public Base<T> {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U, Base>;
  };
  DefaultInitAllocator() noexcept = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U, Base>& other) noexcept : Base<T>(other) {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace buffers

#endif
