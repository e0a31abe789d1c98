// Whether a dictionary contains the entries of another.
#include <Core/DMPlugInManager.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <vector>

namespace {

// Nesting a dictionary may follow before the answer is "no".
constexpr int kMaxDepth = 32;

// Elements are compared whole with the array's own equality, so a dictionary inside an array has
// to match in full, not merely contain the wanted entries.
bool ArrayContains(CFArrayRef array, CFTypeRef value) {
  return CFArrayContainsValue(array, CFRangeMake(0, CFArrayGetCount(array)), value);
}

bool Contains(CFDictionaryRef receiver, CFDictionaryRef other, int depth);

bool Holds(CFStringRef key, CFTypeRef mine, CFTypeRef theirs, int depth) {
  if (!mine) return false;
  // Arrays are compared as sets: order and repeats do not count, so [1, 2, 3] holds [3, 1, 1], and
  // an empty wanted array is held by any array. A single value that is not an array is held when
  // it is one of the elements.
  if (CFGetTypeID(mine) == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(mine);
    if (CFGetTypeID(theirs) != CFArrayGetTypeID()) return ArrayContains(array, theirs);
    auto wanted = static_cast<CFArrayRef>(theirs);
    for (CFIndex i = 0; i < CFArrayGetCount(wanted); ++i) {
      if (!ArrayContains(array, CFArrayGetValueAtIndex(wanted, i))) return false;
    }
    return true;
  }
  if (CFGetTypeID(mine) == CFDictionaryGetTypeID()) {
    auto dictionary = static_cast<CFDictionaryRef>(mine);
    if (CFGetTypeID(theirs) == CFDictionaryGetTypeID()) {
      return Contains(dictionary, static_cast<CFDictionaryRef>(theirs), depth + 1);
    }
    // A plain value against a dictionary is looked up one level down under the same key: with mine
    // {k: 5} and theirs 5, the one-entry dictionary {k: 5} is compared and the answer is yes.
    const void* keys[] = {key};
    const void* values[] = {theirs};
    TRVCFOwner<CFDictionaryRef> one(
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    return Contains(dictionary, one, depth + 1);
  }
  return CFEqual(mine, theirs);
}

bool Contains(CFDictionaryRef receiver, CFDictionaryRef other, int depth) {
  // Tested before the receiver, so a null `other` is contained even in a null receiver.
  if (!other) return true;
  // The outermost call has depth 0, so depths 0 to 32 are compared and depth 33 answers no, which
  // also ends the descent into a dictionary that contains itself.
  if (!receiver || depth > kMaxDepth) return false;
  const CFIndex count = CFDictionaryGetCount(other);
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(other, keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i) {
    if (!Holds(static_cast<CFStringRef>(keys[i]), CFDictionaryGetValue(receiver, keys[i]), values[i], depth))
      return false;
  }
  return true;
}

}  // namespace

namespace DMDictionaryExtension {
bool containsObjectsFromDictionary(CFDictionaryRef receiver, CFDictionaryRef other) {
  return Contains(receiver, other, 0);
}
}  // namespace DMDictionaryExtension
