// Private: the layout of a binary property list ("bplist00"): the trailer,
// the offset table, and the counts that follow an object's marker byte.
#ifndef TRV_COREFOUNDATION_CFBINARYPLISTLAYOUT_H
#define TRV_COREFOUNDATION_CFBINARYPLISTLAYOUT_H

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <cstdint>

class __CFBinaryPlistLayout {
 public:
  static uint64_t BigEndian(const UInt8* p, size_t size) {
    uint64_t v = 0;
    for (size_t k = 0; k < size; ++k) v = v << 8 | p[k];
    return v;
  }

  // Reads the trailer; false when the sizes in it cannot describe the bytes
  // (the offset table and the objects must lie between header and trailer).
  bool Read(const UInt8* bytes, size_t length) {
    b_ = bytes;
    if (length < 8 + 32) return false;
    const UInt8* trailer = bytes + length - 32;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    objects_ = BigEndian(trailer + 8, 8);
    root_ = BigEndian(trailer + 16, 8);
    table_ = BigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    return table_ >= 8 && table_ < length - 32 && objects_ != 0 &&
           objects_ <= (length - 32 - table_) / offsetSize_;
  }

  uint64_t Objects() const { return objects_; }
  uint64_t Root() const { return root_; }
  size_t RefSize() const { return refSize_; }
  // End of the object area: where the offset table starts.
  uint64_t Table() const { return table_; }

  // Where object i starts, or 0 when that is outside the object area.
  uint64_t Offset(uint64_t i) const {
    const uint64_t at = BigEndian(b_ + table_ + i * offsetSize_, offsetSize_);
    return at >= 8 && at < table_ ? at : 0;
  }

  // The count of the object at `at` (its low marker bits, or the integer
  // object that follows when they are all set) and where its contents
  // start; false when that integer runs past the object area.
  bool Count(uint64_t at, uint64_t* count, uint64_t* pos) const {
    *count = b_[at] & 0x0F;
    *pos = at + 1;
    if (*count != 0x0F) return true;
    if (*pos >= table_ || (b_[*pos] >> 4) != 0x1 || (b_[*pos] & 0x0F) > 3) return false;
    const size_t size = size_t{1} << (b_[*pos] & 0x0F);
    if (size > table_ - *pos - 1) return false;
    *count = BigEndian(b_ + *pos + 1, size);
    *pos += 1 + size;
    return true;
  }

  // The reference number k of a container whose references start at `pos`.
  uint64_t Ref(uint64_t pos, uint64_t k) const { return BigEndian(b_ + pos + k * refSize_, refSize_); }

 private:
  const UInt8* b_ = nullptr;
  size_t offsetSize_ = 0, refSize_ = 0;
  uint64_t objects_ = 0, root_ = 0, table_ = 0;
};

#endif
