// A scan of binary property lists for dictionary keys that libplist cannot
// hand back safely (its key accessor aborts on a key holding a NUL
// character, and UTF-16 keys with broken surrogates convert unreliably).
// Everything else about the structure is left to libplist.
#include "CFPropertyListPrivate.h"

#include "CFBinaryPlistLayout.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Scan {
 public:
  Scan(const UInt8* b, size_t n) : b_(b), n_(n) {}

  const char* Run() {
    if (!layout_.Read(b_, n_)) return nullptr;
    const uint64_t objects = layout_.Objects();
    const uint64_t table = layout_.Table();
    const uint64_t refSize = layout_.RefSize();
    checked_.assign(objects, 0);
    for (uint64_t i = 0; i < objects; ++i) {
      uint64_t at = layout_.Offset(i);
      if (at == 0 || (b_[at] >> 4) != 0xD) continue;
      uint64_t count = 0, pos = 0;
      if (!layout_.Count(at, &count, &pos) || count > (table - pos) / (2 * refSize)) continue;
      for (uint64_t k = 0; k < count; ++k) {
        uint64_t ref = layout_.Ref(pos, k);
        if (ref >= objects || checked_[ref]) continue;
        checked_[ref] = 1;
        if (!KeyIsSafe(layout_.Offset(ref))) return "dictionary key that cannot be read";
      }
    }
    return nullptr;
  }

 private:
  bool KeyIsSafe(uint64_t at) const {
    if (at == 0) return true;
    const int type = b_[at] >> 4;
    if (type != 0x5 && type != 0x6) return true;  // not a string: libplist rejects it itself
    uint64_t count = 0, pos = 0;
    if (!layout_.Count(at, &count, &pos)) return true;
    const uint64_t unit = type == 0x5 ? 1 : 2;
    if (count > (layout_.Table() - pos) / unit) return true;
    if (type == 0x5) return std::memchr(b_ + pos, 0, count) == nullptr;
    for (uint64_t k = 0; k < count; ++k) {
      const uint32_t u = static_cast<uint32_t>(__CFBinaryPlistLayout::BigEndian(b_ + pos + 2 * k, 2));
      if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 1 >= count) return false;
        const uint32_t low = static_cast<uint32_t>(__CFBinaryPlistLayout::BigEndian(b_ + pos + 2 * (k + 1), 2));
        if (low < 0xDC00 || low > 0xDFFF) return false;
        ++k;
      }
    }
    return true;
  }

  const UInt8* b_;
  size_t n_;
  __CFBinaryPlistLayout layout_;
  std::vector<char> checked_;
};

}  // namespace

const char* __CFBinaryPlistCheckKeys(const UInt8* bytes, size_t length) { return Scan(bytes, length).Run(); }
