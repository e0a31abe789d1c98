// XML elements: attributes, child elements found by their identifiers, and
// the value an info tree reads.
#include "xml/ADMXMLNodeImp.h"

#include "support/DMText.h"

#include <algorithm>
#include <mutex>
#include <strings.h>

namespace {
// Children sit in order in the base node, and beside them an index maps identifier text to a child
// element; the two lookups by attribute try that index before they walk the children. The index
// size set against the element count also decides how value() reads an element with more than a
// leaf's content: one key for several elements makes a list, one key for each element makes a map.
// addElement(), removeChildren() and copy() maintain index and count, which addChild() alone
// leaves untouched. Adding a child computes and keeps its identifier, so its attributes have to be
// set first.
OBJC_REGISTER_CLASS(
    kADMXMLElementImp,
    {"ADMXMLElementImp", "ADMXMLNodeImp", []() -> objc::Object* { return new ADMXMLElementImp(); }, {}, {}});

// Identifiers and values are computed on first use by whichever thread asks
// first; trees are shared read-only between threads, so those first writes
// are guarded. (Values recurse into children: the lock is recursive.)
std::recursive_mutex& FirstUseLock() {
  // Allocated once and not deleted, so the lock still exists while static objects are torn down at
  // exit.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

// The pointer test settles two missing values, and CFEqual is reached only when both are present.
bool EqualOrBothMissing(CFTypeRef a, CFTypeRef b) { return a == b || (a && b && CFEqual(a, b)); }

// A missing name matches nothing, not even a node that has no name itself.
bool SameName(const ADMXMLNodeImp* node, CFStringRef name) {
  return name && node->name() && CFEqual(node->name(), name);
}

std::vector<std::pair<std::string, std::string>> SortedAttributes(CFDictionaryRef attributes) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (!attributes) return entries;
  const CFIndex n = CFDictionaryGetCount(attributes);
  std::vector<const void*> keys(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n));
  CFDictionaryGetKeysAndValues(attributes, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    // A key or value that is not a string leaves its half of the pair empty, but the pair stays in
    // the list.
    CFTypeRef key = keys[static_cast<std::size_t>(i)], value = values[static_cast<std::size_t>(i)];
    std::string k, v;
    if (CFGetTypeID(key) == CFStringGetTypeID()) dmcore::UTF8(static_cast<CFStringRef>(key), k);
    if (CFGetTypeID(value) == CFStringGetTypeID()) dmcore::UTF8(static_cast<CFStringRef>(value), v);
    entries.emplace_back(std::move(k), std::move(v));
  }
  // Case-insensitive, then exact, so that the order never depends on the map's.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    // Names that differ only in case tie here and fall to the exact comparison: "ID" comes before
    // "id", because 'I' sorts below 'i'.
    const int c = strcasecmp(a.first.c_str(), b.first.c_str());
    return c != 0 ? c < 0 : a < b;
  });
  return entries;
}

}  // namespace

ADMXMLElementImp::ADMXMLElementImp(CFStringRef name) : ADMXMLNodeImp(name) {}

ADMXMLElementImp::~ADMXMLElementImp() = default;

void ADMXMLElementImp::setAttributes(CFDictionaryRef attributes) {
  _attributes = TRVCFOwner<CFDictionaryRef>::Retained(attributes);
}

void ADMXMLElementImp::addElement(ADMXMLNodeImp* node) {
  if (!node) return;
  // The child list retains the node, and the index below holds a bare pointer that relies on it.
  addChild(node);
  if (ADMXMLElementImp* element = ADMXMLElementImp::elementOf(node)) {
    ++_elementsCount;
    // An "item" with the attribute id=7 goes in as "itemid7". A second such item overwrites the
    // entry while the count rises to 2, and isArray() relies on that difference.
    _elementCache[dmcore::UTF8(element->elementIdentifier())] = element;
  } else if (node->isText()) {
    // Each text child replaces the content, so the last one added wins.
    setContent(node->content());
  }
}

void ADMXMLElementImp::removeChildren() {
  // Dropping the children may destroy them, so the index of bare pointers has to be emptied along
  // with them.
  ADMXMLNodeImp::removeChildren();
  _elementsCount = 0;
  _elementCache.clear();
}

void ADMXMLElementImp::removeAllElements() { removeChildren(); }

std::string ADMXMLElementImp::identifierNamed(CFStringRef name, CFDictionaryRef attributes) {
  std::string identifier = name ? dmcore::UTF8(name) : std::string();
  // For the name "a" with b=1 and A=2 the sorted pairs give "aA2b1", whatever order the dictionary
  // keeps.
  for (const auto& [key, value] : SortedAttributes(attributes))
    identifier += key + value;
  return identifier;
}

