/*
 * Computes one value of a template from its description, a dictionary of expressions and options.
 * create() chooses between a single-value context and an array context, and representationData()
 * then evaluates the value once or once for each element of a range. Expressions are compiled on
 * first use and kept by their text, bound to the context, so the context may not be replaced while
 * they exist. Value templates may be dictionaries, which calculateValue() walks recursively down
 * to their expression strings.
 */
#include <commandfilter/ADMStatusValueRepresentation.h>

#include <commandfilter/ADMArrayEvaluationContext.h>

#include <commandfilter/ADMTextUTF8.h>

namespace {

// Dictionaries of value templates nested deeper than this give nil.
constexpr int kMaximumTemplateDepth = 64;

CFStringRef TextEntry(CFDictionaryRef info, CFStringRef key) {
  CFTypeRef value = CFDictionaryGetValue(info, key);
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

TRVCFOwner<CFStringRef> Retained(CFStringRef text) {
  return TRVCFOwner<CFStringRef>(text ? static_cast<CFStringRef>(CFRetain(text)) : nullptr);
}

bool NonEmpty(CFStringRef text) { return text && CFStringGetLength(text) > 0; }

}  // namespace

std::unique_ptr<ADMStatusValueRepresentation> ADMStatusValueRepresentation::create(
    CFDictionaryRef info, ADMStatusServiceCreator* creator, const ADMGlobalConfiguration* globalConfiguration) {
  CFTypeRef value = info ? CFDictionaryGetValue(info, CFSTR("Value")) : nullptr;
  // "Value" is the one required entry. Null here is what the template processor later reports as a
  // failed creation.
  if (value == nullptr) return nullptr;
  std::unique_ptr<ADMStatusValueRepresentation> representation(new ADMStatusValueRepresentation());
  representation->valueInfo_ = TRVCFOwner<CFTypeRef>(CFRetain(value));
  ADMValue service;
  if (CFStringRef serviceName = TextEntry(info, CFSTR("ServiceName")); serviceName && creator)
    service = creator->proxyForServiceName(serviceName);
  // The contexts this system has; any other name means the default.
  CFStringRef contextClass = TextEntry(info, CFSTR("EvaluationContext"));
  bool singleNamed = contextClass && CFEqual(contextClass, CFSTR("ADMSingleValueEvaluationContext"));
  bool arrayNamed = contextClass && CFEqual(contextClass, CFSTR("ADMArrayEvaluationContext"));
  representation->filterExpression_ = Retained(TextEntry(info, CFSTR("Filter")));
  representation->rangeExpression_ = Retained(TextEntry(info, CFSTR("Range")));
  // A non-empty range selects the array context unless the single-value one is named. Naming the
  // array context without a range also lands here, and representationData() then gives nil because
  // the range is nil.
  if ((NonEmpty(representation->rangeExpression_) && !singleNamed) || arrayNamed) {
    representation->context_ =
        std::make_unique<ADMArrayEvaluationContext>(service.instance(), globalConfiguration, nullptr);
    // Only the text "NO" suppresses an empty list. A boolean false is not equal to that text, so
    // with it the empty list is still returned.
    CFTypeRef accepts = CFDictionaryGetValue(info, CFSTR("AcceptsEmptyArray"));
    representation->doNotReturnEmptyArray_ = accepts && CFEqual(accepts, CFSTR("NO"));
  } else {
    representation->context_ =
        std::make_unique<ADMSingleValueEvaluationContext>(service.instance(), globalConfiguration);
  }
  return representation;
}

// The compiled expressions go first (the members' reverse order): they
// refer to the context.
ADMStatusValueRepresentation::~ADMStatusValueRepresentation() = default;

// The cache owns the processor, and the caller gets a borrowed pointer. Null or empty text has no
// processor, which evaluate() turns into nil.
ADMEvaluationProcessor* ADMStatusValueRepresentation::processorForExpression(CFStringRef text) {
  if (!NonEmpty(text)) return nullptr;
  std::string key = ADMUTF8(text);
  auto found = evaluationProcessorsCache_.find(key);
  if (found != evaluationProcessorsCache_.end()) return found->second.get();
  auto processor = std::make_unique<ADMEvaluationProcessor>(text, *context_);
  return evaluationProcessorsCache_.emplace(key, std::move(processor)).first->second.get();
}

ADMValue ADMStatusValueRepresentation::evaluate(CFStringRef text) {
  ADMEvaluationProcessor* processor = processorForExpression(text);
  return processor ? processor->execute() : ADMValue();
}

ADMValue ADMStatusValueRepresentation::calculateValue(CFTypeRef valueTemplate, int depth) {
  if (valueTemplate == nullptr || depth > kMaximumTemplateDepth) return {};
  if (CFGetTypeID(valueTemplate) == CFStringGetTypeID()) return evaluate(static_cast<CFStringRef>(valueTemplate));
  // Numbers, arrays and other types are not taken as literals: a template value of the integer 5
  // gives nil, while the text "5" would be evaluated as an expression.
  if (CFGetTypeID(valueTemplate) != CFDictionaryGetTypeID()) return {};
  auto dictionary = static_cast<CFDictionaryRef>(valueTemplate);
  CFIndex count = CFDictionaryGetCount(dictionary);
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
  CFMutableDictionaryRef result =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // Ownership passes to made here, so the early return below frees the dictionary, while result
  // stays usable for filling it.
  ADMValue made = ADMValue::adopted(result);
  for (size_t i = 0; i < keys.size(); ++i) {
    ADMValue value = calculateValue(values[i], depth + 1);
    // Nil entries are left out. With a as "@nil" and b as "1 + 1" the result holds b alone, and if
    // both were nil the whole dictionary would become nil.
    if (value.object()) CFDictionarySetValue(result, keys[i], value.object());
  }
  if (CFDictionaryGetCount(result) == 0) return {};
  return made;
}

ADMValue ADMStatusValueRepresentation::representationData() {
  ADMValue falseValue = ADMValue::retained(kCFBooleanFalse);
  auto* iteration = dynamic_cast<ADMArrayEvaluationContext*>(context_.get());
  if (iteration == nullptr) {
    // The filter rejects only on the boolean false. A missing filter, a nil result and the number
    // 0 all let the value through.
    if (evaluate(filterExpression_).isEqual(falseValue)) return {};
    return calculateValue(valueInfo_);
  }
  ADMValue range = evaluate(rangeExpression_);
  if (range.isNil()) return {};
  iteration->resetIteration(range.isArray() ? static_cast<CFArrayRef>(range.object()) : nullptr);
  if (!range.isArray()) {
    // A range that is no list iterates nothing.
    TRVCFOwner<CFArrayRef> none(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    iteration->resetIteration(none);
  }
  CFMutableArrayRef results = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  ADMValue list = ADMValue::adopted(results);
  while (!iteration->endOfIteration()) {
    if (!evaluate(filterExpression_).isEqual(falseValue)) {
      ADMValue value = calculateValue(valueInfo_);
      if (value.object()) CFArrayAppendValue(results, value.object());
    }
    // The step stands outside the filter test so that rejected elements advance too; otherwise the
    // loop would stay on the first one rejected. For the range 1, 2, 3 with the filter "@element
    // gt 1", three steps yield two results.
    iteration->iterateNext();
  }
  if (CFArrayGetCount(results) == 0 && doNotReturnEmptyArray_) return {};
  return list;
}
