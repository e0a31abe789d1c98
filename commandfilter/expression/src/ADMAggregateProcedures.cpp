// The iteration procedures: a step, condition or key evaluated once per
// element of a list in an aggregate context.
#include <commandfilter/ADMAggregateEvaluationContext.h>
#include <commandfilter/ADMEvaluationItems.h>

#include "ADMNaturalOrder.h"
#include "ADMProcedures.h"

#include <CoreFoundation/TRVCFOwner.h>

#include <vector>

namespace {

bool Passes(const ADMValue& value) { return !value.isNil() && !value.isFalse(); }

ADMValue EvaluateIn(const ADMItemsList* arguments, size_t index, ADMAggregateEvaluationContext& aggregate) {
  return ADMArgumentValue(arguments, index, aggregate);
}

CFArrayRef ListOf(const ADMValue& value) { return static_cast<CFArrayRef>(value.object()); }

// The list the first of at least `minimum` arguments gives: false, with the
// procedure's answer, for a nil list (nil) or a wrong call (the error).
bool ListArgument(ADMEvaluationContextBase& context, const ADMItemsList* arguments, size_t minimum, CFStringRef invalid,
                  ADMValue& list, ADMValue& answer) {
  answer = ADMValue();
  if (ADMArgumentCount(arguments) < minimum) {
    answer = ADMRuntimeError(context, invalid);
    return false;
  }
  list = ADMArgumentValue(arguments, 0, context);
  if (list.isNil()) return false;
  if (!list.isArray()) {
    answer = ADMRuntimeError(context, invalid);
    return false;
  }
  return true;
}

// _Aggregate(list, step, initial) and _AggregateIf(list, condition, step,
// initial): each step's value becomes @initial; a failing step or condition
// ends the iteration.
ADMValue Aggregate(ADMEvaluationContextBase& context, const ADMItemsList* arguments, CFStringRef invalid,
                   bool conditional) {
  const size_t step = conditional ? 2 : 1;
  ADMValue list, answer;
  if (!ListArgument(context, arguments, conditional ? 4 : 2, invalid, list, answer)) return answer;
  ADMValue initial = ADMArgumentValue(arguments, step + 1, context);
  if (CFArrayGetCount(ListOf(list)) == 0) return initial;
  ADMAggregateEvaluationContext aggregate(context, context.globalConfiguration(), ListOf(list), initial);
  for (; !aggregate.endOfIteration(); aggregate.iterateNext()) {
    if (conditional) {
      aggregate.clearErrors();
      ADMValue condition = EvaluateIn(arguments, 1, aggregate);
      if (aggregate.lastError()) break;
      if (!Passes(condition)) continue;
    }
    ADMValue value = EvaluateIn(arguments, step, aggregate);
    if (aggregate.lastError()) break;
    aggregate.setInitialValue(value);
  }
  return aggregate.initialValue();
}

}  // namespace

ADMValue ADMExecuteAggregateProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  return Aggregate(context, arguments, CFSTR("Invalid args in Aggregate procedure"), false);
}

ADMValue ADMExecuteAggregateIfProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  return Aggregate(context, arguments, CFSTR("Invalid args in AggregateIf procedure"), true);
}

ADMValue ADMExecuteFilterProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  ADMValue list, answer;
  if (!ListArgument(context, arguments, 2, CFSTR("Invalid args in Filter procedure"), list, answer)) return answer;
  CFMutableArrayRef kept = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  ADMValue result = ADMValue::adopted(kept);
  if (CFArrayGetCount(ListOf(list)) == 0) return result;
  // @initial shows the elements kept so far.
  ADMAggregateEvaluationContext aggregate(context, context.globalConfiguration(), ListOf(list), result);
  for (; !aggregate.endOfIteration(); aggregate.iterateNext()) {
    aggregate.clearErrors();
    ADMValue condition = EvaluateIn(arguments, 1, aggregate);
    if (aggregate.lastError()) break;
    if (Passes(condition)) CFArrayAppendValue(kept, aggregate.currentElementValue().object());
  }
  return result;
}

// Ascending by key; elements whose key is nil follow the keyed ones in their
// own order. A key equal to keys already placed goes after them, except when
// the equal key is the greatest placed so far: then just before it.
ADMValue ADMExecuteSortProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  CFStringRef invalid = CFSTR("Invalid args in Sort procedure");
  if (ADMArgumentCount(arguments) < 2) return ADMRuntimeError(context, invalid);
  ADMValue list = ADMArgumentValue(arguments, 0, context);
  if (!list.isArray()) return ADMRuntimeError(context, invalid);
  CFMutableArrayRef sorted = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  ADMValue result = ADMValue::adopted(sorted);
  if (CFArrayGetCount(ListOf(list)) == 0) return result;
  ADMAggregateEvaluationContext aggregate(context, context.globalConfiguration(), ListOf(list), result);
  std::vector<ADMValue> keys;
  for (; !aggregate.endOfIteration(); aggregate.iterateNext()) {
    aggregate.clearErrors();
    ADMValue key = EvaluateIn(arguments, 1, aggregate);
    if (aggregate.lastError()) break;
    CFTypeRef element = aggregate.currentElementValue().object();
    if (key.isNil()) {
      CFArrayAppendValue(sorted, element);
      continue;
    }
    if (keys.empty()) {
      keys.push_back(key);
      CFArrayInsertValueAtIndex(sorted, 0, element);
      continue;
    }
    size_t lo = 0, hi = keys.size() - 1;
    std::optional<int> order;
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      order = ADMCompareNaturally(key, keys[mid]);
      if (!order) break;
      if (*order < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    if (lo >= hi) order = ADMCompareNaturally(key, keys[hi]);
    if (!order) return ADMRuntimeError(context, invalid);
    size_t position = hi + (*order > 0 ? 1 : 0);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(position), key);
    CFArrayInsertValueAtIndex(sorted, static_cast<CFIndex>(position), element);
  }
  return result;
}
