/*
 * Evaluates constants, written as expressions, on demand and keeps their results. valueOfConstant
 * looks into evaluatedConstants_ first, then compiles and executes the text from info_ in
 * context_, which is reset before each evaluation. A nil result is kept as kCFNull, so it is not
 * evaluated again.
 */
#include <commandfilter/ADMGlobalConstantsProcessor.h>

#include <commandfilter/ADMEvaluationProcessor.h>

ADMGlobalConstantsProcessor::ADMGlobalConstantsProcessor(CFDictionaryRef info)
    : info_(info ? static_cast<CFDictionaryRef>(CFRetain(info)) : nullptr),
      context_(nullptr, nullptr),
      evaluatedConstants_(
          CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)) {}

ADMGlobalConstantsProcessor::~ADMGlobalConstantsProcessor() = default;

ADMValue ADMGlobalConstantsProcessor::valueOfConstant(CFStringRef name) {
  if (name == nullptr) return {};
  if (CFTypeRef known = CFDictionaryGetValue(evaluatedConstants_, name))
    return known == kCFNull ? ADMValue() : ADMValue::retained(known);
  CFTypeRef text = info_ ? CFDictionaryGetValue(info_, name) : nullptr;
  // A name without an entry, or whose entry is not a text, gives an empty value that is not kept.
  if (!text || CFGetTypeID(text) != CFStringGetTypeID()) return {};
  context_.resetEvaluations();
  ADMEvaluationProcessor processor(static_cast<CFStringRef>(text), context_);
  ADMValue value = processor.execute();
  // Only values a dictionary can keep are kept; anything else counts as nil.
  CFDictionarySetValue(evaluatedConstants_, name, value.object() ? value.object() : kCFNull);
  return value.object() ? ADMValue::retained(value.object()) : ADMValue();
}
