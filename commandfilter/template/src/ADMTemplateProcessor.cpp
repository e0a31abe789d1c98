/*
 * Evaluates the named values of a configuration template on request and remembers them for the
 * current session. valueForKey() looks in the cache, guards against cycles, opens an evaluation
 * budget and then hands the work to a representation built once per key. Expressions reach other
 * values of the template through the holder, which leads back into valueForKey(), so the cache,
 * the cycle guard and the session's budget are shared by nested requests. Starting a new session
 * forgets the values but keeps the representations.
 */
#include <commandfilter/ADMTemplateProcessor.h>

#include "ADMStringProcedures.h"
#include <commandfilter/ADMEvaluationBudget.h>
#include <commandfilter/ADMTextUTF8.h>

#include <vector>

namespace {

CFDictionaryRef DictionaryEntry(CFDictionaryRef dictionary, CFStringRef key) {
  CFTypeRef value = dictionary ? CFDictionaryGetValue(dictionary, key) : nullptr;
  return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

TRVCFOwner<CFDictionaryRef> Retained(CFDictionaryRef dictionary) {
  return TRVCFOwner<CFDictionaryRef>(dictionary ? static_cast<CFDictionaryRef>(CFRetain(dictionary)) : nullptr);
}

// The keys of a dictionary in its order.
std::vector<CFStringRef> TextKeys(CFDictionaryRef dictionary) {
  std::vector<CFStringRef> texts;
  if (dictionary == nullptr) return texts;
  std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dictionary)));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
  for (const void* key : keys)
    if (CFGetTypeID(key) == CFStringGetTypeID()) texts.push_back(static_cast<CFStringRef>(key));
  // The strings are borrowed from the dictionary, which has to outlive the returned list. Keys
  // that are not text are dropped.
  return texts;
}

// The caller owns the result. The dictionary's callbacks retain the number and the description, so
// the local owner may let go of the number on return.
CFDictionaryRef ErrorEntry(int32_t category, CFStringRef description) {
  TRVCFOwner<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &category));
  const void* keys[] = {CFSTR("category"), CFSTR("description")};
  const void* values[] = {number.get(), description};
  return CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

}  // namespace

ADMValue ADMTemplateProcessorHolder::valueForKey(CFStringRef key) { return processor_.valueForKey(key); }

std::unique_ptr<ADMTemplateProcessor> ADMTemplateProcessor::create(ADMStatusServiceCreator* serviceCreator,
                                                                   CFDictionaryRef configurationTemplate,
                                                                   CFDictionaryRef inputParameters) {
  if (serviceCreator == nullptr || configurationTemplate == nullptr) return nullptr;
  // The procedures have to be registered before an expression of this template looks them up.
  ADMAddStringProcedures();
  return std::unique_ptr<ADMTemplateProcessor>(
      new ADMTemplateProcessor(serviceCreator, configurationTemplate, inputParameters));
}

ADMTemplateProcessor::ADMTemplateProcessor(ADMStatusServiceCreator* serviceCreator,
                                           CFDictionaryRef configurationTemplate, CFDictionaryRef inputParameters)
    : template_(Retained(configurationTemplate)),
      valuesTemplate_(Retained(DictionaryEntry(configurationTemplate, CFSTR("TemplateValues")))),
      serviceCreator_(serviceCreator),
      inputParameters_(Retained(inputParameters)) {}

ADMTemplateProcessor::~ADMTemplateProcessor() {
  // The representations' contexts read the configuration: they go first.
  valueRepresentations_.clear();
  templateValuesCache_.clear();
}

const ADMGlobalConfiguration* ADMTemplateProcessor::globalConfiguration() {
  // Built on first use and then fixed. The address of the member is handed to the representations'
  // contexts, so the configuration has to stay in place as long as they do.
  if (globalConfigurationInitialized_) return &globalConfiguration_;
  globalConfigurationInitialized_ = true;
  if (CFDictionaryRef constants = DictionaryEntry(template_, CFSTR("TemplateConstants"))) {
    // constants_ owns the processor, and the configuration only points to it.
    constants_ = std::make_unique<ADMGlobalConstantsProcessor>(constants);
    globalConfiguration_.templateConstants = constants_.get();
  }
  // An entry of the template, which the processor keeps.
  globalConfiguration_.templateMacroses = DictionaryEntry(template_, CFSTR("TemplateMacroses"));
  globalConfiguration_.entireTemplateProcessor = &holder_;
  globalConfiguration_.inputParameters = inputParameters_;
  globalConfiguration_.serviceCreator = serviceCreator_;
  return &globalConfiguration_;
}

