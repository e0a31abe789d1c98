// Conversion between CF objects and libplist trees, for the XML and binary formats.
#include "CFPropertyListPrivate.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFNumberPrivate.h"
#include "CFRuntime.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// Parses property list bytes with libplist and walks the tree into CF objects, or walks CF objects
// into a tree that libplist serializes. Reader and Writer are recursive: each Convert dispatches
// on the value's type, and its container helpers call Convert again one level deeper. A null
// result means failure and travels up through the callers, while the first reason stays in the
// Failing base until the entry point copies it out. Trees are held by PlistOwner and CF values by
// TRVCFOwner, so an early return frees what was built so far.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistOwner = std::unique_ptr<void, PlistFree>;

// A conversion that keeps why it first failed.
class Failing {
 public:
  const std::string& reason() const { return reason_; }

 protected:
  // Keeps the first reason; null, for the conversion to answer.
  std::nullptr_t Fail(const char* why) {
    // The deepest failure happens first, and the levels above it return null on their own. Keeping
    // the first text means a later Fail cannot hide the real cause.
    if (reason_.empty()) reason_ = why;
    return nullptr;
  }

 private:
  std::string reason_;
};

// ---- libplist tree -> CF -------------------------------------------------

class Reader : public Failing {
 public:
  explicit Reader(CFOptionFlags options) : options_(options) {}

