// The procedures that build, count and search arrays and dictionaries.
#include <commandfilter/ADMEvaluationItems.h>

#include "ADMNaturalOrder.h"
#include "ADMProcedures.h"

#include <CoreFoundation/TRVCFOwner.h>

#include <vector>

namespace {

// The cast is unchecked and takes no reference. Callers test isArray() first and keep the ADMValue
// in scope while they use the array; DictionaryOf() has the same contract with isDictionary().
CFArrayRef ArrayOf(const ADMValue& value) { return static_cast<CFArrayRef>(value.object()); }
CFDictionaryRef DictionaryOf(const ADMValue& value) { return static_cast<CFDictionaryRef>(value.object()); }

// The dictionary's keys and values, in its order.
void KeysAndValues(CFDictionaryRef dictionary, std::vector<const void*>& keys, std::vector<const void*>& values) {
  // Both vectors must reach their full size before the call, because CF writes through the bare
  // pointers without knowing their length. Afterwards keys[i] belongs to values[i], and the
  // pointers are borrowed: they hold only while the dictionary lives and is not changed.
  auto count = static_cast<size_t>(CFDictionaryGetCount(dictionary));
  keys.resize(count);
  values.resize(count);
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
}

bool ArrayHolds(CFArrayRef array, const ADMValue& value) {
  // A CF array cannot hold a nil ADMValue, so a nil argument is searched for as kCFNull, the
  // marker that stands for it inside collections.
  ADMValue wanted = value.isNil() ? ADMValue::retained(kCFNull) : value;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    if (wanted.isEqual(ADMValue::retained(CFArrayGetValueAtIndex(array, i)))) return true;
  return false;
}

ADMValue WithDefault(ADMValue result, const ADMItemsList* arguments, ADMEvaluationContextBase& context) {
  // The default is the third argument, and it is asked for only when the lookup found nothing.
  // With two arguments the nil result goes back as it is.
  if (result.isNil() && ADMArgumentCount(arguments) == 3) return ADMArgumentValue(arguments, 2, context);
  return result;
}

}  // namespace

// Arguments without a CF object, nil among them, are left out and leave no gap: Array(5, @nil, 7)
// has two elements, and 7 sits at index 1.
ADMValue ADMExecuteArrayProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (size_t i = 0; i < ADMArgumentCount(arguments); ++i) {
    ADMValue value = ADMArgumentValue(arguments, i, context);
    if (value.object()) CFArrayAppendValue(array, value.object());
  }
  return ADMValue::adopted(array);
}

// Arguments come in pairs with the value ahead of its key, so Dictionary(1, "a", 2, "b") maps "a"
// to 1 and "b" to 2. A key given twice keeps the later value, since CFDictionarySetValue replaces.
ADMValue ADMExecuteDictionaryProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  size_t count = ADMArgumentCount(arguments);
  if (count % 2 != 0) return ADMRuntimeError(context, CFSTR("Incorrect arguments number in Dictionary()"));
  CFMutableDictionaryRef dictionary =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // The result takes ownership before the loop; the bare pointer stays usable for filling because
  // result lives until the return.
  ADMValue result = ADMValue::adopted(dictionary);
  for (size_t i = 0; i < count; i += 2) {
    ADMValue value = ADMArgumentValue(arguments, i, context);
    ADMValue key = ADMArgumentValue(arguments, i + 1, context);
    // A pair is dropped whole when either half has no CF object, as CF collections with these
    // callbacks need real objects on both sides.
    if (value.object() && key.object()) CFDictionarySetValue(dictionary, key.object(), value.object());
  }
  return result;
}

// A nil collection counts as empty and gives 0, while a value that is no collection, such as a
// text, gives nil. A wrong number of arguments also gives nil, with no error reported here.
ADMValue ADMExecuteGetSizeProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  if (ADMArgumentCount(arguments) != 1) return {};
  ADMValue collection = ADMArgumentValue(arguments, 0, context);
  if (collection.isNil()) return ADMUnsignedNumber(0);
  if (collection.isArray()) return ADMUnsignedNumber(static_cast<uint32_t>(CFArrayGetCount(ArrayOf(collection))));
  if (collection.isDictionary())
    return ADMUnsignedNumber(static_cast<uint32_t>(CFDictionaryGetCount(DictionaryOf(collection))));
  return {};
}

ADMValue ADMExecuteAllKeysProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  if (ADMArgumentCount(arguments) != 1) return {};
  ADMValue collection = ADMArgumentValue(arguments, 0, context);
  // The keys of an array are its indexes: three elements give 0, 1, 2, which GetItem() accepts as
  // positions in the same array.
  if (collection.isArray()) {
    CFMutableArrayRef indexes = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (CFIndex i = 0; i < CFArrayGetCount(ArrayOf(collection)); ++i)
      CFArrayAppendValue(indexes, ADMUnsignedNumber(static_cast<uint32_t>(i)).object());
    return ADMValue::adopted(indexes);
  }
  if (!collection.isDictionary()) return {};
  std::vector<const void*> keys, values;
  KeysAndValues(DictionaryOf(collection), keys, values);
  // CFArrayCreate copies the pointers and retains each key, so the result outlives both the
  // vectors and the dictionary.
  return ADMValue::adopted(
      CFArrayCreate(nullptr, keys.data(), static_cast<CFIndex>(keys.size()), &kCFTypeArrayCallBacks));
}

// Keeps the largest element seen so far and compares it with each following one. An empty
// collection gives nil, and a single element is returned without any comparison.
ADMValue ADMExecuteMaxValueProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  if (ADMArgumentCount(arguments) != 1) return {};
  TRVCFOwner<CFArrayRef> array(ADMCopyArrayOfCollection(ADMArgumentValue(arguments, 0, context)));
  if (!array || CFArrayGetCount(array) == 0) return {};
  // Retained, because the array is released on return while the maximum is handed to the caller.
  ADMValue maximum = ADMValue::retained(CFArrayGetValueAtIndex(array, 0));
  for (CFIndex i = 1; i < CFArrayGetCount(array); ++i) {
    ADMValue element = ADMValue::retained(CFArrayGetValueAtIndex(array, i));
    std::optional<int> order = ADMCompareNaturally(maximum, element);
    // One pair without an order makes the whole result nil; the maximum found up to that point is
    // discarded.
    if (!order) return {};
    // Only a strictly greater element replaces the maximum, so among equal elements the first one
    // stays.
    if (*order < 0) maximum = element;
  }
  return maximum;
}

// Each value after the collection must be present. The search ends at the first missing one, so
// Contains(Array(1, 2), 3, 1) is false without reading the last argument. The answer is a CF
// boolean, which keeps "not found" apart from the nil of an error.
ADMValue ADMExecuteContainsProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  CFStringRef invalid = CFSTR("Incorrect arguments in Contains()");
  if (ADMArgumentCount(arguments) < 2) return ADMRuntimeError(context, invalid);
  TRVCFOwner<CFArrayRef> array(ADMCopyArrayOfCollection(ADMArgumentValue(arguments, 0, context)));
  if (!array) return ADMRuntimeError(context, invalid);
  for (size_t i = 1; i < ADMArgumentCount(arguments); ++i)
    if (!ArrayHolds(array, ADMArgumentValue(arguments, i, context))) return ADMValue::retained(kCFBooleanFalse);
  return ADMValue::retained(kCFBooleanTrue);
}

// The reverse of Contains(): one value is compared with a list of candidates and a single match is
// enough. Candidates after the match are not read, and a collection among them is compared as one
// value, not searched.
ADMValue ADMExecuteInProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  if (ADMArgumentCount(arguments) < 2) return ADMRuntimeError(context, CFSTR("Invalid args in In procedure"));
  ADMValue value = ADMArgumentValue(arguments, 0, context);
  for (size_t i = 1; i < ADMArgumentCount(arguments); ++i)
    if (value.isEqual(ADMArgumentValue(arguments, i, context))) return ADMValue::retained(kCFBooleanTrue);
  return ADMValue::retained(kCFBooleanFalse);
}

namespace {

// The collection of a lookup (collection, what, [default]): false, the
// error reported, for another number of arguments.
bool LookupArguments(ADMEvaluationContextBase& context, const ADMItemsList* arguments, CFStringRef invalid,
                     ADMValue& collection) {
  size_t count = ADMArgumentCount(arguments);
  if (count != 2 && count != 3) {
    ADMRuntimeError(context, invalid);
    return false;
  }
  // Only the collection is read here. Callers read the second argument inside the branch for the
  // collection's type, so a nil collection leads to the default without that argument being read.
  collection = ADMArgumentValue(arguments, 0, context);
  return true;
}

}  // namespace

