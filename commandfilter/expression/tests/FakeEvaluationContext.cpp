/*
 * Answers evaluation requests with values a test can predict: selectors come from a map the test
 * fills, and feature paths and most procedures turn into text showing what was asked. Argument
 * items are evaluated against this same context, so a selector inside an argument passes through
 * processSelector and is counted there.
 */
#include "FakeEvaluationContext.h"

#include <commandfilter/ADMFixtureConfiguration.h>

#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMItemsList.h>
#include <commandfilter/ADMTextUTF8.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <vector>

std::string Utf8(CFStringRef text) { return text ? ADMUTF8(text) : "<null>"; }

ADMValue MakeText(const char* text) {
  return ADMValue::adopted(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

std::string Show(const ADMValue& value) { return ADMShowValue(value); }

std::string LastError(const ADMEvaluationContext& context) { return ADMShowLastError(context); }

ADMValue FakeEvaluationContext::valueForFeaturePathComponents(CFArrayRef components) {
  std::string path;
  // The slash keeps an empty component visible: "x", "" and "y" give "x//y".
  for (CFIndex i = 0; i < CFArrayGetCount(components); ++i)
    path += (i ? "/" : "") + Utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(components, i)));
  return MakeText(path.c_str());
}

ADMValue FakeEvaluationContext::processSelector(CFStringRef name) {
  std::string key = Utf8(name);
  // Counted before the lookup, so names without a value count too.
  ++selectorEvaluations[key];
  if (key == "true") return ADMValue::retained(kCFBooleanTrue);
  if (key == "false") return ADMValue::retained(kCFBooleanFalse);
  auto found = selectors.find(key);
  return found == selectors.end() ? ADMValue() : found->second;
}

ADMValue FakeEvaluationContext::executeProcedure(CFStringRef name, const ADMItemsList* arguments) {
  std::string procedure = Utf8(name);
  std::vector<ADMValue> values;
  // Evaluated before the name is looked at, so selectors in any procedure's arguments are counted;
  // a null item stands as nil.
  if (arguments)
    for (const ADMEvaluationItemBase* item : arguments->items())
      values.push_back(item ? item->evaluate(*this) : ADMValue());
  if (procedure == "Array") {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // Nil values are left out, because an array with kCFTypeArrayCallBacks can't hold null.
    for (const ADMValue& value : values)
      if (value.object()) CFArrayAppendValue(array, value.object());
    return ADMValue::adopted(array);
  }
  if (procedure == "Dictionary")
    return ADMValue::adopted(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  std::string call = procedure + (arguments ? arguments->description() : std::string("<none>"));
  return MakeText(call.c_str());
}
