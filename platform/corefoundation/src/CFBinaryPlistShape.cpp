// The shape of a binary property list, checked before either reader makes
// an object: how deep its containers nest and how many objects reading it
// makes. Containers may share children, so a file of a few hundred bytes
// can describe a tree of 2^40 objects; and both readers recurse. The walk
// here is iterative, visits each object once and only counts.
#include "CFPropertyListPrivate.h"

#include "CFBinaryPlistLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Shape {
 public:
  Shape(const UInt8* b, size_t n) : b_(b), n_(n) {}

  const char* Run() {
    if (!layout_.Read(b_, n_) || layout_.Root() >= layout_.Objects()) return nullptr;  // the readers refuse it
    const uint64_t objects = layout_.Objects();
    const uint64_t limit = kBinaryPlistMaxObjectsFixed + kBinaryPlistMaxObjectsPerByte * uint64_t{n_};
    state_.assign(objects, kNew);
    made_.assign(objects, 0);
    height_.assign(objects, 0);
    std::vector<Frame> stack;
    Push(layout_.Root(), &stack);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.refs) {
        const uint64_t child = layout_.Ref(top.pos, top.next++);
        if (child >= objects) continue;  // the readers refuse it
        if (state_[child] == kOpen) return "a container holds itself";
        if (state_[child] == kNew) {
          if (stack.size() > static_cast<size_t>(kCFPropertyListMaxDepth)) return "nesting too deep";
          Push(child, &stack);
          continue;
        }
        Add(stack.back().index, child, limit);
        continue;
      }
      const uint64_t done = top.index;
      state_[done] = kDone;
      stack.pop_back();
      if (!stack.empty()) Add(stack.back().index, done, limit);
    }
    if (height_[layout_.Root()] > kCFPropertyListMaxDepth) return "nesting too deep";
    if (made_[layout_.Root()] > limit) return "shared objects expand past the size the file can hold";
    return nullptr;
  }

 private:
  enum : char { kNew, kOpen, kDone };
  struct Frame {
    uint64_t index, pos, refs, next;
  };

  // An object starts with one object made; a container also lists its
  // references (a dictionary's keys, then its values).
  void Push(uint64_t index, std::vector<Frame>* stack) {
    state_[index] = kOpen;
    made_[index] = 1;
    Frame frame{index, 0, 0, 0};
    const uint64_t at = layout_.Offset(index);
    if (at != 0) {
      const int type = b_[at] >> 4;
      const uint64_t per = type == 0xD ? 2 : 1;
      uint64_t count = 0, pos = 0;
      if ((type == 0xA || type == 0xC || type == 0xD) && layout_.Count(at, &count, &pos) &&
          count <= (layout_.Table() - pos) / (per * layout_.RefSize())) {
        frame.pos = pos;
        frame.refs = per * count;
      }
    }
    stack->push_back(frame);
  }

  // Counts a finished child into its parent, saturating past the limit.
  void Add(uint64_t parent, uint64_t child, uint64_t limit) {
    made_[parent] = std::min(made_[parent] + made_[child], limit + 1);
    height_[parent] = std::max<uint16_t>(height_[parent], static_cast<uint16_t>(height_[child] + 1));
  }

  const UInt8* b_;
  size_t n_;
  __CFBinaryPlistLayout layout_;
  std::vector<char> state_;
  std::vector<uint64_t> made_;
  std::vector<uint16_t> height_;  // at most one past the depth limit
};

}  // namespace

const char* __CFBinaryPlistCheckShape(const UInt8* bytes, size_t length) { return Shape(bytes, length).Run(); }
