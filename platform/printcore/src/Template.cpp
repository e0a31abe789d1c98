// Job templates: entries by key with value type, constraint type, default and
// constraint, and their XML property-list form.
#include <PrintCore/PMTemplate.h>

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/TRVCFOwner.h>

#include "CFKeys.h"
#include "PMCounted.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

using printcore::IsString;
using printcore::KeyLess;

namespace {

// Keeps job templates as maps from string keys to typed entries, and turns them into XML property
// lists and back. An entry's value type and constraint type are fixed when it is made, so callers
// make the entry first and set its default or constraint afterwards. Setters fill the optional
// that fits those types, and getters answer kPMNoSuchEntry while it is empty. Calls that work on
// one existing entry share a single lookup, which checks the template and the key. The XML reader
// holds to the same type rules as the setters and hands out a template only when all its entries
// pass.
struct Entry {
  PMValueType valueType = 0;
  PMConstraintType constraintType = 0;
  // Exactly one of these holds the default when there is one.
  std::optional<bool> boolean;
  std::optional<int32_t> integer;
  std::optional<double> real;
  std::optional<PMRect> rect;
  // The constraint, kept apart from the default: `list` is filled only for SInt32 entries with a
  // list constraint, `range` only for double entries with a range constraint. An empty list is a
  // constraint without values, which differs from having no list.
  std::optional<std::vector<int32_t>> list;
  std::optional<std::pair<double, double>> range;
};

// Takes 64 bits so that a number read from XML is checked at full width before ReadEntry casts it
// to PMValueType.
bool IsValueType(int64_t type) {
  return type == kPMValueBoolean || type == kPMValueSInt32 || type == kPMValueDouble || type == kPMValuePMRect;
}

bool IsConstraintType(int64_t type) {
  return type == kPMConstraintRange || type == kPMConstraintList || type == kPMConstraintPrivate;
}

}  // namespace

struct OpaquePMTemplateRef {
  std::atomic<CFIndex> count{1};
  // A std::map keeps its nodes in place when others are added, and nothing here erases a single
  // entry, so an Entry pointer from Find holds until the template is deleted.
  std::map<TRVCFOwner<CFTypeRef>, Entry, KeyLess> entries;
};