  // Gives back a reference the caller owns, or null on failure. The root is at depth 0 and each
  // container adds one, so a number inside 512 nested arrays sits at depth 512 and passes, while
  // one inside 513 arrays is refused.
  CFTypeRef Convert(plist_t node, int depth) {
    if (depth > kCFPropertyListMaxDepth) return Fail("nesting too deep");
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        // The boolean constants are shared objects. The retain gives the caller a reference to
        // release, as with the newly created values of the other cases.
        return CFRetain(v ? kCFBooleanTrue : kCFBooleanFalse);
      }
      case PLIST_UINT:
        return Integer(node);
      case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
      }
      case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // The length is passed on, so the text is copied by size and does not depend on a
        // terminator. A null pointer becomes the empty string.
        return String(text ? std::string(text, length) : std::string());
      }
      case PLIST_KEY:
        return Fail("key outside a dictionary");
      case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        // Must come before the casts to CFIndex, which is signed: a larger length would turn
        // negative there.
        if (length > static_cast<uint64_t>(std::numeric_limits<CFIndex>::max())) return Fail("data too large");
        auto* b = reinterpret_cast<const UInt8*>(bytes);
        if (options_ == kCFPropertyListMutableContainersAndLeaves) {
          // Leaves are mutable under this one option alone; the capacity of 0 means no fixed
          // limit, so the owner can keep appending.
          CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
          CFDataAppendBytes(d, b, static_cast<CFIndex>(length));
          return d;
        }
        return CFDataCreate(nullptr, b, static_cast<CFIndex>(length));
      }
      case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The microseconds come without the sign of a date before the epoch,
        // and out of range for dates libplist cannot express in 32 bits.
        double fraction = std::min(std::abs(static_cast<double>(usec)), 999999.0) / 1e6;
        // The fraction is moved away from zero on the side the date lies. Seconds -1 with 500000
        // microseconds give -1.5, and seconds 0 with -500000 give -0.5, which is why the sign of
        // the microseconds is tested too.
        double at = sec < 0 || usec < 0 ? sec - fraction : sec + fraction;
        return CFDateCreate(nullptr, at);
      }
      case PLIST_ARRAY:
        return Array(node, depth);
      case PLIST_DICT:
        return Dictionary(node, depth);
      case PLIST_UID: {
        // Keyed-archive references read as their XML form: { "CF$UID" = n }.
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // The dictionary retains the number through its value callbacks, so this owner can drop
        // its own reference on return.
        TRVCFOwner<CFTypeRef> number(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
        CFStringRef key = CFSTR("CF$UID");
        const void* keys[] = {key};
        const void* values[] = {number.get()};
        return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                  &kCFTypeDictionaryValueCallBacks);
      }
      default:
        return Fail("unknown value type");
    }
  }

 private:
  // Values up to 2^63 - 1 mean the same signed or unsigned and go straight to the signed path.
  // Above that the bits are ambiguous: all 64 bits set is either -1 or 2^64 - 1, and the
  // comparison with a plain node decides which.
  CFTypeRef Integer(plist_t node) {
    uint64_t u = 0;
    plist_get_uint_val(node, &u);
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      // libplist keeps one 64-bit field for both signs; a node that differs
      // from a plain (signed) node of the same bits is an unsigned value.
      PlistOwner plain(plist_new_uint(u));
      if (!plist_compare_node_value(node, plain.get())) return __CFNumberCreateUInt64(u);
    }
    auto v = static_cast<int64_t>(u);
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
  }

  CFTypeRef String(const std::string& text) {
    TRVCFOwner<CFStringRef> s(__CFStringCreateFromUTF8(text));
    if (options_ != kCFPropertyListMutableContainersAndLeaves) return s.release();
    // The mutable copy is a new object, so the immutable string stays with its owner and is
    // released here.
    return CFStringCreateMutableCopy(nullptr, 0, s);
  }

  CFTypeRef Array(plist_t node, int depth) {
    const bool isMutable = options_ != kCFPropertyListImmutable;
    // The array is built mutable whatever the options say, because elements arrive one at a time;
    // an immutable result is copied from it at the end.
    TRVCFOwner<CFTypeRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    const uint32_t n = plist_array_get_size(node);
    for (uint32_t k = 0; k < n; ++k) {
      plist_t item = plist_array_get_item(node, k);
      if (item == nullptr) return Fail("missing array element");
      TRVCFOwner<CFTypeRef> value(Convert(item, depth + 1));
      if (value.get() == nullptr) return nullptr;
      // Appending retains the value through the array callbacks, and the owner then releases its
      // own reference, leaving the array as the holder.
      CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(array.get())), value.get());
    }
    if (isMutable) return array.release();
    // The copy is shallow, which is enough: the elements were converted under the same options
    // before they were added.
    return CFArrayCreateCopy(nullptr, static_cast<CFArrayRef>(array.get()));
  }

  CFTypeRef Dictionary(plist_t node, int depth) {
    const bool isMutable = options_ != kCFPropertyListImmutable;
    TRVCFOwner<CFTypeRef> dict(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    auto* target = static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get()));
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    // An empty dictionary may come without an iterator and still converts to an empty result. A
    // missing iterator is an error when there are entries, since they would otherwise vanish
    // silently.
    if (it == nullptr && plist_dict_get_size(node) > 0) return Fail("unreadable dictionary");
    bool ok = true;
    while (it != nullptr) {
      char* keyText = nullptr;
      plist_t item = nullptr;
      plist_dict_next_item(node, it, &keyText, &item);
      // A null item marks the end of the iteration. The key is freed here as well, because
      // libplist hands out an allocated copy with each step.
      if (item == nullptr) {
        std::free(keyText);
        break;
      }
      // Copied so that the C string can be freed at once, before the conversion below, which has
      // an early exit.
      std::string key = keyText ? keyText : "";
      std::free(keyText);
      TRVCFOwner<CFTypeRef> value(Convert(item, depth + 1));
      if (value.get() == nullptr) {
        ok = false;
        break;
      }
      TRVCFOwner<CFTypeRef> keyString(__CFStringCreateFromUTF8(key));
      CFDictionarySetValue(target, keyString.get(), value.get());
    }
    // The iterator is a plain allocation. Both ways out of the loop pass through here, which is
    // why a failed element sets ok and breaks instead of returning.
    std::free(it);
    if (!ok) return nullptr;
    if (isMutable) return dict.release();
    return CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(dict.get()));
  }

  const CFOptionFlags options_;
};

// ---- CF -> libplist tree -------------------------------------------------

