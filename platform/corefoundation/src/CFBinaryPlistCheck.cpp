// A scan of binary property lists for dictionary keys that libplist cannot
// hand back safely (its key accessor aborts on a key holding a NUL
// character, and UTF-16 keys with broken surrogates convert unreliably).
// Everything else about the structure is left to libplist.
#include "CFPropertyListPrivate.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint64_t BigEndian(const UInt8* p, size_t size) {
  uint64_t v = 0;
  for (size_t k = 0; k < size; ++k) v = v << 8 | p[k];
  return v;
}

class Scan {
 public:
  Scan(const UInt8* b, size_t n) : b_(b), n_(n) {}

  const char* Run() {
    if (n_ < 8 + 32) return nullptr;
    const UInt8* trailer = b_ + n_ - 32;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    objects_ = BigEndian(trailer + 8, 8);
    table_ = BigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return nullptr;
    if (table_ < 8 || table_ >= n_ - 32 || objects_ == 0 || objects_ > (n_ - 32 - table_) / offsetSize_) return nullptr;
    checked_.assign(objects_, 0);
    for (uint64_t i = 0; i < objects_; ++i) {
      uint64_t at = Offset(i);
      if (at == 0 || (b_[at] >> 4) != 0xD) continue;
      uint64_t count = 0, pos = 0;
      if (!Length(at, &count, &pos) || count > (table_ - pos) / (2 * refSize_)) continue;
      for (uint64_t k = 0; k < count; ++k) {
        uint64_t ref = BigEndian(b_ + pos + k * refSize_, refSize_);
        if (ref >= objects_ || checked_[ref]) continue;
        checked_[ref] = 1;
        if (!KeyIsSafe(Offset(ref))) return "dictionary key that cannot be read";
      }
    }
    return nullptr;
  }

 private:
  // Offset of object i inside the object area, or 0 when it lies elsewhere.
  uint64_t Offset(uint64_t i) const {
    uint64_t at = BigEndian(b_ + table_ + i * offsetSize_, offsetSize_);
    return at >= 8 && at < table_ ? at : 0;
  }

  // The element count of the object at `at` and where its contents start.
  bool Length(uint64_t at, uint64_t* count, uint64_t* pos) const {
    *count = b_[at] & 0x0F;
    *pos = at + 1;
    if (*count != 0x0F) return true;
    if (*pos >= table_ || (b_[*pos] >> 4) != 0x1 || (b_[*pos] & 0x0F) > 3) return false;
    const size_t size = size_t{1} << (b_[*pos] & 0x0F);
    if (*pos + 1 + size > table_) return false;
    *count = BigEndian(b_ + *pos + 1, size);
    *pos += 1 + size;
    return true;
  }

  bool KeyIsSafe(uint64_t at) const {
    if (at == 0) return true;
    const int type = b_[at] >> 4;
    if (type != 0x5 && type != 0x6) return true;  // not a string: libplist rejects it itself
    uint64_t count = 0, pos = 0;
    if (!Length(at, &count, &pos)) return true;
    const uint64_t unit = type == 0x5 ? 1 : 2;
    if (count > (table_ - pos) / unit) return true;
    if (type == 0x5) return std::memchr(b_ + pos, 0, count) == nullptr;
    for (uint64_t k = 0; k < count; ++k) {
      const uint32_t u = static_cast<uint32_t>(BigEndian(b_ + pos + 2 * k, 2));
      if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 1 >= count) return false;
        const uint32_t low = static_cast<uint32_t>(BigEndian(b_ + pos + 2 * (k + 1), 2));
        if (low < 0xDC00 || low > 0xDFFF) return false;
        ++k;
      }
    }
    return true;
  }

  const UInt8* b_;
  size_t n_;
  size_t offsetSize_ = 0, refSize_ = 0;
  uint64_t objects_ = 0, table_ = 0;
  std::vector<char> checked_;
};

}  // namespace

const char* __CFBinaryPlistCheckKeys(const UInt8* bytes, size_t length) { return Scan(bytes, length).Run(); }
