// Release pools: one list per thread; a pool remembers where the list ended
// when it was made and releases everything added after that mark. The list
// itself releases what is left when the thread ends.
#include <objcruntime/AutoreleasePool.h>

#include <vector>

namespace objc {
namespace {

struct PendingList {
  std::vector<Object*> objects;
  ~PendingList() { DrainTo(0); }
  void DrainTo(std::size_t mark) {
    // Releasing may hand out further objects: take them from the end, one
    // at a time, until the list is back at the mark.
    while (objects.size() > mark) {
      Object* last = objects.back();
      objects.pop_back();
      last->release();
    }
  }
};

PendingList& ThreadList() {
  thread_local PendingList list;
  return list;
}

}  // namespace

AutoreleasePool::AutoreleasePool() : mark_(ThreadList().objects.size()) {}

AutoreleasePool::~AutoreleasePool() { ThreadList().DrainTo(mark_); }

Object* Autorelease(Object* object) {
  if (object) ThreadList().objects.push_back(object);
  return object;
}

std::size_t AutoreleasePendingCount() { return ThreadList().objects.size(); }

}  // namespace objc
