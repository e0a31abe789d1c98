/*
 * Answers status queries from the fixture's "Service" dictionary, which newService retains.
 * Feature paths are walked one component at a time through Step, while the other operations with a
 * result to give read one fixed key through entry. Each public operation raises its count in calls
 * before doing anything else, so calls that find nothing or raise are counted too.
 */
#include <commandfilter/ADMFixtureStatusService.h>

#include <commandfilter/ADMBoxedValue.h>

#include <CoreFoundation/TRVCFOwner.h>
#include <CFStringText.h>

namespace {

// Makes the operations callable by selector. valueForFeaturePathComponents is not listed, as it is
// reached as a C++ virtual.
OBJC_REGISTER_CLASS(kFixtureStatusService,
                    {"ADMFixtureStatusService",
                     nullptr,
                     []() -> objc::Object* { return new ADMFixtureStatusService(); },
                     {},
                     {objc::Method<&ADMFixtureStatusService::deviceState>("deviceState"),
                      objc::Method<&ADMFixtureStatusService::modelName>("modelName"),
                      objc::Method<&ADMFixtureStatusService::supplyLevelForIdentifier>("supplyLevelForIdentifier:"),
                      objc::Method<&ADMFixtureStatusService::supplyCount>("supplyCount"),
                      objc::Method<&ADMFixtureStatusService::isReady>("isReady"),
                      objc::Method<&ADMFixtureStatusService::reset>("reset"),
                      objc::Method<&ADMFixtureStatusService::raise>("raise")}});

// The entry of a dictionary by key, or of an array by index (a number or a
// decimal text).
CFTypeRef Step(CFTypeRef from, CFTypeRef component) {
  if (from == nullptr) return nullptr;
  if (CFGetTypeID(from) == CFDictionaryGetTypeID()) {
    auto dictionary = static_cast<CFDictionaryRef>(from);
    CFTypeRef value = CFDictionaryGetValue(dictionary, component);
    // Only a number that was not found gets a second try; for any other component the first answer
    // stands.
    if (value || CFGetTypeID(component) != CFNumberGetTypeID()) return value;
    // Property lists key by text: a number component is looked up as one.
    TRVCFOwner<CFStringRef> text(ADMValue::retained(component).copyTextForm());
    // The number 3 is looked up here as the text "3".
    return CFDictionaryGetValue(dictionary, text);
  }
  if (CFGetTypeID(from) != CFArrayGetTypeID()) return nullptr;
  // Stays negative for a component that is neither number nor text, so the range check below
  // rejects it.
  int32_t index = -1;
  // The number 1 and the text "1" both select the second element.
  if (CFGetTypeID(component) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(component), kCFNumberSInt32Type, &index);
  else if (CFGetTypeID(component) == CFStringGetTypeID())
    index = CFStringGetIntValue(static_cast<CFStringRef>(component));
  auto array = static_cast<CFArrayRef>(from);
  return index >= 0 && index < CFArrayGetCount(array) ? CFArrayGetValueAtIndex(array, index) : nullptr;
}

}  // namespace

// A fixture that is null, or whose "Service" is missing or no dictionary, still gives a service;
// its data stays null and its entries are nil.
ADMFixtureStatusService* ADMFixtureStatusService::newService(CFDictionaryRef fixture) {
  auto* service = static_cast<ADMFixtureStatusService*>(objc::class_createInstance(kFixtureStatusService));
  CFTypeRef data = fixture ? CFDictionaryGetValue(fixture, CFSTR("Service")) : nullptr;
  if (data && CFGetTypeID(data) == CFDictionaryGetTypeID())
    service->data_ = TRVCFOwner<CFDictionaryRef>(static_cast<CFDictionaryRef>(CFRetain(data)));
  return service;
}

ADMFixtureStatusService::~ADMFixtureStatusService() = default;

ADMValue ADMFixtureStatusService::entry(CFStringRef key) const {
  return ADMValue::retained(data_ ? CFDictionaryGetValue(data_, key) : nullptr);
}

ADMValue ADMFixtureStatusService::valueForFeaturePathComponents(CFArrayRef components, CFStringRef* errorInfo) {
  ++calls["valueForFeaturePathComponents"];
  // Borrowed pointers suffice during the walk, since data_ keeps the whole tree alive. Without
  // data the loop does not run, and the result is nil with no error.
  CFTypeRef at = data_;
  // With Trays = ({Level = 5}, {Level = 7}), the path Trays, 1, Level goes from the dictionary to
  // the array, to its second element and to 7.
  for (CFIndex i = 0; i < CFArrayGetCount(components) && at; ++i) {
    CFTypeRef component = CFArrayGetValueAtIndex(components, i);
    CFTypeRef next = Step(at, component);
    // Only an unknown first component is an error, and the caller must release the text. A later
    // miss ends the loop and gives nil silently.
    if (next == nullptr && i == 0) {
      *errorInfo = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("No feature %@"), component);
      return {};
    }
    at = next;
  }
  return ADMValue::retained(at);
}

objc::Object* ADMFixtureStatusService::deviceState() {
  ++calls["deviceState"];
  return ADMBoxedValue::autoreleasedObjectFor(entry(CFSTR("DeviceState")));
}

const char* ADMFixtureStatusService::modelName() {
  ++calls["modelName"];
  ADMValue model = entry(CFSTR("Model"));
  // The text is kept in a member because the returned pointer must outlive this call; it holds
  // until the next modelName call or the service's end. A model that is missing or no text gives
  // "".
  modelName_ = model.isString() ? cftext::CString(static_cast<CFStringRef>(model.object())) : "";
  return modelName_.c_str();
}

objc::Object* ADMFixtureStatusService::supplyLevelForIdentifier(objc::Object* identifier) {
  ++calls["supplyLevelForIdentifier:"];
  ADMValue levels = entry(CFSTR("SupplyLevels"));
  ADMValue key = ADMBoxedValue::valueOf(identifier);
  // Without a dictionary to search or an object to search for, the answer is nil.
  if (!levels.isDictionary() || key.object() == nullptr) return nullptr;
  CFTypeRef level = CFDictionaryGetValue(static_cast<CFDictionaryRef>(levels.object()), key.object());
  if (level == nullptr) {
    // Property lists key by text: a number identifier is looked up as one.
    TRVCFOwner<CFStringRef> text(key.copyTextForm());
    // The identifier 2 finds the level stored under "2"; if this misses too, a nil value is boxed.
    level = CFDictionaryGetValue(static_cast<CFDictionaryRef>(levels.object()), text);
  }
  return ADMBoxedValue::autoreleasedObjectFor(ADMValue::retained(level));
}

unsigned ADMFixtureStatusService::supplyCount() {
  ++calls["supplyCount"];
  ADMValue levels = entry(CFSTR("SupplyLevels"));
  // Missing levels count as 0, not as an error.
  return levels.isDictionary()
             ? static_cast<unsigned>(CFDictionaryGetCount(static_cast<CFDictionaryRef>(levels.object())))
             : 0;
}

bool ADMFixtureStatusService::isReady() {
  ++calls["isReady"];
  ADMValue ready = entry(CFSTR("Ready"));
  // An entry that is missing or not a boolean means not ready.
  return ready.isBoolean() && !ready.isFalse();
}

void ADMFixtureStatusService::reset() { ++calls["reset"]; }

objc::Object* ADMFixtureStatusService::raise() {
  // Counted first, as the throw leaves the function.
  ++calls["raise"];
  throw objc::NSException(objc::NSInvalidArgumentException, "raised on request");
}