namespace {

// Gives a pointer into the map, so what a caller writes through it changes the template itself.
// `entry` is set only when the result is kPMNoError.
OSStatus Find(PMTemplateRef pmTemplate, CFStringRef key, Entry*& entry) {
  if (pmTemplate == nullptr) return kPMInvalidTemplate;
  if (!IsString(key)) return kPMInvalidParameter;
  auto const found = pmTemplate->entries.find(TRVCFOwner<CFTypeRef>::Retained(key));
  if (found == pmTemplate->entries.end()) return kPMNoSuchEntry;
  entry = &found->second;
  return kPMNoError;
}

// Runs `set` on the entry when its value type is `type`.
template <class Set>
OSStatus SetDefault(PMTemplateRef pmTemplate, CFStringRef key, PMValueType type, Set set) {
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  // This check keeps a default in the optional of the entry's own type: setting an integer on a
  // double entry answers kPMInvalidValueType and changes nothing.
  if (entry->valueType != type) return kPMInvalidValueType;
  set(*entry);
  return kPMNoError;
}

// The member pointer selects which optional to read. Value types are not compared, so asking a
// double entry for its integer finds that optional empty and answers kPMNoSuchEntry, where the
// setter would answer kPMInvalidValueType. `value` is written only on success.
template <class T>
OSStatus GetDefault(PMTemplateRef pmTemplate, CFStringRef key, std::optional<T> Entry::*field, T* value) {
  if (value == nullptr) return kPMInvalidParameter;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  if (!(entry->*field)) return kPMNoSuchEntry;
  *value = *(entry->*field);
  return kPMNoError;
}

// An int32_t argument would be ambiguous between this overload and the double one, which is why
// callers cast to int64_t first.
TRVCFOwner<CFTypeRef> Number(int64_t value) {
  return TRVCFOwner<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}
TRVCFOwner<CFTypeRef> Number(double value) {
  return TRVCFOwner<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
}

// The array's callbacks retain the elements, so the result stays valid after `items` is gone. The
// plain pointers are gathered first because CFArrayCreate takes a C array.
TRVCFOwner<CFTypeRef> Array(std::vector<TRVCFOwner<CFTypeRef>> const& items) {
  std::vector<CFTypeRef> values;
  values.reserve(items.size());
  for (TRVCFOwner<CFTypeRef> const& item : items)
    values.push_back(item.get());
  return TRVCFOwner<CFTypeRef>(
      CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

// These strings are the stored form, shared by EntryDictionary and ReadEntry. Renaming
// kValueTypeKey would make existing data fail to read; renaming kDefaultKey would silently drop
// its defaults.
CFStringRef const kValueTypeKey = CFSTR("ValueType");
CFStringRef const kConstraintTypeKey = CFSTR("ConstraintType");
CFStringRef const kDefaultKey = CFSTR("Default");
CFStringRef const kListKey = CFSTR("List");
CFStringRef const kRangeKey = CFSTR("Range");

// Writes both types unconditionally and the rest only when present. A double entry with default
// 1.5 and range 0 to 10 becomes ValueType, ConstraintType, Default 1.5 and Range [0, 10].
TRVCFOwner<CFTypeRef> EntryDictionary(Entry const& entry) {
  TRVCFOwner<CFTypeRef> const dictionary = TRVCFOwner<CFTypeRef>(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  auto* out = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(dictionary.get()));
  // The dictionary retains what it is given, so the temporary number may go at the end of the
  // statement.
  CFDictionarySetValue(out, kValueTypeKey, Number(static_cast<int64_t>(entry.valueType)).get());
  CFDictionarySetValue(out, kConstraintTypeKey, Number(static_cast<int64_t>(entry.constraintType)).get());
  // Tests whether a default is present, not its value: a default of false is still written, as
  // kCFBooleanFalse.
  if (entry.boolean) CFDictionarySetValue(out, kDefaultKey, *entry.boolean ? kCFBooleanTrue : kCFBooleanFalse);
  if (entry.integer) CFDictionarySetValue(out, kDefaultKey, Number(static_cast<int64_t>(*entry.integer)).get());
  if (entry.real) CFDictionarySetValue(out, kDefaultKey, Number(*entry.real).get());
  if (entry.rect) {
    PMRect const& r = *entry.rect;
    // The order top, left, bottom, right is part of the stored form; ReadEntry fills a PMRect from
    // the four numbers by position.
    CFDictionarySetValue(out, kDefaultKey,
                         Array({Number(r.top), Number(r.left), Number(r.bottom), Number(r.right)}).get());
  }
  if (entry.list) {
    std::vector<TRVCFOwner<CFTypeRef>> values;
    for (int32_t value : *entry.list)
      values.push_back(Number(static_cast<int64_t>(value)));
    CFDictionarySetValue(out, kListKey, Array(values).get());
  }
  if (entry.range)
    CFDictionarySetValue(out, kRangeKey, Array({Number(entry.range->first), Number(entry.range->second)}).get());
  return dictionary;
}

// Typed reads of the XML form; each answers false for anything else.
bool ReadInteger(CFTypeRef object, int64_t& value) {
  // Floating-point numbers are refused even when whole, so a stored real 3.0 is not accepted as
  // the integer 3.
  return object != nullptr && CFGetTypeID(object) == CFNumberGetTypeID() &&
         !CFNumberIsFloatType(static_cast<CFNumberRef>(object)) &&
         CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberSInt64Type, &value);
}

bool ReadInt32(CFTypeRef object, int32_t& value) {
  int64_t number = 0;
  // Checked before the cast, which would otherwise change the number: 2147483648 is refused
  // instead of wrapping to a negative value.
  if (!ReadInteger(object, number) || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(number);
  return true;
}

// Integer numbers are accepted too, so a stored 2 reads as 2.0. Infinities and NaN are refused, as
// they are by the setters.
bool ReadDouble(CFTypeRef object, double& value) {
  return object != nullptr && CFGetTypeID(object) == CFNumberGetTypeID() &&
         CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberDoubleType, &value) && std::isfinite(value);
}

// The doubles of an array of exactly `count` numbers.
bool ReadDoubles(CFTypeRef object, std::size_t count, std::vector<double>& values) {
  if (object == nullptr || CFGetTypeID(object) != CFArrayGetTypeID()) return false;
  auto const array = static_cast<CFArrayRef>(object);
  // Checking the exact length first lets callers index the result directly after a true answer.
  // After a false one `values` may be partly filled.
  if (CFArrayGetCount(array) != static_cast<CFIndex>(count)) return false;
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!ReadDouble(CFArrayGetValueAtIndex(array, static_cast<CFIndex>(i)), values[i])) return false;
  return true;
}

// Reads the two types first because they decide what the default and constraint may be. Keys other
// than the five above are ignored. On false `entry` may be partly filled, so the caller has to
// discard it.
bool ReadEntry(CFTypeRef object, Entry& entry) {
  if (object == nullptr || CFGetTypeID(object) != CFDictionaryGetTypeID()) return false;
  auto const dictionary = static_cast<CFDictionaryRef>(object);
  int64_t valueType = 0;
  int64_t constraintType = 0;
  if (!ReadInteger(CFDictionaryGetValue(dictionary, kValueTypeKey), valueType) || !IsValueType(valueType) ||
      !ReadInteger(CFDictionaryGetValue(dictionary, kConstraintTypeKey), constraintType) ||
      !IsConstraintType(constraintType))
    return false;
  entry.valueType = static_cast<PMValueType>(valueType);
  entry.constraintType = static_cast<PMConstraintType>(constraintType);
  // A missing default is valid and leaves all the default optionals empty; one of the wrong type
  // fails the whole entry.
  if (CFTypeRef const value = CFDictionaryGetValue(dictionary, kDefaultKey)) {
    switch (entry.valueType) {
      case kPMValueBoolean:
        // Only a CF boolean will do; the number 1 is refused.
        if (CFGetTypeID(value) != CFBooleanGetTypeID()) return false;
        entry.boolean = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
        break;
      case kPMValueSInt32: {
        int32_t number = 0;
        if (!ReadInt32(value, number)) return false;
        entry.integer = number;
        break;
      }
      case kPMValueDouble: {
        double number = 0;
        if (!ReadDouble(value, number)) return false;
        entry.real = number;
        break;
      }
      // Only kPMValuePMRect can arrive here, since IsValueType let through just four types and the
      // other three have their own cases. A fifth type added there would need a case of its own.
      default: {
        std::vector<double> edges;
        if (!ReadDoubles(value, 4, edges)) return false;
        entry.rect = PMRect{edges[0], edges[1], edges[2], edges[3]};
        break;
      }
    }
  }
  // A list on an entry of other types fails the read instead of being skipped, matching what
  // PMTemplateSetSInt32ListConstraint allows. An empty array is accepted.
  if (CFTypeRef const value = CFDictionaryGetValue(dictionary, kListKey)) {
    if (entry.valueType != kPMValueSInt32 || entry.constraintType != kPMConstraintList ||
        CFGetTypeID(value) != CFArrayGetTypeID())
      return false;
    auto const array = static_cast<CFArrayRef>(value);
    std::vector<int32_t> list(static_cast<std::size_t>(CFArrayGetCount(array)));
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!ReadInt32(CFArrayGetValueAtIndex(array, static_cast<CFIndex>(i)), list[i])) return false;
    entry.list = std::move(list);
  }
  if (CFTypeRef const value = CFDictionaryGetValue(dictionary, kRangeKey)) {
    std::vector<double> bounds;
    // The order of these tests matters: `bounds` has two elements only once ReadDoubles has
    // answered true. Equal bounds such as [3, 3] pass, while [5, 2] fails.
    if (entry.valueType != kPMValueDouble || entry.constraintType != kPMConstraintRange ||
        !ReadDoubles(value, 2, bounds) || bounds[0] > bounds[1])
      return false;
    entry.range = std::make_pair(bounds[0], bounds[1]);
  }
  return true;
}

}  // namespace