std::string ADMXMLElementImp::identifierNamed(CFStringRef name, CFStringRef value, CFStringRef attribute) {
  // Attribute before value, although the parameters come the other way round: this has to give the
  // same text as the dictionary form does for a single attribute.
  return (name ? dmcore::UTF8(name) : std::string()) + (attribute ? dmcore::UTF8(attribute) : std::string()) +
         (value ? dmcore::UTF8(value) : std::string());
}

CFStringRef ADMXMLElementImp::elementIdentifier() {
  std::lock_guard<std::recursive_mutex> guard(FirstUseLock());
  if (!_identifier) _identifier.reset(dmcore::NewString(identifierNamed(name(), _attributes)));
  // If no string could be made a constant one stands in, so callers get a non-null result that
  // value() can use as a map key.
  if (!_identifier) _identifier = TRVCFOwner<CFStringRef>::Retained(CFSTR(""));
  return _identifier;
}

ADMXMLNodeImp* ADMXMLElementImp::elementNamed(CFStringRef name) const {
  for (ADMXMLNodeImp* child : children()) {
    if (SameName(child, name)) return child;
  }
  return nullptr;
}

std::vector<ADMXMLNodeImp*> ADMXMLElementImp::elementsNamed(CFStringRef name) const {
  std::vector<ADMXMLNodeImp*> found;
  for (ADMXMLNodeImp* child : children()) {
    if (SameName(child, name)) found.push_back(child);
  }
  return found;
}

ADMXMLElementImp* ADMXMLElementImp::elementNamedAtIndex(CFStringRef name, CFIndex index) const {
  if (index < 0) return nullptr;
  for (ADMXMLNodeImp* child : children()) {
    ADMXMLElementImp* element = ADMXMLElementImp::elementOf(child);
    // The index counts down only on elements of the right name, because the tests before it cut
    // the expression short. With children a, b, a and index 1, the second a is returned.
    if (element && SameName(element, name) && index-- == 0) return element;
  }
  return nullptr;
}

ADMXMLElementImp* ADMXMLElementImp::elementNamedWithAttributeValue(CFStringRef name, CFStringRef value,
                                                                   CFStringRef attribute) const {
  // Index keys cover all attributes of an element, so one that carries others besides this
  // attribute is normally missed here and found by the walk below.
  auto cached = _elementCache.find(identifierNamed(name, value, attribute));
  if (cached != _elementCache.end()) return cached->second;
  for (ADMXMLNodeImp* child : children()) {
    ADMXMLElementImp* element = ADMXMLElementImp::elementOf(child);
    if (!element || !SameName(element, name) || !element->_attributes || !attribute) continue;
    CFTypeRef own = CFDictionaryGetValue(element->_attributes, attribute);
    if (own && value && CFEqual(own, value)) return element;
  }
  return nullptr;
}

ADMXMLElementImp* ADMXMLElementImp::elementNamedWithAttributes(CFStringRef name, CFDictionaryRef attributes) const {
  auto cached = _elementCache.find(identifierNamed(name, attributes));
  if (cached != _elementCache.end()) return cached->second;
  // Names first: most children differ in name, and the kind test costs more.
  for (ADMXMLNodeImp* child : children()) {
    if (!SameName(child, name)) continue;
    ADMXMLElementImp* element = ADMXMLElementImp::elementOf(child);
    if (!element) continue;
    const CFIndex wanted = attributes ? CFDictionaryGetCount(attributes) : 0;
    // With no attributes asked for, the first element of the name will do, whatever attributes it
    // has.
    if (wanted == 0) return element;
    if (!element->_attributes) continue;
    std::vector<const void*> keys(static_cast<std::size_t>(wanted)), values(static_cast<std::size_t>(wanted));
    CFDictionaryGetKeysAndValues(attributes, keys.data(), values.data());
    bool all = true;
    for (CFIndex i = 0; i < wanted && all; ++i) {
      // Only the wanted attributes are compared: asking for a=1 also matches an element with a=1
      // and b=2.
      CFTypeRef own = CFDictionaryGetValue(element->_attributes, keys[static_cast<std::size_t>(i)]);
      all = own && CFEqual(own, values[static_cast<std::size_t>(i)]);
    }
    if (all) return element;
  }
  return nullptr;
}

bool ADMXMLElementImp::isMatrix() const {
  // Three elements under three identifiers qualify, and so does a single child element, since one
  // entry equals a count of one.
  return !isLeaf() && _elementsCount > 0 && static_cast<CFIndex>(_elementCache.size()) == _elementsCount;
}

