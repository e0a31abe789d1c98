// Strings: the object, creation, access and constant strings.
#include <CoreFoundation/CFString.h>

#include "CFStringInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

using cfstring::Get;

// Storage handed over through a NoCopy call lives until here. It is null for other strings, which
// free ignores.
__CFString::~__CFString() { std::free(adoptedStorage); }

// Compares text only: mutability and the encoding the string was made from do not count, and Hash
// covers the same units. The cast needs the other object to be a string already.
bool __CFString::Equal(const __CFObject* other) const { return units == static_cast<const __CFString*>(other)->units; }

CFHashCode __CFString::Hash() const {
  // FNV-1a over the units: equal text gives an equal hash.
  uint64_t h = 1469598103934665603ull;
  for (UniChar u : units) {
    h ^= u;
    h *= 1099511628211ull;
  }
  return static_cast<CFHashCode>(h);
}

std::string __CFString::Describe() const { return cfstring::ToUTF8(units.data(), units.size()); }

namespace cfstring {

// Takes the units by value so that callers can move theirs in. The new object starts with a retain
// count of 1, which belongs to the caller; null means the object could not be allocated.
__CFString* NewString(bool mutable_string, __CFUnits units) {
  __CFString* s = new (std::nothrow) __CFString(mutable_string);
  if (s != nullptr) s->units = std::move(units);
  return s;
}

// Accepts or refuses a range and never shortens it; out is written only on success. Comparing
// length with length - location avoids the overflow that adding location and length could cause.
// For a string of 8 units, {5, 3} and the empty {8, 0} pass, while {5, 4} fails because 4 > 3.
bool ClampRange(CFRange range, CFIndex length, CFRange* out) {
  if (range.location < 0 || range.length < 0 || range.location > length || range.length > length - range.location)
    return false;
  *out = range;
  return true;
}

}  // namespace cfstring

namespace {

bool IsSingleByteOrUTF8(CFStringEncoding encoding) {
  return encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingASCII ||
         encoding == kCFStringEncodingISOLatin1 || encoding == kCFStringEncodingMacRoman ||
         encoding == kCFStringEncodingWindowsLatin1;
}

// Makes an immutable string from bytes; keeps the 8-bit text for
// CFStringGetCStringPtr when it reads as itself.
CFStringRef CreateFromBytes(const UInt8* bytes, CFIndex length, CFStringEncoding encoding, bool external, void* adopt) {
  // Null bytes are allowed only with a zero length, which gives an empty string. On any failure
  // here the function returns before adopt is stored, so a caller who offered its buffer still
  // owns it.
  if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
  __CFUnits units;
  if (!cfstring::Decode(bytes, length, encoding, external, &units)) return nullptr;
  __CFString* s = cfstring::NewString(false, std::move(units));
  if (s == nullptr) return nullptr;
  const char* text = reinterpret_cast<const char*>(bytes);
  // An external UTF-8 representation loses its byte-order mark, so its bytes are not the text.
  bool stripped_mark = external && encoding == kCFStringEncodingUTF8 && length >= 3 && bytes[0] == 0xEF &&
                       bytes[1] == 0xBB && bytes[2] == 0xBF;
  // Text with a zero byte inside is not kept, because a reader of the C string would stop there
  // and see less than the string holds.
  if (IsSingleByteOrUTF8(encoding) && !stripped_mark &&
      (length == 0 || std::memchr(text, 0, static_cast<size_t>(length)) == nullptr)) {
    s->hasCText = true;
    if (length > 0) s->cText.assign(text, static_cast<size_t>(length));
    s->cTextEncoding = encoding;
    // Both tests are needed. "é" in UTF-8 is two bytes but one unit, so the sizes differ; in ISO
    // Latin 1 it is one byte and one unit, and only the 0x80 check rules it out.
    s->cTextIsASCII = static_cast<CFIndex>(s->units.size()) == length &&
                      std::all_of(s->units.begin(), s->units.end(), [](UniChar u) { return u < 0x80; });
  }
  // Set last, once nothing more can return null, so ownership passes only with a finished string.
  s->adoptedStorage = adopt;
  return s;
}

void* AdoptedIfFreed(const void* storage, CFAllocatorRef deallocator) {
  // kCFAllocatorNull: the caller keeps its storage; anything else hands it over.
  return deallocator == kCFAllocatorNull ? nullptr : const_cast<void*>(storage);
}

}  // namespace