// The new template starts with one reference, which belongs to the caller and is given up with
// PMTemplateRelease.
OSStatus PMTemplateCreate(PMTemplateRef* pmTemplate) {
  if (pmTemplate == nullptr) return kPMInvalidParameter;
  *pmTemplate = new (std::nothrow) OpaquePMTemplateRef;
  return *pmTemplate != nullptr ? kPMNoError : kPMGeneralError;
}

OSStatus PMTemplateRetain(PMTemplateRef pmTemplate) { return PMCountedRetain(pmTemplate, kPMInvalidTemplate); }

OSStatus PMTemplateRelease(PMTemplateRef pmTemplate) { return PMCountedRelease(pmTemplate, kPMInvalidTemplate); }

OSStatus PMTemplateMakeEntry(PMTemplateRef pmTemplate, CFStringRef key, PMValueType valueType,
                             PMConstraintType constraintType) {
  if (pmTemplate == nullptr) return kPMInvalidTemplate;
  if (!IsString(key) || !IsValueType(valueType) || !IsConstraintType(constraintType)) return kPMInvalidParameter;
  Entry entry;
  entry.valueType = valueType;
  entry.constraintType = constraintType;
  // emplace does not overwrite, so a second entry under the same key leaves the first with its
  // types, default and constraint.
  if (!pmTemplate->entries.emplace(TRVCFOwner<CFTypeRef>::Retained(key), entry).second) return kPMKeyAlreadyExists;
  return kPMNoError;
}

