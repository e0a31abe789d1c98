// Binary property lists ("bplist00"): the layout of the file, the checks
// made before any object is made, and a direct reader for the common lists.
// The trailer is read once and its layout handed to each step; what the
// direct reader declines is read through libplist.
//
// The checks: dictionary keys that libplist cannot hand back safely (its
// key accessor aborts on a key holding a NUL character, and UTF-16 keys
// with broken surrogates convert unreliably), and the shape of the list:
// how deep its containers nest and how many objects reading it makes.
// Containers may share children, so a file of a few hundred bytes can
// describe a tree of 2^40 objects; and both readers recurse. The shape walk
// is iterative, visits each object once and only counts. Everything else
// about the structure is left to the readers.
//
// The direct reader makes the CF objects straight from the bytes, without
// an intermediate tree. It reads booleans, integers of up to 8 bytes,
// reals, strings, arrays and dictionaries with string keys. Anything else
// (dates, data, UIDs, 16-byte integers, sets, strings with a NUL or broken
// surrogates, empty UTF-16 strings, cycles, nesting past the bound) and
// every structural fault make it decline, and the complete reader reads
// the bytes instead, which also gives the reason a damaged file is
// refused. What it does read, it makes exactly as the complete reader
// does: the same types, values and mutability, and one reference per new
// object; only dictionary keys, which nobody changes, are shared between
// the dictionaries of one read.
#include "CFPropertyListPrivate.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFCollectionPrivate.h"
#include "CFNumberPrivate.h"
#include "CFStringInternal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// The trailer, the offset table, and the counts that follow an object's
// marker byte.
class Layout {
 public:
  static uint64_t BigEndian(const UInt8* p, size_t size) {
    uint64_t v = 0;
    for (size_t k = 0; k < size; ++k)
      v = v << 8 | p[k];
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
    return table_ >= 8 && table_ < length - 32 && objects_ != 0 && objects_ <= (length - 32 - table_) / offsetSize_;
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

class Scan {
 public:
  Scan(const UInt8* b, const Layout& layout) : b_(b), layout_(layout) {}

  const char* Run() {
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
    if (at == 0) return false;  // libplist reads a key from the header or the table as text
    const int type = b_[at] >> 4;
    if (type != 0x5 && type != 0x6) return true;  // not a string: libplist rejects it itself
    uint64_t count = 0, pos = 0;
    if (!layout_.Count(at, &count, &pos)) return true;
    const uint64_t unit = type == 0x5 ? 1 : 2;
    if (count > (layout_.Table() - pos) / unit) return true;
    if (type == 0x5) return std::memchr(b_ + pos, 0, count) == nullptr;
    for (uint64_t k = 0; k < count; ++k) {
      const uint32_t u = static_cast<uint32_t>(Layout::BigEndian(b_ + pos + 2 * k, 2));
      if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 1 >= count) return false;
        const uint32_t low = static_cast<uint32_t>(Layout::BigEndian(b_ + pos + 2 * (k + 1), 2));
        if (low < 0xDC00 || low > 0xDFFF) return false;
        ++k;
      }
    }
    return true;
  }

  const UInt8* b_;
  const Layout& layout_;
  std::vector<char> checked_;
};

class Shape {
 public:
  Shape(const UInt8* b, size_t n, const Layout& layout) : b_(b), n_(n), layout_(layout) {}

  const char* Run() {
    if (layout_.Root() >= layout_.Objects()) return nullptr;  // the readers refuse it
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
  const Layout& layout_;
  std::vector<char> state_;
  std::vector<uint64_t> made_;
  std::vector<uint16_t> height_;  // at most one past the depth limit
};

class DirectReader {
 public:
  DirectReader(const UInt8* bytes, const Layout& layout, CFOptionFlags options)
      : b_(bytes), options_(options), layout_(layout) {}

  CFTypeRef Run() {
    if (layout_.Root() >= layout_.Objects()) return nullptr;
    objects_ = layout_.Objects();
    table_ = layout_.Table();
    refSize_ = layout_.RefSize();
    busy_.assign(objects_, false);
    return Object(layout_.Root(), 0);
  }

 private:
  uint64_t Offset(uint64_t i) const { return layout_.Offset(i); }
  bool Count(uint64_t at, uint64_t* count, uint64_t* pos) const { return layout_.Count(at, count, pos); }
  uint64_t Ref(uint64_t pos, uint64_t k) const { return layout_.Ref(pos, k); }

