// Private: the owner of one reference to a counted runtime object (one
// with retain() and release(), as objc::Object), released when the owner
// goes. The companion of TRVCFOwner for the frameworks' objects.
#ifndef TRV_COREFOUNDATION_OBJECTOWNER_H
#define TRV_COREFOUNDATION_OBJECTOWNER_H

#include <utility>
#include <vector>

template <class T>
class ObjectOwner {
 public:
  // Adopts `object` (no retain); null is allowed.
  explicit ObjectOwner(T* object = nullptr) noexcept : object_(object) {}
  // Takes a reference of its own to `object` (null is allowed).
  static ObjectOwner Retained(T* object) noexcept {
    if (object != nullptr) object->retain();
    return ObjectOwner(object);
  }
  ~ObjectOwner() { reset(); }
  ObjectOwner(ObjectOwner&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectOwner& operator=(ObjectOwner&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ObjectOwner(const ObjectOwner&) = delete;
  ObjectOwner& operator=(const ObjectOwner&) = delete;

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  operator T*() const noexcept { return object_; }  // NOLINT: lent like the raw pointer
  // Gives up the reference without releasing it (the caller owns it now).
  T* take() noexcept { return std::exchange(object_, nullptr); }
  // Releases the held reference and adopts `object`.
  void reset(T* object = nullptr) noexcept {
    if (T* old = std::exchange(object_, object)) old->release();
  }

 private:
  T* object_;
};

// Adopts every object of a list of new references (as copyAllInfos() answers).
template <class T>
std::vector<ObjectOwner<T>> AdoptAll(const std::vector<T*>& objects) {
  std::vector<ObjectOwner<T>> owners;
  owners.reserve(objects.size());
  for (T* object : objects)
    owners.emplace_back(object);
  return owners;
}

#endif
