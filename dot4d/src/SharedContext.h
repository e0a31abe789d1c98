// The only thing handed between a client connection and the 1284.4 engine:
// a reference-counted buffer with its own lock and the owner's callback.
// A side calls the other's callback only with the context locked and while
// the count is at least 2, which proves the other holder still exists.
#ifndef TRV_DOT4D_SHAREDCONTEXT_H
#define TRV_DOT4D_SHAREDCONTEXT_H

#include <cstdint>
#include <mutex>

namespace dot4 {

struct Dot4SharedContext;

// (context, status, up to three arguments); each use fixes their meaning.
using Dot4Callback = std::uintptr_t (*)(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t a1,
                                        std::uintptr_t a2, std::uintptr_t a3);

struct Dot4SharedContext {
  std::uint32_t refCount = 1;
  std::uint32_t capacity = 0;
  std::uint32_t length = 0;
  std::uint8_t* data = nullptr;
  void* owner = nullptr;
  std::mutex mutex;
  Dot4Callback callback = nullptr;
};

// Null when memory runs out.
Dot4SharedContext* Dot4SharedContextCreate(std::uint32_t capacity, void* owner, Dot4Callback callback);
Dot4SharedContext* Dot4SharedContextRetain(Dot4SharedContext* context);
void Dot4SharedContextRelease(Dot4SharedContext* context);
// 0, or -1 for a null context.
int Dot4SharedContextLock(Dot4SharedContext* context);
int Dot4SharedContextUnlock(Dot4SharedContext* context);

// Calls the callback of a locked context when the other holder still
// exists; `called` tells whether it ran.
std::uintptr_t Dot4SharedContextCall(Dot4SharedContext* context, std::uint32_t status, std::uintptr_t a1 = 0,
                                     std::uintptr_t a2 = 0, std::uintptr_t a3 = 0, bool* called = nullptr);

// Tells the other holder that this side has ended (callback with
// `status`, when it still exists) and drops this side's reference.
void Dot4SharedContextEnd(Dot4SharedContext* context, std::uint32_t status);

}  // namespace dot4

#endif
