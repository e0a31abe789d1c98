/*
 * Shares one buffer between two holders by counting references under the buffer's own mutex. A
 * holder locks the context, calls through it and unlocks it; ending sends a last callback before
 * the reference goes. Whoever drops the last reference frees the buffer and the context, but not
 * `owner`.
 */
#include "SharedContext.h"

#include <new>

namespace dot4 {

Dot4SharedContext* Dot4SharedContextCreate(std::uint32_t capacity, void* owner, Dot4Callback callback) {
  auto* context = new (std::nothrow) Dot4SharedContext;
  if (!context) return nullptr;
  if (capacity > 0) {
    context->data = new (std::nothrow) std::uint8_t[capacity];
    if (!context->data) {
      delete context;
      return nullptr;
    }
  }
  context->capacity = capacity;
  context->owner = owner;
  context->callback = callback;
  return context;
}

// Takes the mutex itself, so a thread that already holds the context locked must not call this.
Dot4SharedContext* Dot4SharedContextRetain(Dot4SharedContext* context) {
  if (!context) return nullptr;
  std::lock_guard<std::mutex> hold(context->mutex);
  ++context->refCount;
  return context;
}

void Dot4SharedContextRelease(Dot4SharedContext* context) {
  if (!context) return;
  {
    // The inner scope unlocks before the delete below, since a mutex must not be destroyed while
    // held.
    std::lock_guard<std::mutex> hold(context->mutex);
    if (--context->refCount > 0) return;
  }
  delete[] context->data;
  delete context;
}

int Dot4SharedContextLock(Dot4SharedContext* context) {
  if (!context) return -1;
  context->mutex.lock();
  return 0;
}

int Dot4SharedContextUnlock(Dot4SharedContext* context) {
  if (!context) return -1;
  context->mutex.unlock();
  return 0;
}

std::uintptr_t Dot4SharedContextCall(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t a1,
                                     std::uintptr_t a2, std::uintptr_t a3, bool* called) {
  if (called) *called = false;
  if (!context || context->refCount < 2 || !context->callback) return 0;
  if (called) *called = true;
  return context->callback(context, status, a1, a2, a3);
}

void Dot4SharedContextEnd(Dot4SharedContext* context, std::uint32_t status) {
  if (!context) return;
  // The callback runs locked; the unlock must precede the release, which locks again.
  Dot4SharedContextLock(context);
  Dot4SharedContextCall(context, status);
  Dot4SharedContextUnlock(context);
  Dot4SharedContextRelease(context);
}

}  // namespace dot4
