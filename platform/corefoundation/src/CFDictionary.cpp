/*
 * Maps keys to values through callbacks that retain, release, compare and hash them, with plain
 * pointer identity where a callback is absent. Lookups, and changes to a single key, first ask
 * Find for the entry's position, then Add, Replace or Remove act on that position. The entry
 * vector holds the data; the hash index only speeds up finding and must be kept in step with it.
 * Keys stay unique because callers add only after Find has failed.
 */
#include <CoreFoundation/CFDictionary.h>

#include <CoreFoundation/CFString.h>

#include "CFCollectionPrivate.h"
#include "CFRuntime.h"
#include "CFStringInternal.h"

#include <unordered_map>
#include <vector>

// Entries are kept in insertion order. A small dictionary (most of those read
// from property lists) is searched by comparing keys; past kLinearLimit
// entries a multimap from key hash to entry position finds them.
struct __CFDictionary : __CFObject {
  struct Entry {
    const void* key;
    const void* value;
  };

  // The callback tables are copied, so the caller's structs need not outlive the call. A null
  // table becomes one with no callbacks: nothing is retained, and keys match by address.
  __CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks* k, const CFDictionaryValueCallBacks* v)
      : __CFObject(kCFTypeIDDictionary),
        isMutable(isMutable),
        keyCB(k ? *k : CFDictionaryKeyCallBacks{}),
        valueCB(v ? *v : CFDictionaryValueCallBacks{}) {}
  ~__CFDictionary() override {
    for (const Entry& e : entries) {
      ReleaseKey(e.key);
      ReleaseValue(e.value);
    }
  }

  bool Equal(const __CFObject* other) const override {
    const auto* o = static_cast<const __CFDictionary*>(other);
    // With equal counts and unique keys, finding each entry of this dictionary in the other is
    // enough; insertion order plays no part. Keys are looked up with the other's callbacks, values
    // compared with this one's.
    if (entries.size() != o->entries.size()) return false;
    for (const Entry& e : entries) {
      CFIndex at = o->Find(e.key);
      if (at < 0) return false;
      const void* ov = o->entries[at].value;
      if (!(e.value == ov || (valueCB.equal && valueCB.equal(e.value, ov)))) return false;
    }
    return true;
  }
  // The count is the same for equal dictionaries whatever their order, so it is a valid if coarse
  // hash. It changes as entries come and go.
  CFHashCode Hash() const override { return entries.size(); }
  std::string Describe() const override {
    std::string text = "{";
    for (const Entry& e : entries) {
      text += "\n    ";
      // Later lines of a nested description are indented so that inner collections line up under
      // their entry.
      text += __CFIndentFollowingLines(__CFDescribeElement(e.key, keyCB.copyDescription));
      text += " = ";
      text += __CFIndentFollowingLines(__CFDescribeElement(e.value, valueCB.copyDescription));
      text += ";";
    }
    return text + (entries.empty() ? "}" : "\n}");
  }

  // Without a hash callback the address is the hash, which agrees with SameKey when there is no
  // equal callback either.
  CFHashCode HashKey(const void* key) const { return keyCB.hash ? keyCB.hash(key) : reinterpret_cast<CFHashCode>(key); }
  bool SameKey(const void* a, const void* b) const { return a == b || (keyCB.equal && keyCB.equal(a, b)); }
  bool SameValue(const void* a, const void* b) const { return a == b || (valueCB.equal && valueCB.equal(a, b)); }
  void ReleaseKey(const void* k) const {
    if (keyCB.release) keyCB.release(kCFAllocatorSystemDefault, k);
  }
  void ReleaseValue(const void* v) const {
    if (valueCB.release) valueCB.release(kCFAllocatorSystemDefault, v);
  }

  static constexpr size_t kLinearLimit = 24;

  // Gives the entry's position, or -1 when the key is absent. A position holds only until the next
  // removal, which moves later entries down.
  CFIndex Find(const void* key) const {
    if (linear && entries.size() <= kLinearLimit) {
      // Fetching the searched key's text once saves a callback per entry; a key that is not a
      // string takes the plain loop below.
      if (const __CFString* text = cfstring::Get(static_cast<CFStringRef>(key))) {
        // String keys, the common case, compared here as CFEqual compares them.
        for (size_t k = 0; k < entries.size(); ++k) {
          const void* other = entries[k].key;
          if (other == key) return static_cast<CFIndex>(k);
          if (const __CFString* otherText = cfstring::Get(static_cast<CFStringRef>(other))) {
            // Two strings are settled by their units alone; the callback is left for stored keys
            // of other types.
            if (otherText->units == text->units) return static_cast<CFIndex>(k);
          } else if (SameKey(other, key)) {
            return static_cast<CFIndex>(k);
          }
        }
        return -1;
      }
      for (size_t k = 0; k < entries.size(); ++k)
        if (SameKey(entries[k].key, key)) return static_cast<CFIndex>(k);
      return -1;
    }
    // Different keys can share a hash, so every candidate in the range is still checked with
    // SameKey.
    auto range = index.equal_range(HashKey(key));
    for (auto it = range.first; it != range.second; ++it)
      if (SameKey(entries[it->second].key, key)) return static_cast<CFIndex>(it->second);
    return -1;
  }
  // The caller must know from Find that the key is absent, as no check for duplicates is made
  // here.
  void Add(const void* key, const void* value) {
    AddTaking(key, valueCB.retain ? valueCB.retain(kCFAllocatorSystemDefault, value) : value);
  }
  // Add for a value whose reference the dictionary takes over.
  void AddTaking(const void* key, const void* v) {
    // Retaining may return another object, as a callback that copies strings can, so the returned
    // pointer is the one stored, hashed and later released.
    const void* k = keyCB.retain ? keyCB.retain(kCFAllocatorSystemDefault, key) : key;
    entries.push_back({k, v});
    // With standard callbacks 24 entries need no index. The 25th indexes all 25 in the branch
    // below, and from the 26th on each new entry adds only itself. With other callbacks the index
    // is filled from the first entry.
    if (!linear || entries.size() > kLinearLimit + 1) {
      index.emplace(HashKey(k), entries.size() - 1);
    } else if (entries.size() == kLinearLimit + 1) {
      for (size_t at = 0; at < entries.size(); ++at)
        index.emplace(HashKey(entries[at].key), at);
    }
  }
  // Keeps the stored key and its place in the order. The new value is retained before the old one
  // is released, so storing the same object again cannot destroy it in between.
  void Replace(CFIndex at, const void* value) {
    const void* v = valueCB.retain ? valueCB.retain(kCFAllocatorSystemDefault, value) : value;
    const void* old = entries[at].value;
    entries[at].value = v;
    ReleaseValue(old);
  }
  void Remove(CFIndex at) {
    Entry gone = entries[at];
    entries.erase(entries.begin() + at);
    // Going from 25 to 24 entries returns to linear search. The index must be emptied then,
    // because reaching 25 again adds all entries anew and would leave stale positions beside them.
    if (linear && entries.size() <= kLinearLimit) index.clear();
    // Entries behind `at` have each moved down one place, so the positions kept in the index must
    // follow.
    __CFCollectionIndexErase(index, static_cast<size_t>(at));
    // The releases come last because they can run foreign code, which then finds the entries and
    // index already consistent.
    ReleaseKey(gone.key);
    ReleaseValue(gone.value);
  }

  const bool isMutable;
  // Must stay declared before `linear`, whose initializer reads it: members are initialized in
  // declaration order.
  const CFDictionaryKeyCallBacks keyCB;
  const CFDictionaryValueCallBacks valueCB;
  // Small dictionaries skip the index only with the standard key callbacks,
  // whose equality needs no hash; other callbacks are always asked for it.
  const bool linear = keyCB.hash == kCFTypeDictionaryKeyCallBacks.hash &&
                      keyCB.equal == kCFTypeDictionaryKeyCallBacks.equal && keyCB.equal != nullptr;
  std::vector<Entry> entries;
  // Maps a key's hash to its position in `entries`. It is empty while `linear` holds and there are
  // at most kLinearLimit entries.
  std::unordered_multimap<CFHashCode, size_t> index;
};