ADMStatusValueRepresentation* ADMTemplateProcessor::valueRepresentationForKey(CFStringRef key) {
  if (key == nullptr || CFStringGetLength(key) == 0) return nullptr;
  std::string name = ADMUTF8(key);
  auto found = valueRepresentations_.find(name);
  if (found != valueRepresentations_.end()) return found->second.get();
  CFDictionaryRef info = DictionaryEntry(valuesTemplate_, key);
  if (info == nullptr) return nullptr;
  auto representation = ADMStatusValueRepresentation::create(info, serviceCreator_, globalConfiguration());
  // A failed creation is stored as null too. It is not tried again, and copyErrorInfo() can tell
  // it from a key that was not requested. A key without a dictionary in the template leaves no
  // trace here.
  return valueRepresentations_.emplace(name, std::move(representation)).first->second.get();
}

ADMValue ADMTemplateProcessor::valueForKey(CFStringRef key) {
  if (key == nullptr || CFStringGetLength(key) == 0 || !servicesAvailable()) return {};
  std::string name = ADMUTF8(key);
  auto cached = templateValuesCache_.find(name);
  if (cached != templateValuesCache_.end()) return cached->second;
  // A value that asks for itself, directly or through others, gets nil
  // there instead of asking again for ever.
  if (!computing_.insert(name).second) return {};
  // The outermost value opens the budget the values it reads share.
  ADMEvaluationBudgetScope budget(key, &session_);
  ADMValue value;
  try {
    if (ADMStatusValueRepresentation* representation = valueRepresentationForKey(key)) {
      representation->resetEvaluations();
      value = representation->representationData();
    }
  } catch (...) {
    // Without this a value that threw once would still count as being computed, and later requests
    // would take it for a cycle and return nil. Nothing is cached on this path, so the next
    // request evaluates again.
    computing_.erase(name);
    throw;
  }
  computing_.erase(name);
  // Nil results are stored as well, so a value that fails without throwing is not evaluated again
  // before a new session.
  templateValuesCache_[name] = value;
  return value;
}

CFDictionaryRef ADMTemplateProcessor::copyEntireInfo() {
  TRVCFOwner<CFMutableDictionaryRef> info(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (CFStringRef key : TextKeys(valuesTemplate_)) {
    // Values already requested in this session come from the cache. An exception from an
    // evaluation leaves through here, and the owner releases the partly filled dictionary.
    ADMValue value = valueForKey(key);
    if (value.object()) CFDictionarySetValue(info, key, value.object());
  }
  // The caller owns the copy. Null stands for a template in which no value could be computed.
  return CFDictionaryGetCount(info) > 0 ? CFDictionaryCreateCopy(nullptr, info) : nullptr;
}

CFDictionaryRef ADMTemplateProcessor::copyErrorInfo() {
  TRVCFOwner<CFMutableDictionaryRef> errors(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (CFStringRef key : TextKeys(valuesTemplate_)) {
    // Nothing is evaluated for the report: a key appears only if it was requested earlier and its
    // representation is null or holds an error.
    auto found = valueRepresentations_.find(ADMUTF8(key));
    if (found == valueRepresentations_.end()) continue;
    TRVCFOwner<CFDictionaryRef> entry;
    if (!found->second) {
      *entry.out() = ErrorEntry(3, CFSTR("Failed to create processor"));
    } else if (ADMEvaluationErrorRef error = found->second->lastError()) {
      *entry.out() = ErrorEntry(error->errorCategory(), error->errorDescription());
    }
    if (entry) CFDictionarySetValue(errors, key, entry);
  }
  return CFDictionaryGetCount(errors) > 0 ? CFDictionaryCreateCopy(nullptr, errors) : nullptr;
}

void ADMTemplateProcessor::startNewSession(bool resetServices) {
  // The representations survive, so their compiled expressions serve the next session, and errors
  // can still be reported for keys not requested since.
  templateValuesCache_.clear();
  // A fresh session record starts the count of evaluation steps again; otherwise earlier values
  // would keep using up the shared limit.
  session_ = ADMEvaluationSession();
  if (resetServices) serviceCreator_->reinitializeServices();
}