// A reference for which Get gives null yields empty text, the same as an empty string does.
std::string __CFStringToUTF8(CFStringRef s) {
  const __CFString* str = Get(s);
  return str ? cfstring::ToUTF8(str->units.data(), str->units.size()) : std::string();
}

CFStringRef __CFStringCreateFromUTF8(const std::string& text) {
  return cfstring::NewString(false, cfstring::FromUTF8OrLatin1(text.data(), text.size()));
}

extern "C" {

CFTypeID CFStringGetTypeID(void) { return kCFTypeIDString; }

// The same text gives the same pointer on each call, so callers may keep the result without
// retaining it. Null input gives null.
CFStringRef __CFStringMakeConstantString(const char* cStr) {
  if (cStr == nullptr) return nullptr;
  // Reachable for the whole process: constant strings are never freed.
  static std::mutex* lock = new std::mutex;
  static auto* table = new std::unordered_map<std::string_view, __CFString*>;
  // The lock is held from the lookup to the insertion; otherwise two threads asking for the same
  // new text could each create an object for it.
  std::lock_guard<std::mutex> guard(*lock);
  auto found = table->find(std::string_view(cStr));
  if (found != table->end()) return found->second;
  size_t length = std::strlen(cStr);
  __CFString* s = new __CFString(false);
  // Retain and release then leave the object alone, which the table depends on: its key points
  // into this string's cText, and its entries are handed out without adding a reference.
  s->immortal = true;
  s->units = cfstring::FromUTF8OrLatin1(cStr, length);
  s->cText.assign(cStr, length);
  s->hasCText = true;
  s->cTextIsASCII = std::all_of(cStr, cStr + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Text that is not UTF-8 was read as ISO Latin 1.
  s->cTextEncoding = cfstring::FromUTF8(cStr, length, nullptr) ? kCFStringEncodingUTF8 : kCFStringEncodingISOLatin1;
  // The key views the string's own copy of the text.
  table->emplace(std::string_view(s->cText), s);
  return s;
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
  return cfstring::NewString(false, __CFUnits(chars, chars + numChars));
}

// The units are copied in spite of the name. The caller's buffer is not read again after this
// call; if handed over, it is only kept to be freed with the string.
CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator) {
  CFStringRef s = CFStringCreateWithCharacters(alloc, chars, numChars);
  // Reached only when creation succeeded, so after a null result the buffer is still the caller's.
  if (s != nullptr) const_cast<__CFString*>(Get(s))->adoptedStorage = AdoptedIfFreed(chars, contentsDeallocator);
  return s;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding) {
  if (cStr == nullptr) return nullptr;
  return CreateFromBytes(reinterpret_cast<const UInt8*>(cStr), static_cast<CFIndex>(std::strlen(cStr)), encoding, false,
                         nullptr);
}

CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator) {
  if (cStr == nullptr) return nullptr;
  return CreateFromBytes(reinterpret_cast<const UInt8*>(cStr), static_cast<CFIndex>(std::strlen(cStr)), encoding, false,
                         AdoptedIfFreed(cStr, contentsDeallocator));
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStringPtr pStr, CFStringEncoding encoding) {
  if (pStr == nullptr) return nullptr;
  // The first byte is the length and the text follows it, so the bytes 3, 'a', 'b', 'c' give
  // "abc". One length byte limits the text to 255 bytes.
  return CreateFromBytes(pStr + 1, pStr[0], encoding, false, nullptr);
}

CFStringRef CFStringCreateWithPascalStringNoCopy(CFAllocatorRef alloc, ConstStringPtr pStr, CFStringEncoding encoding,
                                                 CFAllocatorRef contentsDeallocator) {
  if (pStr == nullptr) return nullptr;
  // The text starts at pStr + 1, but the pointer to adopt is pStr itself, because free needs the
  // start of the block.
  return CreateFromBytes(pStr + 1, pStr[0], encoding, false, AdoptedIfFreed(pStr, contentsDeallocator));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  return CreateFromBytes(bytes, numBytes, encoding, isExternalRepresentation, nullptr);
}