  // Contents of `count` items of `unit` bytes fit before the offset table.
  bool Fits(uint64_t pos, uint64_t count, uint64_t unit) const { return count <= (table_ - pos) / unit; }

  CFTypeRef Object(uint64_t index, int depth) {
    if (depth > kCFPropertyListMaxDepth || busy_[index]) return nullptr;
    const uint64_t at = Offset(index);
    if (at == 0) return nullptr;
    const UInt8 marker = b_[at];
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return CFRetain(kCFBooleanFalse);
        if (marker == 0x09) return CFRetain(kCFBooleanTrue);
        return nullptr;
      case 0x1: {
        const size_t size = size_t{1} << (marker & 0x0F);
        if (size > 8 || size > table_ - at - 1) return nullptr;
        // Up to 4 bytes are unsigned, 8 bytes are the signed 64-bit value.
        auto v = static_cast<int64_t>(Layout::BigEndian(b_ + at + 1, size));
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
      }
      case 0x2: {
        const size_t size = size_t{1} << (marker & 0x0F);
        if ((size != 4 && size != 8) || size > table_ - at - 1) return nullptr;
        const uint64_t bits = Layout::BigEndian(b_ + at + 1, size);
        double v = 0;
        if (size == 4) {
          float f = 0;
          const auto low = static_cast<uint32_t>(bits);
          std::memcpy(&f, &low, sizeof f);
          v = f;
        } else {
          std::memcpy(&v, &bits, sizeof v);
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
      }
      case 0x5:
      case 0x6: {
        __CFUnits units;
        if (!Text(at, &units)) return nullptr;
        return cfstring::NewString(options_ == kCFPropertyListMutableContainersAndLeaves, std::move(units));
      }
      case 0xA:
        return Array(index, at, depth);
      case 0xD:
        return Dictionary(index, at, depth);
      default:
        return nullptr;
    }
  }

  // The units of the string object at `at`, for strings without a NUL
  // (the complete reader cuts those short). 8-bit strings read as the
  // complete reader reads them (UTF-8, else ISO Latin 1); UTF-16 strings
  // only without a broken surrogate pair.
  bool Text(uint64_t at, __CFUnits* units) const {
    const bool wide = (b_[at] >> 4) == 0x6;
    uint64_t count = 0, pos = 0;
    if (!Count(at, &count, &pos) || !Fits(pos, count, wide ? 2 : 1)) return false;
    const UInt8* p = b_ + pos;
    if (!wide) {
      if (std::memchr(p, 0, count) != nullptr) return false;
      size_t k = 0;
      while (k < count && p[k] < 0x80)
        ++k;
      if (k == count) {
        units->assign(p, p + count);
      } else {
        *units = cfstring::FromUTF8OrLatin1(reinterpret_cast<const char*>(p), count);
      }
      return true;
    }
    if (count == 0) return false;  // the complete reader refuses an empty UTF-16 string
    units->resize(count);
    for (uint64_t k = 0; k < count; ++k) {
      const auto u = static_cast<UniChar>(p[2 * k] << 8 | p[2 * k + 1]);
      (*units)[k] = u;
      if (u == 0) return false;
      if (u >= 0xD800 && u <= 0xDFFF) {
        if (u >= 0xDC00 || k + 1 >= count) return false;
        const auto low = static_cast<UniChar>(p[2 * k + 2] << 8 | p[2 * k + 3]);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        (*units)[++k] = low;
      }
    }
    return true;
  }

  CFTypeRef Array(uint64_t index, uint64_t at, int depth) {
    uint64_t count = 0, pos = 0;
    if (!Count(at, &count, &pos) || !Fits(pos, count, refSize_)) return nullptr;
    TRVCFOwner<CFTypeRef> array(CFArrayCreateMutable(nullptr, static_cast<CFIndex>(count), &kCFTypeArrayCallBacks));
    if (array.get() == nullptr) return nullptr;
    auto* target = static_cast<CFMutableArrayRef>(const_cast<void*>(array.get()));
    busy_[index] = true;
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t ref = Ref(pos, k);
      if (ref >= objects_) return Done(index, nullptr);
      CFTypeRef value = Object(ref, depth + 1);
      if (value == nullptr) return Done(index, nullptr);
      __CFArrayAppendValueTaking(target, value);
    }
    if (options_ != kCFPropertyListImmutable) return Done(index, array.release());
    return Done(index, CFArrayCreateCopy(nullptr, static_cast<CFArrayRef>(array.get())));
  }