// XML 1.0 cannot carry the control characters other than tab, line feed
// and carriage return, nor U+FFFE and U+FFFF, not even as references.
bool XMLCanCarry(const std::string& utf8) {
  for (size_t k = 0; k < utf8.size(); ++k) {
    const auto c = static_cast<unsigned char>(utf8[k]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    // U+FFFE is EF BF BE in UTF-8 and U+FFFF is EF BF BF. Masking the lowest bit of the third byte
    // maps both to BE, so one comparison covers the two.
    if (c == 0xEF && k + 2 < utf8.size() && static_cast<unsigned char>(utf8[k + 1]) == 0xBF &&
        (static_cast<unsigned char>(utf8[k + 2]) & 0xFE) == 0xBE)
      return false;
  }
  return true;
}

class Writer : public Failing {
 public:
  explicit Writer(bool xml) : xml_(xml) {}

  // Gives back a node that belongs to the caller until it is attached to a parent, or null on
  // failure. The depth limit also ends the walk through a container that holds itself, which would
  // otherwise recurse forever.
  plist_t Convert(CFTypeRef value, int depth) {
    if (depth > kCFPropertyListMaxDepth) return Fail("nesting too deep (or a container holds itself)");
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
      std::string text;
      if (!Text(static_cast<CFStringRef>(value), &text)) return nullptr;
      // libplist takes a C string here, which ends at the first NUL. Text refuses strings with a
      // NUL inside, as they would be cut short without notice.
      return plist_new_string(text.c_str());
    }
    if (type == CFBooleanGetTypeID()) return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
    if (type == CFNumberGetTypeID()) return Number(static_cast<CFNumberRef>(value));
    if (type == CFDataGetTypeID()) {
      auto d = static_cast<CFDataRef>(value);
      return plist_new_data(reinterpret_cast<const char*>(CFDataGetBytePtr(d)),
                            static_cast<uint64_t>(CFDataGetLength(d)));
    }
    if (type == CFDateGetTypeID()) return Date(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
    if (type == CFArrayGetTypeID()) return Array(static_cast<CFArrayRef>(value), depth);
    if (type == CFDictionaryGetTypeID()) return Dictionary(static_cast<CFDictionaryRef>(value), depth);
    return Fail("value of a type property lists cannot hold");
  }

 private:
  // The UTF-8 text of a string or key; false (with the reason) when the
  // format cannot hold it.
  bool Text(CFStringRef s, std::string* text) {
    *text = __CFStringToUTF8(s);
    // For XML this test also catches NUL, as a control character. The NUL test below therefore
    // matters for the binary format, which accepts the other control characters.
    if (xml_ && !XMLCanCarry(*text)) {
      Fail("string holds a character an XML property list cannot carry");
      return false;
    }
    if (text->find('\0') != std::string::npos) {
      Fail("string holds a NUL character");
      return false;
    }
    return true;
  }

  plist_t Number(CFNumberRef n) {
    if (CFNumberIsFloatType(n)) {
      double v = 0;
      CFNumberGetValue(n, kCFNumberFloat64Type, &v);
      return plist_new_real(v);
    }
    uint64_t u = 0;
    // Asked before the signed read, because a value above 2^63 - 1 does not fit the int64_t used
    // there.
    if (__CFNumberGetUnsigned64(n, &u)) {
      // libplist marks a value as unsigned only when it reads one, so the
      // node comes from a one-element document.
      std::string xml = "<plist version=\"1.0\"><integer>" + std::to_string(u) + "</integer></plist>";
      plist_t node = nullptr;
      plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &node);
      return node ? node : Fail("unsigned integer not representable");
    }
    int64_t v = 0;
    CFNumberGetValue(n, kCFNumberSInt64Type, &v);
    // A negative number is stored as its bit pattern: -1 becomes 2^64 - 1 in a plain node, which
    // Reader::Integer recognises and turns back into -1.
    return plist_new_uint(static_cast<uint64_t>(v));
  }

  plist_t Date(double at) {
    // libplist takes whole seconds and microseconds in 32 bits each.
    if (!std::isfinite(at) || at >= 2147483648.0 || at <= -2147483649.0)
      return Fail("date outside the range the writer supports");
    // The bounds above let through just what truncates to a 32-bit integer: -2147483648.5 gives
    // -2147483648. Truncation goes toward zero, so seconds and microseconds share a sign, and -1.5
    // becomes -1 and -500000.
    double whole = std::trunc(at);
    auto usec = static_cast<int32_t>(std::llround((at - whole) * 1e6));
    auto sec = static_cast<int32_t>(whole);
    // Rounding can produce a full second. 1.9999999 splits into 1 and 1000000 microseconds, which
    // is carried over to 2 and 0.
    if (usec >= 1000000 || usec <= -1000000) {
      sec += usec > 0 ? 1 : -1;
      usec = 0;
    }
    return plist_new_date(sec, usec);
  }

  plist_t Array(CFArrayRef a, int depth) {
    PlistOwner node(plist_new_array());
    const CFIndex n = CFArrayGetCount(a);
    for (CFIndex k = 0; k < n; ++k) {
      plist_t item = Convert(CFArrayGetValueAtIndex(a, k), depth + 1);
      if (item == nullptr) return nullptr;
      // The array takes over the item. If a later element fails, freeing the array node frees the
      // items already appended.
      plist_array_append_item(node.get(), item);
    }
    return node.release();
  }

  plist_t Dictionary(CFDictionaryRef d, int depth) {
    PlistOwner node(plist_new_dict());
    const CFIndex n = CFDictionaryGetCount(d);
    // Both arrays hold borrowed references that d keeps alive; the key and value at one index
    // belong together.
    std::unique_ptr<const void*[]> keys(new const void*[n]), values(new const void*[n]);
    CFDictionaryGetKeysAndValues(d, keys.get(), values.get());
    for (CFIndex k = 0; k < n; ++k) {
      // Has to precede the cast to CFStringRef, since a CF dictionary may have keys of any type.
      if (CFGetTypeID(keys[k]) != CFStringGetTypeID()) return Fail("dictionary key is not a string");
      std::string key;
      if (!Text(static_cast<CFStringRef>(keys[k]), &key)) return nullptr;
      plist_t item = Convert(values[k], depth + 1);
      if (item == nullptr) return nullptr;
      // The key text is copied by libplist, while the item itself passes to the dictionary node.
      plist_dict_set_item(node.get(), key.c_str(), item);
    }
    return node.release();
  }

  const bool xml_;
};