// Looks up by key in a dictionary and by position in an array. A missing entry or a nil collection
// ends in WithDefault(); a value of another type is an error, and no default replaces it.
ADMValue ADMExecuteGetItemProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  CFStringRef invalid = CFSTR("Incorrect arguments number in GetItem()");
  ADMValue collection, result;
  if (!LookupArguments(context, arguments, invalid, collection)) return {};
  if (collection.isDictionary()) {
    ADMValue key = ADMArgumentValue(arguments, 1, context);
    if (key.object()) result = ADMValue::retained(CFDictionaryGetValue(DictionaryOf(collection), key.object()));
  } else if (collection.isArray()) {
    ADMValue index = ADMArgumentValue(arguments, 1, context);
    // A nil index returns at once and skips the default, unlike a dictionary key without an
    // object, which falls through to it.
    if (index.isNil()) return {};
    if (!index.isNumber()) return ADMRuntimeError(context, invalid);
    // The unsigned cast lets one comparison cover both ends of the range: index -1 becomes
    // 4294967295, fails the bounds test and leads to the default.
    auto position = static_cast<uint32_t>(index.intValue());
    if (position < static_cast<uint64_t>(CFArrayGetCount(ArrayOf(collection))))
      result = ADMValue::retained(CFArrayGetValueAtIndex(ArrayOf(collection), static_cast<CFIndex>(position)));
  } else if (!collection.isNil()) {
    return ADMRuntimeError(context, invalid);
  }
  return WithDefault(result, arguments, context);
}

// The inverse of GetItem(): a linear search for a value that gives its key, or its index in an
// array. When several entries hold the value the first match wins, in the dictionary's own
// unspecified order or at the lowest index: GetKey(Array("a", "b", "b"), "b") is 1.
ADMValue ADMExecuteGetKeyProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  CFStringRef invalid = CFSTR("Invalid args in GetKey procedure");
  ADMValue collection, result;
  if (!LookupArguments(context, arguments, invalid, collection)) return {};
  if (collection.isDictionary()) {
    ADMValue value = ADMArgumentValue(arguments, 1, context);
    std::vector<const void*> keys, values;
    KeysAndValues(DictionaryOf(collection), keys, values);
    // A nil value stops the loop before its first comparison, so it matches nothing and the
    // default applies.
    for (size_t i = 0; i < keys.size() && !value.isNil(); ++i) {
      if (value.isEqual(ADMValue::retained(values[i]))) {
        result = ADMValue::retained(keys[i]);
        break;
      }
    }
  } else if (collection.isArray()) {
    ADMValue value = ADMArgumentValue(arguments, 1, context);
    for (CFIndex i = 0; i < CFArrayGetCount(ArrayOf(collection)) && !value.isNil(); ++i) {
      if (value.isEqual(ADMValue::retained(CFArrayGetValueAtIndex(ArrayOf(collection), i)))) {
        result = ADMUnsignedNumber(static_cast<uint32_t>(i));
        break;
      }
    }
  } else if (!collection.isNil()) {
    return ADMRuntimeError(context, invalid);
  }
  return WithDefault(result, arguments, context);
}

// Maps a number, taken as a set of bits, or an array, taken as a list of keys, to the matching
// entries of the table.
ADMValue ADMExecuteTranslateProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  CFStringRef invalid = CFSTR("Invalid args in Translate procedure");
  if (ADMArgumentCount(arguments) != 2) return ADMRuntimeError(context, invalid);
  ADMValue value = ADMArgumentValue(arguments, 0, context);
  ADMValue table = ADMArgumentValue(arguments, 1, context);
  if (value.isNil() || !table.isDictionary()) return ADMRuntimeError(context, invalid);
  CFMutableArrayRef entries = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // Owns the array from here on, so the error return below releases it too; entries stays valid as
  // long as result does.
  ADMValue result = ADMValue::adopted(entries);
  if (value.isNumber()) {
    auto mask = static_cast<uint32_t>(value.intValue());
    std::vector<const void*> keys, values;
    KeysAndValues(DictionaryOf(table), keys, values);
    for (size_t i = 0; i < keys.size(); ++i) {
      ADMValue key = ADMValue::retained(keys[i]);
      // Keys that are not numbers have no bits to compare and are skipped.
      if (!key.isNumber()) continue;
      auto bits = static_cast<uint32_t>(key.intValue());
      // All bits of the key must be set in the mask. For mask 6, keys 2 and 4 match but 3 does
      // not, as bit 0 is missing; key 0 matches every mask.
      if ((mask & bits) == bits) CFArrayAppendValue(entries, values[i]);
    }
  } else if (value.isArray()) {
    // The entries follow the order of the array's elements, and an element without an entry in the
    // table is left out.
    for (CFIndex i = 0; i < CFArrayGetCount(ArrayOf(value)); ++i)
      if (CFTypeRef entry = CFDictionaryGetValue(DictionaryOf(table), CFArrayGetValueAtIndex(ArrayOf(value), i)))
        CFArrayAppendValue(entries, entry);
  } else {
    return ADMRuntimeError(context, invalid);
  }
  // No match gives nil and not an empty array, so a caller need only test for nil.
  return CFArrayGetCount(entries) == 0 ? ADMValue() : result;
}
