/*
 * Writes evaluation results and errors as text. ADMShowValue separates the kinds of value and
 * passes Core Foundation objects to ShowObject, which calls itself for the contents of arrays and
 * dictionaries.
 */
#include <commandfilter/ADMFixtureConfiguration.h>

#include <commandfilter/ADMItemsList.h>
#include <commandfilter/ADMTextUTF8.h>

#include <CoreFoundation/TRVCFOwner.h>

#include <vector>

namespace {

// The object must not be null, as CFGetTypeID needs one.
std::string ShowObject(CFTypeRef object) {
  // The quotes tell the text "true" from the boolean true.
  if (CFGetTypeID(object) == CFStringGetTypeID()) return "\"" + ADMUTF8(static_cast<CFStringRef>(object)) + "\"";
  if (CFGetTypeID(object) == CFBooleanGetTypeID())
    return CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? "true" : "false";
  if (object == kCFNull) return "null";
  if (CFGetTypeID(object) == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    std::string out = "[";
    // Elements are parted by spaces: the texts a and b give ["a" "b"].
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      out += (i ? " " : "") + ShowObject(CFArrayGetValueAtIndex(array, i));
    return out + "]";
  }
  if (CFGetTypeID(object) == CFDictionaryGetTypeID()) {
    auto dictionary = static_cast<CFDictionaryRef>(object);
    CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    // Entries come in the dictionary's own order; nothing sorts them.
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::string out = "{";
    for (size_t i = 0; i < keys.size(); ++i)
      out += (i ? " " : "") + ShowObject(keys[i]) + ":" + ShowObject(values[i]);
    return out + "}";
  }
  // Remaining types, numbers among them, use their Core Foundation description.
  TRVCFOwner<CFStringRef> description(CFCopyDescription(object));
  return description ? ADMUTF8(description) : "?";
}

}  // namespace

std::string ADMShowValue(const ADMValue& value) {
  if (value.isNil()) return "nil";
  if (value.itemsList()) return "list" + value.itemsList()->description();
  // A runtime instance is shown by its text form and must not reach ShowObject, which expects a
  // Core Foundation object.
  if (value.instance()) {
    TRVCFOwner<CFStringRef> text(value.copyTextForm());
    return ADMUTF8(text);
  }
  return ShowObject(value.object());
}

std::string ADMShowLastError(const ADMEvaluationContext& context) {
  ADMEvaluationErrorRef error = context.lastError();
  if (!error) return "";
  // The category is written as its number, so category 2 gives "2: " before the description.
  return std::to_string(error->errorCategory()) + ": " + ADMUTF8(error->errorDescription());
}