OSStatus PMTemplateGetValueType(PMTemplateRef pmTemplate, CFStringRef key, PMValueType* valueType) {
  if (valueType == nullptr) return kPMInvalidParameter;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  *valueType = entry->valueType;
  return kPMNoError;
}

OSStatus PMTemplateGetConstraintType(PMTemplateRef pmTemplate, CFStringRef key, PMConstraintType* constraintType) {
  if (constraintType == nullptr) return kPMInvalidParameter;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  *constraintType = entry->constraintType;
  return kPMNoError;
}

OSStatus PMTemplateCopyKeys(PMTemplateRef pmTemplate, CFArrayRef* keys) {
  if (keys == nullptr) return kPMInvalidParameter;
  *keys = nullptr;
  if (pmTemplate == nullptr) return kPMInvalidTemplate;
  std::vector<TRVCFOwner<CFTypeRef>> names;
  for (auto const& entry : pmTemplate->entries)
    names.push_back(entry.first);
  TRVCFOwner<CFTypeRef> array = Array(names);
  // `array` drops its own reference when the function returns; this extra one is what the caller
  // receives and has to release.
  CFRetain(array.get());
  *keys = static_cast<CFArrayRef>(array.get());
  return kPMNoError;
}

OSStatus PMTemplateSetBooleanDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, Boolean value) {
  // Any non-zero Boolean is stored as true, so a value of 2 reads back as 1.
  return SetDefault(pmTemplate, key, kPMValueBoolean, [&](Entry& e) { e.boolean = value != 0; });
}

OSStatus PMTemplateSetSInt32DefaultValue(PMTemplateRef pmTemplate, CFStringRef key, int32_t value) {
  return SetDefault(pmTemplate, key, kPMValueSInt32, [&](Entry& e) { e.integer = value; });
}

OSStatus PMTemplateSetDoubleDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, double value) {
  // ReadDouble refuses non-finite numbers, so letting one in here would produce XML that cannot be
  // read back.
  if (!std::isfinite(value)) return kPMInvalidParameter;
  return SetDefault(pmTemplate, key, kPMValueDouble, [&](Entry& e) { e.real = value; });
}

OSStatus PMTemplateSetPMRectDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, PMRect const* value) {
  // One bad edge refuses the whole rectangle, before the entry is looked up.
  if (value == nullptr || !std::isfinite(value->top) || !std::isfinite(value->left) || !std::isfinite(value->bottom) ||
      !std::isfinite(value->right))
    return kPMInvalidParameter;
  return SetDefault(pmTemplate, key, kPMValuePMRect, [&](Entry& e) { e.rect = *value; });
}

OSStatus PMTemplateGetBooleanDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, Boolean* value) {
  if (value == nullptr) return kPMInvalidParameter;
  // GetDefault needs a pointer to the optional's own type, bool, so the result passes through a
  // local and is converted. The caller's value is left alone on failure.
  bool flag = false;
  OSStatus const status = GetDefault(pmTemplate, key, &Entry::boolean, &flag);
  if (status == kPMNoError) *value = flag ? 1 : 0;
  return status;
}

OSStatus PMTemplateGetSInt32DefaultValue(PMTemplateRef pmTemplate, CFStringRef key, int32_t* value) {
  return GetDefault(pmTemplate, key, &Entry::integer, value);
}

OSStatus PMTemplateGetDoubleDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, double* value) {
  return GetDefault(pmTemplate, key, &Entry::real, value);
}

OSStatus PMTemplateGetPMRectDefaultValue(PMTemplateRef pmTemplate, CFStringRef key, PMRect* value) {
  return GetDefault(pmTemplate, key, &Entry::rect, value);
}

OSStatus PMTemplateSetSInt32ListConstraint(PMTemplateRef pmTemplate, CFStringRef key, CFIndex count,
                                           int32_t const* values) {
  // A null `values` is allowed when `count` is zero; that stores an empty list and does not remove
  // the constraint.
  if (count < 0 || (count > 0 && values == nullptr)) return kPMInvalidParameter;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  if (entry->valueType != kPMValueSInt32 || entry->constraintType != kPMConstraintList) return kPMInvalidValueType;
  entry->list = std::vector<int32_t>(values, values + count);
  return kPMNoError;
}

