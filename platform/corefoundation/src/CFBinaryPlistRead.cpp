// A direct reader for the common binary property lists: the CF objects are
// made straight from the bytes, without an intermediate tree.
//
// It reads booleans, integers of up to 8 bytes, reals, strings, arrays and
// dictionaries with string keys. Anything else (dates, data, UIDs, 16-byte
// integers, sets, strings with a NUL or broken surrogates, empty UTF-16
// strings, cycles, nesting past the bound) and every structural fault make
// it decline, and the caller reads the bytes with the complete reader
// instead, which also gives the reason a damaged file is refused. What it
// does read, it makes exactly as the complete reader does: the same types,
// values and mutability, and one reference per new object; only dictionary
// keys, which nobody changes, are shared between the dictionaries of one
// read.
#include "CFPropertyListPrivate.h"

#include "CFBinaryPlistLayout.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include "CFCollectionPrivate.h"
#include "CFNumberPrivate.h"
#include "CFStringInternal.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Owns one CF reference.
class Owned {
 public:
  explicit Owned(CFTypeRef r = nullptr) : ref_(r) {}
  ~Owned() {
    if (ref_) CFRelease(ref_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  CFTypeRef get() const { return ref_; }
  CFTypeRef release() {
    CFTypeRef r = ref_;
    ref_ = nullptr;
    return r;
  }

 private:
  CFTypeRef ref_;
};

class DirectReader {
 public:
  DirectReader(const UInt8* bytes, size_t length, CFOptionFlags options)
      : b_(bytes), n_(length), options_(options) {}

  CFTypeRef Run() {
    if (n_ < 8 || std::memcmp(b_, "bplist00", 8) != 0 || !layout_.Read(b_, n_) ||
        layout_.Root() >= layout_.Objects())
      return nullptr;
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
        auto v = static_cast<int64_t>(__CFBinaryPlistLayout::BigEndian(b_ + at + 1, size));
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
      }
      case 0x2: {
        const size_t size = size_t{1} << (marker & 0x0F);
        if ((size != 4 && size != 8) || size > table_ - at - 1) return nullptr;
        const uint64_t bits = __CFBinaryPlistLayout::BigEndian(b_ + at + 1, size);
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
      case 0xA: return Array(index, at, depth);
      case 0xD: return Dictionary(index, at, depth);
      default: return nullptr;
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
      while (k < count && p[k] < 0x80) ++k;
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
    Owned array(CFArrayCreateMutable(nullptr, static_cast<CFIndex>(count), &kCFTypeArrayCallBacks));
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
    Owned dict(CFDictionaryCreateMutable(nullptr, static_cast<CFIndex>(count), &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks));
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
    return keys_.emplace(ref, KeyOwner(key)).first->second.get();
  }

  CFTypeRef Done(uint64_t index, CFTypeRef result) {
    busy_[index] = false;
    return result;
  }

  const UInt8* b_;
  size_t n_;
  CFOptionFlags options_;
  __CFBinaryPlistLayout layout_;
  size_t refSize_ = 0;
  uint64_t objects_ = 0, table_ = 0;
  // Containers being read: a reference back to one is a cycle. Bits, so
  // that even large lists keep this a small allocation.
  std::vector<bool> busy_;
  struct KeyRelease {
    void operator()(__CFString* key) const { CFRelease(key); }
  };
  using KeyOwner = std::unique_ptr<__CFString, KeyRelease>;
  std::unordered_map<uint64_t, KeyOwner> keys_;
};

}  // namespace

CFPropertyListRef __CFBinaryPlistReadDirect(const UInt8* bytes, size_t length, CFOptionFlags options) {
  return DirectReader(bytes, length, options).Run();
}