  CFTypeRef Dictionary(uint64_t index, uint64_t at, int depth) {
    uint64_t count = 0, pos = 0;
    if (!Count(at, &count, &pos) || !Fits(pos, count, 2 * uint64_t{refSize_})) return nullptr;
    TRVCFOwner<CFTypeRef> dict(CFDictionaryCreateMutable(
        nullptr, static_cast<CFIndex>(count), &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (dict.get() == nullptr) return nullptr;
    auto* target = static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get()));
    busy_[index] = true;
    for (uint64_t k = 0; k < count; ++k) {
      const uint64_t keyRef = Ref(pos, k);
      const uint64_t valueRef = Ref(pos, count + k);
      if (keyRef >= objects_ || valueRef >= objects_) return Done(index, nullptr);
      const uint64_t keyAt = Offset(keyRef);
      if (keyAt == 0 || ((b_[keyAt] >> 4) != 0x5 && (b_[keyAt] >> 4) != 0x6)) return Done(index, nullptr);
      CFStringRef key = Key(keyRef, keyAt);
      if (key == nullptr) return Done(index, nullptr);
      CFTypeRef value = Object(valueRef, depth + 1);
      if (value == nullptr) return Done(index, nullptr);
      __CFDictionarySetValueTaking(target, key, value);
    }
    if (options_ != kCFPropertyListImmutable) return Done(index, dict.release());
    return Done(index, CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(dict.get())));
  }

  // The key string of object `ref`, made once per read: the dictionaries
  // that share a key object in the file share one immutable key string, as
  // keys are never changed. (Keys holding a NUL are refused before either
  // reader runs; the complete reader would cut them short.)
  CFStringRef Key(uint64_t ref, uint64_t at) {
    auto found = keys_.find(ref);
    if (found != keys_.end()) return found->second.get();
    __CFUnits units;
    if (!Text(at, &units)) return nullptr;
    auto* key = cfstring::NewString(false, std::move(units));
    if (key == nullptr) return nullptr;
    return keys_.emplace(ref, TRVCFOwner<CFStringRef>(key)).first->second.get();
  }

  CFTypeRef Done(uint64_t index, CFTypeRef result) {
    busy_[index] = false;
    return result;
  }

  const UInt8* b_;
  CFOptionFlags options_;
  const Layout& layout_;
  size_t refSize_ = 0;
  uint64_t objects_ = 0, table_ = 0;
  // Containers being read: a reference back to one is a cycle. Bits, so
  // that even large lists keep this a small allocation.
  std::vector<bool> busy_;
  std::unordered_map<uint64_t, TRVCFOwner<CFStringRef>> keys_;
};

// The checks, then the direct reader; null when a check refuses the list
// (with the reason) or the direct reader declines it.
CFPropertyListRef ReadChecked(const UInt8* bytes, size_t length, CFOptionFlags options, const char** why) {
  *why = nullptr;
  Layout layout;
  if (length < 8 || std::memcmp(bytes, "bplist00", 8) != 0 || !layout.Read(bytes, length)) return nullptr;
  *why = Scan(bytes, layout).Run();
  if (*why == nullptr) *why = Shape(bytes, length, layout).Run();
  if (*why != nullptr) return nullptr;
  return DirectReader(bytes, layout, options).Run();
}

}  // namespace

CFPropertyListRef __CFPropertyListReadBinary(const UInt8* bytes, size_t length, CFOptionFlags options,
                                             std::string* reason) {
  if (length > std::numeric_limits<uint32_t>::max()) {
    *reason = "property list too large";
    return nullptr;
  }
  const char* why = nullptr;
  if (CFPropertyListRef direct = ReadChecked(bytes, length, options, &why)) return direct;
  if (why != nullptr) {
    *reason = why;
    return nullptr;
  }
  return __CFBinaryPlistReadComplete(bytes, length, options, reason);
}

CFPropertyListRef __CFBinaryPlistReadDirect(const UInt8* bytes, size_t length, CFOptionFlags options) {
  const char* why = nullptr;
  return ReadChecked(bytes, length, options, &why);
}