OSStatus PMTemplateSetDoubleRangeConstraint(PMTemplateRef pmTemplate, CFStringRef key, double minimum, double maximum) {
  // Equal bounds are allowed and admit a single value. ReadEntry applies the same rule to stored
  // ranges.
  if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum) return kPMInvalidParameter;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  if (entry->valueType != kPMValueDouble || entry->constraintType != kPMConstraintRange) return kPMInvalidValueType;
  entry->range = std::make_pair(minimum, maximum);
  return kPMNoError;
}

OSStatus PMTemplateCopySInt32ListConstraint(PMTemplateRef pmTemplate, CFStringRef key, CFArrayRef* values) {
  if (values == nullptr) return kPMInvalidParameter;
  *values = nullptr;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  // Without a list the answer is kPMNoSuchEntry; with an empty one it is kPMNoError and an empty
  // array.
  if (!entry->list) return kPMNoSuchEntry;
  std::vector<TRVCFOwner<CFTypeRef>> numbers;
  for (int32_t value : *entry->list)
    numbers.push_back(Number(static_cast<int64_t>(value)));
  TRVCFOwner<CFTypeRef> array = Array(numbers);
  CFRetain(array.get());
  *values = static_cast<CFArrayRef>(array.get());
  return kPMNoError;
}

OSStatus PMTemplateGetDoubleRangeConstraint(PMTemplateRef pmTemplate, CFStringRef key, double* minimum,
                                            double* maximum) {
  if (minimum == nullptr || maximum == nullptr) return kPMInvalidParameter;
  Entry* entry = nullptr;
  if (OSStatus const status = Find(pmTemplate, key, entry); status != kPMNoError) return status;
  if (!entry->range) return kPMNoSuchEntry;
  *minimum = entry->range->first;
  *maximum = entry->range->second;
  return kPMNoError;
}

// Maps each key to its entry's dictionary and serialises the whole; the caller owns the data. A
// template without entries gives an empty dictionary, which PMTemplateCreateWithXMLData accepts
// again.
OSStatus PMTemplateCreateXMLData(PMTemplateRef pmTemplate, CFDataRef* xml) {
  if (xml == nullptr) return kPMInvalidParameter;
  *xml = nullptr;
  if (pmTemplate == nullptr) return kPMInvalidTemplate;
  TRVCFOwner<CFTypeRef> const dictionary = TRVCFOwner<CFTypeRef>(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  auto* out = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(dictionary.get()));
  for (auto const& entry : pmTemplate->entries)
    CFDictionarySetValue(out, entry.first.get(), EntryDictionary(entry.second).get());
  *xml = CFPropertyListCreateData(nullptr, dictionary.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  return *xml != nullptr ? kPMNoError : kPMGeneralError;
}

OSStatus PMTemplateCreateWithXMLData(CFDataRef xml, PMTemplateRef* pmTemplate) {
  if (pmTemplate == nullptr) return kPMInvalidParameter;
  *pmTemplate = nullptr;
  if (xml == nullptr || CFGetTypeID(xml) != CFDataGetTypeID()) return kPMInvalidParameter;
  TRVCFOwner<CFTypeRef> const plist =
      TRVCFOwner<CFTypeRef>(CFPropertyListCreateWithData(nullptr, xml, kCFPropertyListImmutable, nullptr, nullptr));
  // Data that does not parse and a property list whose root is not a dictionary both count as an
  // invalid template, while an argument that is not CFData is an invalid parameter.
  if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return kPMInvalidTemplate;
  auto const dictionary = static_cast<CFDictionaryRef>(plist.get());
  CFIndex const count = CFDictionaryGetCount(dictionary);
  // These are borrowed from the dictionary, so they stay valid only as long as `plist`, which
  // lives to the end of the function.
  std::vector<CFTypeRef> keys(static_cast<std::size_t>(count));
  std::vector<CFTypeRef> values(static_cast<std::size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
  auto* made = new (std::nothrow) OpaquePMTemplateRef;
  if (made == nullptr) return kPMGeneralError;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Entry entry;
    if (!IsString(keys[i]) || !ReadEntry(values[i], entry)) {
      // One bad entry rejects everything. `made` still has its single reference, so this deletes
      // it with the entries read so far, and the caller's pointer stays null.
      PMTemplateRelease(made);
      return kPMInvalidTemplate;
    }
    made->entries.emplace(TRVCFOwner<CFTypeRef>::Retained(keys[i]), std::move(entry));
  }
  *pmTemplate = made;
  return kPMNoError;
}
