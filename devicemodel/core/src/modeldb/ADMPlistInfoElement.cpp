// Info-tree nodes over property-list values.
#include <Core/DMHelpers.h>
#include <Core/DMInfo.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <ObjectOwner.h>

#include "support/DMText.h"

#include <cstdlib>
#include <string>

namespace {

// Presents a property-list value as a node of the info tree. The constructor records the value's
// type once in _flags, and each accessor tests that flag before it casts, giving null, zero or an
// empty list when the type does not fit. Child nodes are created afresh on request and retain
// their own values, so they stay valid after the parent node is released. Path lookup starts at
// this node and replaces it step by step with the child each component names.
OBJC_REGISTER_CLASS(kADMPlistInfoElement, {"ADMPlistInfoElement", nullptr, nullptr, {}, {}});

bool Is(CFTypeRef v, CFTypeID type) { return v && CFGetTypeID(v) == type; }

}  // namespace

// Both arguments are retained, so the caller keeps its own references. A value of another type,
// such as a boolean, sets no flag here. The name is null for items of an array.
ADMPlistInfoElement::ADMPlistInfoElement(CFStringRef name, CFTypeRef info)
    : _name(TRVCFOwner<CFStringRef>::Retained(name)), _info(TRVCFOwner<CFTypeRef>::Retained(info)) {
  if (Is(info, CFDictionaryGetTypeID()))
    _flags = kDictionary;
  else if (Is(info, CFArrayGetTypeID()))
    _flags = kArray;
  else if (Is(info, CFStringGetTypeID()))
    _flags = kString;
  else if (Is(info, CFNumberGetTypeID()))
    _flags = kNumber;
  else if (Is(info, CFDataGetTypeID()))
    _flags = kData;
  else if (Is(info, CFDateGetTypeID()))
    _flags = kDate;
}

ADMPlistInfoElement::~ADMPlistInfoElement() = default;

// A string is shared by retaining it, while a date yields a newly made description. Numbers are
// not turned into text. In either case the caller releases the result.
CFStringRef ADMPlistInfoElement::copyStringValue() {
  if (_flags == kString) return static_cast<CFStringRef>(CFRetain(_info));
  if (_flags == kDate) return CFCopyDescription(_info);
  return nullptr;
}

CFNumberRef ADMPlistInfoElement::copyNumberValue() {
  if (_flags == kNumber) return static_cast<CFNumberRef>(CFRetain(_info));
  if (_flags != kString) return nullptr;
  // The leading decimal value; no number when the text does not begin with one.
  const std::string text = dmcore::UTF8(static_cast<CFStringRef>(_info.get()));
  const char* start = text.c_str();
  char* end = nullptr;
  // strtof stops at the first character that does not fit: "12.5 mm" gives 12.5, while "mm" leaves
  // end at start and gives no number.
  float number = std::strtof(start, &end);
  if (end == start) return nullptr;
  // The type constant must match the variable, because CFNumberCreate reads the value through the
  // pointer.
  return CFNumberCreate(nullptr, kCFNumberFloatType, &number);
}

CFDataRef ADMPlistInfoElement::copyDataValue() {
  if (_flags == kData) return static_cast<CFDataRef>(CFRetain(_info));
  // A dictionary is written out as a new XML property list. An array has no data form here and
  // gives null.
  if (_flags == kDictionary) {
    return CFPropertyListCreateData(nullptr, _info, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  }
  return nullptr;
}

CFDateRef ADMPlistInfoElement::copyDateValue() {
  if (_flags == kDate) return static_cast<CFDateRef>(CFRetain(_info));
  if (_flags == kString) {
    return DMStringExtension::dateUsingFormat(static_cast<CFStringRef>(_info.get()), CFSTR("%Y-%m-%d %H:%M:%S %z"));
  }
  return nullptr;
}

CFIndex ADMPlistInfoElement::count() {
  if (_flags == kDictionary) return CFDictionaryGetCount(static_cast<CFDictionaryRef>(_info.get()));
  if (_flags == kArray) return CFArrayGetCount(static_cast<CFArrayRef>(_info.get()));
  return 0;
}

std::vector<ADMInfo*> ADMPlistInfoElement::copyAllInfos() {
  std::vector<ADMInfo*> infos;
  if (_flags == kArray) {
    CFArrayRef array = static_cast<CFArrayRef>(_info.get());
    // Items keep the array's order and carry no name. Each node is new, and the caller must
    // release it.
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      infos.push_back(new ADMPlistInfoElement(nullptr, CFArrayGetValueAtIndex(array, i)));
    }
  } else if (_flags == kDictionary) {
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(_info.get());
    const CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
    // Fills both lists in parallel, so position i holds a key and its own value. The order of the
    // pairs is not defined.
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex i = 0; i < n; ++i) {
      CFTypeRef key = keys[static_cast<std::size_t>(i)];
      infos.push_back(new ADMPlistInfoElement(Is(key, CFStringGetTypeID()) ? static_cast<CFStringRef>(key) : nullptr,
                                              values[static_cast<std::size_t>(i)]));
    }
  }
  return infos;
}

ADMInfo* ADMPlistInfoElement::newInfoNamedAtIndex(CFStringRef name, CFIndex index) {
  // A dictionary ignores the index, so every index returns the same entry. An array ignores the
  // name and needs a real index, so kNoIndex gives null there.
  if (_flags == kDictionary && name) {
    CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(_info.get()), name);
    return value ? new ADMPlistInfoElement(name, value) : nullptr;
  }
  if (_flags == kArray && index != kNoIndex) {
    CFArrayRef array = static_cast<CFArrayRef>(_info.get());
    if (index < 0 || index >= CFArrayGetCount(array)) return nullptr;
    return new ADMPlistInfoElement(nullptr, CFArrayGetValueAtIndex(array, index));
  }
  return nullptr;
}

ADMInfo* ADMPlistInfoElement::newInfoForPath(CFStringRef path) {
  std::string text;
  if (!dmcore::UTF8(path, text)) return nullptr;
  // The walk begins with an extra reference to this node, so that the resets below release only
  // what the walk itself holds.
  auto node = ObjectOwner<ADMInfo>::Retained(this);
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    // For "A/B" the first round takes "A" and moves start to 2; the second finds no slash, takes
    // "B" and returns its node. An empty component, as in "A//B", "/A" or "A/", ends the search
    // with null.
    const std::string component = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    TRVCFOwner<CFStringRef> name(component.empty() ? nullptr : dmcore::NewString(component));
    // The child is fetched before reset releases the old node, so the lookup runs on a live
    // object.
    node.reset(name ? node->newInfoNamed(name) : nullptr);
    if (!node) return nullptr;
    if (slash == std::string::npos) return node.take();  // the caller's new node
    start = slash + 1;
  }
}
