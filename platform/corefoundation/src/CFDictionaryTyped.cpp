/*
 * Looks up a string key and returns the value only when it has the expected type. A missing key, a
 * value of another type and an argument that is no dictionary all give null, so callers need one
 * check. Results are not retained.
 */
#include <CoreFoundation/CFDictionaryTyped.h>

namespace {

const void* DictionaryValueOfType(CFDictionaryRef dictionary, CFStringRef key, CFTypeID type) {
  if (dictionary == nullptr || key == nullptr || CFGetTypeID(dictionary) != CFDictionaryGetTypeID()) return nullptr;
  const void* value = CFDictionaryGetValue(dictionary, key);
  // CFGetTypeID is called on whatever is stored, so the dictionary's values must be CF objects,
  // not plain pointers or numbers.
  return value != nullptr && CFGetTypeID(value) == type ? value : nullptr;
}

}  // namespace

extern "C" {

CFStringRef CFDictionaryGetString(CFDictionaryRef dictionary, CFStringRef key) {
  return static_cast<CFStringRef>(DictionaryValueOfType(dictionary, key, CFStringGetTypeID()));
}

CFNumberRef CFDictionaryGetNumber(CFDictionaryRef dictionary, CFStringRef key) {
  return static_cast<CFNumberRef>(DictionaryValueOfType(dictionary, key, CFNumberGetTypeID()));
}

CFBooleanRef CFDictionaryGetBoolean(CFDictionaryRef dictionary, CFStringRef key) {
  return static_cast<CFBooleanRef>(DictionaryValueOfType(dictionary, key, CFBooleanGetTypeID()));
}

CFArrayRef CFDictionaryGetArray(CFDictionaryRef dictionary, CFStringRef key) {
  return static_cast<CFArrayRef>(DictionaryValueOfType(dictionary, key, CFArrayGetTypeID()));
}

CFDictionaryRef CFDictionaryGetDictionary(CFDictionaryRef dictionary, CFStringRef key) {
  return static_cast<CFDictionaryRef>(DictionaryValueOfType(dictionary, key, CFDictionaryGetTypeID()));
}

}  // extern "C"
