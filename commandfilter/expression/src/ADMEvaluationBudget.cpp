#include <commandfilter/ADMEvaluationBudget.h>

#include <commandfilter/ADMEvaluationContext.h>
#include <commandfilter/ADMEvaluationItems.h>

namespace {

thread_local ADMEvaluationBudget* gCurrent = nullptr;

// Collections inside collections deeper than this are refused: what walks
// a value (this count, its release, its display) recurses once a level.
constexpr int kMaxNesting = 256;
constexpr uint64_t kTooDeep = UINT64_MAX;

// What `object` holds, counted until `limit` is passed: a text its
// characters, a collection its elements and what they hold, anything else
// 1. The count stops at the first unit past `limit`, so a shared structure
// that would unfold to far more is not walked whole; kTooDeep for nesting
// past kMaxNesting.
uint64_t Size(CFTypeRef object, uint64_t limit, int depth = 0);

// A collection's elements summed until the limit is passed.
struct Walk {
  uint64_t limit;
  int depth;
  uint64_t size;
  void add(const void* element) {
    if (size > limit) return;  // passed already (kTooDeep included)
    const uint64_t inner = Size(element, limit - size, depth + 1);
    size = inner == kTooDeep ? kTooDeep : size + inner;
  }
};

void AddValue(const void*, const void* value, void* walk) { static_cast<Walk*>(walk)->add(value); }

uint64_t Size(CFTypeRef object, uint64_t limit, int depth) {
  if (object == nullptr) return 0;
  const CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) return static_cast<uint64_t>(CFStringGetLength(static_cast<CFStringRef>(object)));
  const bool array = type == CFArrayGetTypeID();
  if (!array && type != CFDictionaryGetTypeID()) return 1;
  const CFIndex count = array ? CFArrayGetCount(static_cast<CFArrayRef>(object))
                              : CFDictionaryGetCount(static_cast<CFDictionaryRef>(object));
  if (static_cast<uint64_t>(count) > limit) return limit + 1;
  if (count > 0 && depth >= kMaxNesting) return kTooDeep;
  Walk walk{limit, depth, static_cast<uint64_t>(count)};
  if (array) {
    for (CFIndex i = 0; i < count && walk.size <= limit; ++i)
      walk.add(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(object), i));
  } else {
    CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(object), AddValue, &walk);
  }
  return walk.size;
}

}  // namespace

ADMEvaluationBudget* ADMEvaluationBudget::current() { return gCurrent; }

void ADMEvaluationBudget::spend(const char* what, uint64_t bound) {
  if (error_) return;
  const unsigned long long limit = bound;
  if (name_)
    error_ = ADMEvaluationError::errorWithCategory(ADMEvaluationError::kRuntime,
                                                   CFSTR("Template value %@ refused: it needs more than %llu %s"),
                                                   name_, limit, what);
  else
    error_ = ADMEvaluationError::errorWithCategory(
        ADMEvaluationError::kRuntime, CFSTR("Expression refused: it needs more than %llu %s"), limit, what);
}

bool ADMEvaluationBudget::step() {
  if (error_) return false;
  if (++steps_ > kMaxSteps)
    spend("evaluation steps", kMaxSteps);
  else if (session_ && ++session_->steps > kMaxSessionSteps)
    spend("evaluation steps together with the template's other values", kMaxSessionSteps);
  return !error_;
}

bool ADMEvaluationBudget::chargeUnits(uint64_t units) {
  if (error_) return false;
  total_ += units;
  if (total_ > kMaxTotalSize)
    spend("characters and elements in all", kMaxTotalSize);
  else if (session_ && (session_->units += units) > kMaxSessionSize)
    spend("characters and elements together with the template's other values", kMaxSessionSize);
  return !error_;
}

bool ADMEvaluationBudget::charge(const ADMValue& value) {
  if (error_) return false;
  const uint64_t size = Size(value.object(), kMaxValueSize);
  if (size == kTooDeep) {
    spend("levels of collections in one value", kMaxNesting);
    return false;
  }
  if (size > kMaxValueSize) {
    spend("characters and elements in one value", kMaxValueSize);
    return false;
  }
  return chargeUnits(size);
}

ADMEvaluationBudgetScope::ADMEvaluationBudgetScope(CFStringRef name, ADMEvaluationSession* session)
    : own_(name, session), current_(gCurrent ? gCurrent : &own_), opened_(gCurrent == nullptr) {
  if (opened_) gCurrent = &own_;
}

ADMEvaluationBudgetScope::~ADMEvaluationBudgetScope() {
  if (opened_) gCurrent = nullptr;
}

ADMValue ADMEvaluationItemBase::evaluate(ADMEvaluationContext& context) const {
  ADMEvaluationBudgetScope scope(nullptr);
  ADMEvaluationBudget& budget = scope.budget();
  if (budget.step()) {
    ADMValue value = compute(context);
    if (budget.charge(value)) return value;
  }
  context.setLastError(budget.error());
  return {};
}
