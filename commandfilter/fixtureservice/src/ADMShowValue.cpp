#include <commandfilter/ADMFixtureConfiguration.h>

#include <commandfilter/ADMItemsList.h>

#include <CFOwner.h>

#include <vector>

namespace {

std::string Utf8(CFStringRef text) {
  CFIndex length = CFStringGetLength(text);
  CFIndex needed = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
  std::string out(static_cast<size_t>(needed), '\0');
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), needed, nullptr);
  return out;
}

std::string ShowObject(CFTypeRef object) {
  if (CFGetTypeID(object) == CFStringGetTypeID()) return "\"" + Utf8(static_cast<CFStringRef>(object)) + "\"";
  if (CFGetTypeID(object) == CFBooleanGetTypeID())
    return CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? "true" : "false";
  if (object == kCFNull) return "null";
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
  return description ? Utf8(description) : "?";
}

}  // namespace

std::string ADMShowValue(const ADMValue& value) {
  if (value.isNil()) return "nil";
  if (value.itemsList()) return "list" + value.itemsList()->description();
  if (value.instance()) {
    __CFOwner<CFStringRef> text(value.copyTextForm());
    return Utf8(text);
  }
  return ShowObject(value.object());
}

std::string ADMShowLastError(const ADMEvaluationContext& context) {
  ADMEvaluationErrorRef error = context.lastError();
  if (!error) return "";
  return std::to_string(error->errorCategory()) + ": " + Utf8(error->errorDescription());
}