// Three elements sharing one identifier leave one entry and a count of 3. Two identifiers among
// three elements make neither a list nor a map.
bool ADMXMLElementImp::isArray() const { return _elementCache.size() == 1 && _elementsCount > 1; }

CFTypeRef ADMXMLElementImp::value() {
  std::lock_guard<std::recursive_mutex> guard(FirstUseLock());
  // A separate flag is needed because a missing value is a valid result too, for instance that of
  // an element without children.
  if (_valueKnown) return userInfo();
  TRVCFOwner<CFTypeRef> made;
  if (isLeaf()) {
    if (isText()) {
      made = TRVCFOwner<CFTypeRef>::Retained(content());
    } else if (children().size() == 1) {
      made = TRVCFOwner<CFTypeRef>::Retained(children().front()->content());
    }
  } else if (isArray()) {
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (ADMXMLNodeImp* child : children()) {
      ADMXMLElementImp* element = ADMXMLElementImp::elementOf(child);
      CFTypeRef childValue = element ? element->value() : nullptr;
      // Children without a value are left out, so the list can be shorter than elementsCount().
      // The map below keeps such children under a placeholder string instead.
      if (childValue) CFArrayAppendValue(list, childValue);
    }
    made.reset(list);
  } else if (isMatrix()) {
    CFMutableDictionaryRef map =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    for (ADMXMLNodeImp* child : children()) {
      ADMXMLElementImp* element = ADMXMLElementImp::elementOf(child);
      if (!element) continue;
      CFTypeRef childValue = element->value();
      CFDictionarySetValue(map, element->elementIdentifier(), childValue ? childValue : CFSTR(""));
    }
    made.reset(map);
  } else {
    return nullptr;  // not stored: neither a leaf, a list nor a map
  }
  setUserInfo(made);
  _valueKnown = true;
  return userInfo();
}

ADMXMLNodeImp* ADMXMLElementImp::copy() const {
  auto* made = static_cast<ADMXMLElementImp*>(newEmpty(name()));
  // This copies the children through addChild(), which fills neither the count nor the index; both
  // follow below.
  copyNodeInto(made);
  made->setAttributes(_attributes);
  {
    std::lock_guard<std::recursive_mutex> guard(FirstUseLock());
    made->_identifier = TRVCFOwner<CFStringRef>::Retained(_identifier);
    made->_valueKnown = _valueKnown;
  }
  made->_elementsCount = _elementsCount;
  // The index is rebuilt, not copied, because its pointers have to lead to the new children and
  // not to those of the source.
  for (ADMXMLNodeImp* child : made->children()) {
    if (ADMXMLElementImp* element = ADMXMLElementImp::elementOf(child)) {
      made->_elementCache[dmcore::UTF8(element->elementIdentifier())] = element;
    } else if (child->isText()) {
      made->setContent(child->content());
    }
  }
  return made;
}

bool ADMXMLElementImp::isACopyOf(const ADMXMLNodeImp* other) const {
  auto* element = dynamic_cast<const ADMXMLElementImp*>(other);
  if (!element || element == this) return false;
  // value() stores its result on first use and so is not const. Comparing values and attributes
  // first can rule out a difference before the base class walks the children pairwise.
  CFTypeRef mine = const_cast<ADMXMLElementImp*>(this)->value();
  CFTypeRef theirs = const_cast<ADMXMLElementImp*>(element)->value();
  if (!EqualOrBothMissing(mine, theirs) || !EqualOrBothMissing(_attributes, element->_attributes)) return false;
  return ADMXMLNodeImp::isACopyOf(other);
}

std::string ADMXMLElementImp::description() const {
  std::string text;
  // A lambda cannot name itself, so it is handed to itself as the second argument in order to
  // recurse.
  auto describe = [&text](const ADMXMLNodeImp* node, auto& self) -> void {
    if (node->kind() == kCharacterData) {
      text += "<![CDATA[" + dmcore::UTF8(node->content()) + "]]>\n";
      return;
    }
    text += "<" + dmcore::UTF8(node->name());
    auto* element = dynamic_cast<const ADMXMLElementImp*>(node);
    if (element) {
      for (const auto& [key, value] : SortedAttributes(element->attributes()))
        text += " " + key + "=" + value;
    }
    text += ">";
    // An element's own content is skipped, since it repeats that of a text child, which prints
    // itself.
    if (node->kind() == kText && node->content()) text += dmcore::UTF8(node->content());
    if (!node->children().empty()) text += "\n";
    for (const ADMXMLNodeImp* child : node->children())
      self(child, self);
    text += "</" + dmcore::UTF8(node->name()) + ">\n";
  };
  describe(this, describe);
  return text;
}
