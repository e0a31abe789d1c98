// The built-in procedures by name, and what they share.
#include "ADMProcedures.h"

#include <commandfilter/ADMEvaluationItems.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct NamedProcedure {
  const char* name;
  ADMProcedure procedure;
};

// Sorted by name (strcmp order) for the binary search below.
constexpr NamedProcedure kProcedures[] = {
    {"Aggregate", ADMExecuteAggregateProcedure},
    {"AggregateIf", ADMExecuteAggregateIfProcedure},
    {"AllKeys", ADMExecuteAllKeysProcedure},
    {"Array", ADMExecuteArrayProcedure},
    {"CallMethod", ADMExecuteCallMethodProcedure},
    {"Contains", ADMExecuteContainsProcedure},
    {"Dictionary", ADMExecuteDictionaryProcedure},
    {"Exclude", ADMExecuteExcludeProcedure},
    {"External", ADMExecuteExternalProcedure},
    {"Filter", ADMExecuteFilterProcedure},
    {"GetItem", ADMExecuteGetItemProcedure},
    {"GetKey", ADMExecuteGetKeyProcedure},
    {"GetSize", ADMExecuteGetSizeProcedure},
    {"In", ADMExecuteInProcedure},
    {"InputValue", ADMExecuteInputValueProcedure},
    {"Intersect", ADMExecuteIntersectProcedure},
    {"MaxValue", ADMExecuteMaxValueProcedure},
    {"Service", ADMExecuteServiceProcedure},
    {"ServiceValue", ADMExecuteServiceValueProcedure},
    {"Sort", ADMExecuteSortProcedure},
    {"TemplateValue", ADMExecuteTemplateValueProcedure},
    {"Translate", ADMExecuteTranslateProcedure},
    {"Union", ADMExecuteUnionProcedure},
};

// Guards the map of added procedures. Both the lookup and the insertion take it, so a name can be
// added on one thread while another thread resolves one.
std::mutex gAddedLock;

// The map is built on first use, so a caller running during static initialization of another
// source file still finds it constructed. Callers must hold gAddedLock.
std::map<std::string, ADMProcedure>& AddedProcedures() {
  static std::map<std::string, ADMProcedure> added;
  return added;
}

ADMProcedure AddedProcedure(const char* name) {
  std::lock_guard<std::mutex> hold(gAddedLock);
  auto found = AddedProcedures().find(name);
  return found == AddedProcedures().end() ? nullptr : found->second;
}

}  // namespace

// The first registration of a name stays: emplace leaves an existing entry alone, so adding the
// same name again has no effect.
void ADMAddProcedure(const char* name, ADMProcedure procedure) {
  std::lock_guard<std::mutex> hold(gAddedLock);
  AddedProcedures().emplace(name, procedure);
}

ADMProcedure ADMBuiltInProcedure(CFStringRef name) {
  char text[32];
  // The buffer takes 31 ASCII characters and the terminator. A longer name or one with other
  // characters fails the conversion and gives null, even if it was added.
  if (!CFStringGetCString(name, text, sizeof text, kCFStringEncodingASCII)) return nullptr;
  size_t lo = 0, hi = sizeof kProcedures / sizeof kProcedures[0];
  while (lo < hi) {
    // "Sort" among the 23 entries: index 11 (GetKey) and 17 (Service) are too low, 20
    // (TemplateValue) is too high, 19 matches. An entry out of order could be missed.
    size_t mid = (lo + hi) / 2;
    int order = std::strcmp(text, kProcedures[mid].name);
    if (order == 0) return kProcedures[mid].procedure;
    if (order < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  // Added procedures come last, so they cannot replace a built-in one of the same name.
  return AddedProcedure(text);
}

size_t ADMArgumentCount(const ADMItemsList* arguments) { return arguments ? arguments->items().size() : 0; }

// Evaluates the item anew on each call, so a procedure that needs the value twice should keep it.
ADMValue ADMArgumentValue(const ADMItemsList* arguments, size_t index, ADMEvaluationContext& context) {
  if (index >= ADMArgumentCount(arguments)) return {};
  const ADMEvaluationItemBase* item = arguments->items()[index];
  return item ? item->evaluate(context) : ADMValue();
}

CFArrayRef ADMCopyArrayOfCollection(const ADMValue& value) {
  if (value.isArray()) return static_cast<CFArrayRef>(CFRetain(value.object()));
  if (!value.isDictionary()) return nullptr;
  auto dictionary = static_cast<CFDictionaryRef>(value.object());
  CFIndex count = CFDictionaryGetCount(dictionary);
  // The values are borrowed from the dictionary until CFArrayCreate retains them through its
  // callbacks. Their order is the dictionary's own and not defined.
  std::vector<const void*> values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, nullptr, values.data());
  return CFArrayCreate(nullptr, values.data(), count, &kCFTypeArrayCallBacks);
}

ADMValue ADMUnsignedNumber(uint32_t value) {
  // CF numbers are signed: a 64-bit one keeps every unsigned 32-bit value.
  int64_t wide = value;
  return ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt64Type, &wide));
}

ADMValue ADMRuntimeError(ADMEvaluationContext& context, CFStringRef text) {
  // The text goes in as an argument of "%@", so a percent sign in it is not read as a format.
  context.report(ADMEvaluationError::kRuntime, CFSTR("%@"), text);
  return {};
}