CFStringRef CFStringCreateWithBytesNoCopy(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                          CFStringEncoding encoding, Boolean isExternalRepresentation,
                                          CFAllocatorRef contentsDeallocator) {
  return CreateFromBytes(bytes, numBytes, encoding, isExternalRepresentation,
                         AdoptedIfFreed(bytes, contentsDeallocator));
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data, CFStringEncoding encoding) {
  if (data == nullptr) return nullptr;
  return CreateFromBytes(CFDataGetBytePtr(data), CFDataGetLength(data), encoding, true, nullptr);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString) {
  const __CFString* s = Get(theString);
  if (s == nullptr) return nullptr;
  // An immutable string never changes, so its copy is the string itself.
  if (!s->isMutable) return static_cast<CFStringRef>(CFRetain(theString));
  return cfstring::NewString(false, s->units);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range) {
  const __CFString* s = Get(str);
  CFRange r;
  if (s == nullptr || !cfstring::ClampRange(range, static_cast<CFIndex>(s->units.size()), &r)) return nullptr;
  // A range over the whole of an immutable string can share the object. A mutable one must be
  // copied even then, or later edits would show in the substring.
  if (!s->isMutable && r.location == 0 && r.length == static_cast<CFIndex>(s->units.size()))
    return static_cast<CFStringRef>(CFRetain(str));
  auto first = s->units.begin() + r.location;
  // Location and length count UTF-16 units: {2, 3} of "abcdef" gives "cde". A range edge between
  // the halves of a surrogate pair splits the pair.
  return cfstring::NewString(false, __CFUnits(first, first + r.length));
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength) {
  // maxLength is a capacity hint; strings grow as needed.
  __CFString* s = cfstring::NewString(true, {});
  // Hints of 1,048,576 units or more reserve nothing, so a huge maxLength does not allocate up
  // front. Zero and negative hints are passed over as well.
  if (s != nullptr && maxLength > 0 && maxLength < (1 << 20)) s->units.reserve(static_cast<size_t>(maxLength));
  return s;
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString) {
  const __CFString* s = Get(theString);
  if (s == nullptr) return nullptr;
  return cfstring::NewString(true, s->units);
}

CFIndex CFStringGetLength(CFStringRef theString) {
  const __CFString* s = Get(theString);
  return s ? static_cast<CFIndex>(s->units.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  const __CFString* s = Get(theString);
  // An index outside the string gives 0, which looks the same as a stored U+0000; callers that
  // must tell them apart compare with the length first.
  if (s == nullptr || idx < 0 || idx >= static_cast<CFIndex>(s->units.size())) return 0;
  return s->units[static_cast<size_t>(idx)];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
  const __CFString* s = Get(theString);
  CFRange r;
  // A range outside the string copies nothing.
  if (s == nullptr || buffer == nullptr || !cfstring::ClampRange(range, static_cast<CFIndex>(s->units.size()), &r))
    return;
  // The buffer needs room for r.length units, and no terminator is added. memcpy counts bytes,
  // hence the factor of sizeof(UniChar).
  if (r.length > 0) std::memcpy(buffer, s->units.data() + r.location, static_cast<size_t>(r.length) * sizeof(UniChar));
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString) {
  const __CFString* s = Get(theString);
  // Lent until the string changes or is released; an empty string has no units to lend.
  if (s == nullptr || s->units.empty()) return nullptr;
  return s->units.data();
}

const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  const __CFString* s = Get(theString);
  // The 8-bit text is recorded at creation and does not follow later edits, so a mutable string
  // lends nothing. Callers must expect null and convert the text themselves.
  if (s == nullptr || s->isMutable || !s->hasCText) return nullptr;
  // Pure ASCII text has the same bytes in each ASCII-compatible encoding, so "abc" made as ISO
  // Latin 1 can also be lent as UTF-8. Text with "é" is lent only in the encoding it came from.
  if (encoding == s->cTextEncoding || (s->cTextIsASCII && cfstring::IsASCIICompatible(encoding)))
    return s->cText.c_str();
  return nullptr;
}

ConstStringPtr CFStringGetPascalStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  // Strings keep no length-prefixed form to lend.
  return nullptr;
}

void CFShowStr(CFStringRef str) {
  const __CFString* s = Get(str);
  if (s == nullptr) {
    std::fputs("(null)\n", stderr);
    return;
  }
  // The length is in UTF-16 units while the contents print as UTF-8, so the two can differ for
  // text beyond ASCII.
  std::fprintf(stderr, "Length %ld\nIsMutable %d\nContents \"%s\"\n", static_cast<long>(s->units.size()),
               s->isMutable ? 1 : 0, s->Describe().c_str());
}

}  // extern "C"
