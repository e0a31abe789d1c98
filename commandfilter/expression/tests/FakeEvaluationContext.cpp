#include "FakeEvaluationContext.h"

#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMItemsList.h>

#include <CFOwner.h>

#include <vector>

std::string Utf8(CFStringRef text) {
  if (text == nullptr) return "<null>";
  CFIndex length = CFStringGetLength(text);
  CFIndex needed = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
  std::string out(static_cast<size_t>(needed), '\0');
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), needed, nullptr);
  return out;
}

ADMValue MakeText(const char* text) {
  return ADMValue::adopted(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

namespace {

std::string ShowObject(CFTypeRef object) {
  if (CFGetTypeID(object) == CFStringGetTypeID()) return "\"" + Utf8(static_cast<CFStringRef>(object)) + "\"";
  if (CFGetTypeID(object) == CFBooleanGetTypeID())
    return CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? "true" : "false";
  if (CFGetTypeID(object) == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    std::string out = "[";
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      out += (i ? " " : "") + ShowObject(CFArrayGetValueAtIndex(array, i));
    return out + "]";
  }
  if (CFGetTypeID(object) == CFDictionaryGetTypeID()) {
    auto dictionary = static_cast<CFDictionaryRef>(object);
    CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::string out = "{";
    for (size_t i = 0; i < keys.size(); ++i)
      out += (i ? " " : "") + ShowObject(keys[i]) + ":" + ShowObject(values[i]);
    return out + "}";
  }
  __CFOwner<CFStringRef> description(CFCopyDescription(object));
  return Utf8(description);
}

}  // namespace

std::string Show(const ADMValue& value) {
  if (value.isNil()) return "nil";
  if (value.itemsList()) return "list" + value.itemsList()->description();
  return ShowObject(value.object());
}

std::string LastError(const ADMEvaluationContext& context) {
  ADMEvaluationErrorRef error = context.lastError();
  if (!error) return "";
  return std::to_string(error->errorCategory()) + ": " + Utf8(error->errorDescription());
}

ADMValue FakeEvaluationContext::valueForFeaturePathComponents(CFArrayRef components) {
  std::string path;
  for (CFIndex i = 0; i < CFArrayGetCount(components); ++i)
    path += (i ? "/" : "") + Utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(components, i)));
  return MakeText(path.c_str());
}

ADMValue FakeEvaluationContext::processSelector(CFStringRef name) {
  std::string key = Utf8(name);
  ++selectorEvaluations[key];
  if (key == "true") return ADMValue::retained(kCFBooleanTrue);
  if (key == "false") return ADMValue::retained(kCFBooleanFalse);
  auto found = selectors.find(key);
  return found == selectors.end() ? ADMValue() : found->second;
}

ADMValue FakeEvaluationContext::executeProcedure(CFStringRef name, const ADMItemsList* arguments) {
  std::string procedure = Utf8(name);
  std::vector<ADMValue> values;
  if (arguments)
    for (const ADMEvaluationItemBase* item : arguments->items()) values.push_back(item ? item->evaluate(*this) : ADMValue());
  if (procedure == "Array") {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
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