namespace {

const __CFDictionary* Get(CFDictionaryRef ref) { return __CFCast<__CFDictionary>(ref, kCFTypeIDDictionary); }

__CFDictionary* Mutable(CFMutableDictionaryRef ref) {
  return __CFCastMutable<__CFDictionary>(ref, kCFTypeIDDictionary);
}

// Goes through Add so that the copy retains its own keys and values and builds its own index. No
// Find is needed, as the source's keys are already unique.
__CFDictionary* CopyOf(const __CFDictionary* src, bool isMutable) {
  auto* d = new __CFDictionary(isMutable, &src->keyCB, &src->valueCB);
  d->entries.reserve(src->entries.size());
  for (const auto& e : src->entries)
    d->Add(e.key, e.value);
  return d;
}

}  // namespace

extern "C" {

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks =
    __CFTypeHashingCallBacks<CFDictionaryKeyCallBacks>(__CFTypeCollectionRetain);
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks =
    __CFTypeHashingCallBacks<CFDictionaryKeyCallBacks>(__CFCopyStringCollectionRetain);
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks =
    __CFTypeCallBacks<CFDictionaryValueCallBacks>(__CFTypeCollectionRetain);

CFTypeID CFDictionaryGetTypeID(void) { return kCFTypeIDDictionary; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || (numValues > 0 && (keys == nullptr || values == nullptr))) return nullptr;
  auto* d = new __CFDictionary(false, keyCallBacks, valueCallBacks);
  for (CFIndex k = 0; k < numValues; ++k) {
    // A repeated key keeps its first place but takes the last value: keys a, b, a with values 1,
    // 2, 3 give a = 3, b = 2.
    CFIndex at = d->Find(keys[k]);
    if (at < 0)
      d->Add(keys[k], values[k]);
    else
      d->Replace(at, values[k]);
  }
  return __CFRefOf<CFDictionaryRef>(d);
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict) {
  const __CFDictionary* src = Get(theDict);
  if (src == nullptr) return nullptr;
  // Immutable dictionaries never change, so the copy can be the dictionary itself.
  if (!src->isMutable) return static_cast<CFDictionaryRef>(CFRetain(theDict));
  return __CFRefOf<CFDictionaryRef>(CopyOf(src, false));
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  if (capacity < 0) return nullptr;
  auto* d = new __CFDictionary(true, keyCallBacks, valueCallBacks);
  // The capacity is a hint (0: none); a modest one saves growing step by step.
  if (capacity <= kCFCollectionReserveLimit) d->entries.reserve(static_cast<size_t>(capacity));
  return __CFRefOf<CFMutableDictionaryRef>(d);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFDictionaryRef theDict) {
  const __CFDictionary* src = Get(theDict);
  if (src == nullptr || capacity < 0) return nullptr;
  return __CFRefOf<CFMutableDictionaryRef>(CopyOf(src, true));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  const __CFDictionary* d = Get(theDict);
  return d ? static_cast<CFIndex>(d->entries.size()) : 0;
}

CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef theDict, const void* key) {
  return CFDictionaryContainsKey(theDict, key) ? 1 : 0;
}

// Values have no index, so this compares every entry.
CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef theDict, const void* value) {
  const __CFDictionary* d = Get(theDict);
  if (d == nullptr) return 0;
  CFIndex n = 0;
  for (const auto& e : d->entries)
    if (d->SameValue(e.value, value)) ++n;
  return n;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
  const __CFDictionary* d = Get(theDict);
  return d != nullptr && d->Find(key) >= 0;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value) {
  return CFDictionaryGetCountOfValue(theDict, value) > 0;
}

// Null can mean an absent key or a stored null value; CFDictionaryGetValueIfPresent tells them
// apart.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  const void* value = nullptr;
  CFDictionaryGetValueIfPresent(theDict, key, &value);
  return value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value) {
  const __CFDictionary* d = Get(theDict);
  if (d == nullptr) return false;
  CFIndex at = d->Find(key);
  if (at < 0) return false;
  // The value is handed out without a retain, and `value` is left untouched when the key is
  // absent.
  if (value) *value = d->entries[at].value;
  return true;
}

// Each array given must have room for the full count. Both are filled in insertion order, so equal
// positions belong together, and either may be null.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
  const __CFDictionary* d = Get(theDict);
  if (d == nullptr) return;
  for (size_t k = 0; k < d->entries.size(); ++k) {
    if (keys) keys[k] = d->entries[k].key;
    if (values) values[k] = d->entries[k].value;
  }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context) {
  const __CFDictionary* d = Get(theDict);
  if (d == nullptr || applier == nullptr) return;
  // A snapshot keeps the walk safe when the applier changes the dictionary.
  std::vector<__CFDictionary::Entry> snapshot = d->entries;
  for (const auto& e : snapshot)
    applier(e.key, e.value, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* d = Mutable(theDict);
  // A key already present keeps its old value; CFDictionarySetValue is the one that overwrites.
  if (d == nullptr || d->Find(key) >= 0) return;
  d->Add(key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* d = Mutable(theDict);
  if (d == nullptr) return;
  CFIndex at = d->Find(key);
  if (at < 0)
    d->Add(key, value);
  else
    d->Replace(at, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* d = Mutable(theDict);
  if (d == nullptr) return;
  CFIndex at = d->Find(key);
  if (at >= 0) d->Replace(at, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
  __CFDictionary* d = Mutable(theDict);
  if (d == nullptr) return;
  CFIndex at = d->Find(key);
  if (at >= 0) d->Remove(at);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
  __CFDictionary* d = Mutable(theDict);
  if (d == nullptr) return;
  std::vector<__CFDictionary::Entry> old;
  // The entries are moved out before anything is released, so a release callback that comes back
  // to this dictionary finds it empty.
  old.swap(d->entries);
  d->index.clear();
  for (const auto& e : old) {
    d->ReleaseKey(e.key);
    d->ReleaseValue(e.value);
  }
}

}  // extern "C"

// Uses up the caller's reference to `value` on every path: released when there is no dictionary to
// change, otherwise stored without another retain. The key is still retained as usual.
void __CFDictionarySetValueTaking(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  __CFDictionary* d = Mutable(theDict);
  if (d == nullptr) {
    if (value != nullptr) CFRelease(value);
    return;
  }
  const CFIndex at = d->Find(key);
  if (at >= 0) {
    const void* old = d->entries[at].value;
    d->entries[at].value = value;
    d->ReleaseValue(old);
    return;
  }
  d->AddTaking(key, value);
}