// libplist writes a carriage return as it is, and XML readers turn it into
// a line feed; as a character reference it reads back as itself. Only
// string and key text can hold one.
CFDataRef XMLData(const char* out, uint32_t length) {
  std::string text;
  // A lower bound for the result: each carriage return grows from one byte to five, so "a\rb" ends
  // up as seven bytes.
  text.reserve(length);
  for (uint32_t k = 0; k < length; ++k) {
    if (out[k] == '\r')
      text += "&#13;";
    else
      text += out[k];
  }
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// The CF form of a tree libplist read (and then freed); `malformed` is the
// reason when it read none.
CFPropertyListRef ReadTree(plist_t root, CFOptionFlags options, const char* malformed, std::string* reason) {
  if (root == nullptr) {
    *reason = malformed;
    return nullptr;
  }
  // The tree is freed when this function returns, so nothing in the result may point into it.
  // Reader copies text and data for that reason.
  PlistOwner owner(root);
  Reader reader(options);
  CFTypeRef result = reader.Convert(root, 0);
  if (result == nullptr) *reason = reader.reason();
  return result;
}

}  // namespace

CFPropertyListRef __CFPropertyListReadXML(const char* text, size_t length, CFOptionFlags options, std::string* reason) {
  // libplist takes a 32-bit length. Without this test the cast below would cut the length and
  // parse just the front of the text.
  if (length > std::numeric_limits<uint32_t>::max()) {
    *reason = "property list too large";
    return nullptr;
  }
  // Runs before the parser because libplist recurses over nested containers and quietly accepts
  // malformed values that this check refuses.
  if (!__CFPropertyListCheckXML(text, length, reason)) return nullptr;
  plist_t root = nullptr;
  plist_from_xml(text, static_cast<uint32_t>(length), &root);
  return ReadTree(root, options, "malformed XML property list", reason);
}

CFPropertyListRef __CFBinaryPlistReadComplete(const UInt8* bytes, size_t length, CFOptionFlags options,
                                              std::string* reason) {
  plist_t root = nullptr;
  // A failed parse leaves root null, and ReadTree then reports the malformed list.
  plist_from_bin(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &root);
  return ReadTree(root, options, "malformed binary property list", reason);
}

CFDataRef __CFPropertyListWrite(CFPropertyListRef plist, CFPropertyListFormat format, std::string* reason) {
  // Any format other than the binary one is written as XML, so the XML limits on characters apply
  // to it.
  Writer writer(format != kCFPropertyListBinaryFormat_v1_0);
  PlistOwner root(writer.Convert(plist, 0));
  if (root == nullptr) {
    *reason = writer.reason();
    return nullptr;
  }
  char* out = nullptr;
  uint32_t length = 0;
  if (format == kCFPropertyListBinaryFormat_v1_0)
    plist_to_bin(root.get(), &out, &length);
  else
    plist_to_xml(root.get(), &out, &length);
  if (out == nullptr) {
    *reason = "the property list could not be written";
    return nullptr;
  }
  CFDataRef data = format == kCFPropertyListBinaryFormat_v1_0
                       ? CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out), length)
                       : XMLData(out, length);
  // The buffer belongs to libplist and has been copied into data by now. Each format has its own
  // release function, matching the call that made the buffer.
  if (format == kCFPropertyListBinaryFormat_v1_0)
    plist_to_bin_free(out);
  else
    plist_to_xml_free(out);
  return data;
}
