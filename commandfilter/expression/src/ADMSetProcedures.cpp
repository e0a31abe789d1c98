// Union, Intersect and Exclude of two arrays, by value equality.
#include "ADMProcedures.h"

#include <CoreFoundation/TRVCFOwner.h>

namespace {

// The arrays made here use the CF type callbacks, so a match means CFEqual, not the same pointer.
// The search is linear, which makes the set procedures quadratic in the array sizes.
bool Holds(CFArrayRef array, CFTypeRef value) {
  return CFArrayContainsValue(array, CFRangeMake(0, CFArrayGetCount(array)), value);
}

void AppendNew(CFMutableArrayRef result, CFTypeRef value) {
  if (!Holds(result, value)) CFArrayAppendValue(result, value);
}

// The type check must come before the cast. A dictionary counts as "not a non-empty array", so
// Union, unlike Select, does not take its values.
bool NonEmptyArray(const ADMValue& value) {
  return value.isArray() && CFArrayGetCount(static_cast<CFArrayRef>(value.object())) > 0;
}

}  // namespace

ADMValue ADMExecuteUnionProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  if (ADMArgumentCount(arguments) != 2)
    return ADMRuntimeError(context, CFSTR("Incorrect number of arguments in _Union"));
  ADMValue first = ADMArgumentValue(arguments, 0, context);
  ADMValue second = ADMArgumentValue(arguments, 1, context);
  // With only one usable side that array is returned as it stands, duplicates included: [1 1] with
  // nil stays [1 1], while [1 1] with [2] goes through the loop and gives [1 2].
  if (!NonEmptyArray(first)) return NonEmptyArray(second) ? second : ADMValue();
  if (!NonEmptyArray(second)) return first;
  CFMutableArrayRef result = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const ADMValue* side : {&first, &second}) {
    auto array = static_cast<CFArrayRef>(side->object());
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      AppendNew(result, CFArrayGetValueAtIndex(array, i));
  }
  return ADMValue::adopted(result);
}

// Intersect: the second array's elements, in order, that the first holds;
// Exclude: the first array's elements that the second does not hold. Each
// element once; a dictionary stands for its values.
static ADMValue Select(ADMEvaluationContextBase& context, const ADMItemsList* arguments, CFStringRef countError,
                       bool intersect) {
  if (ADMArgumentCount(arguments) != 2) return ADMRuntimeError(context, countError);
  // The copy holds its own reference, because the argument value is a temporary that is gone after
  // this statement.
  TRVCFOwner<CFArrayRef> first(ADMCopyArrayOfCollection(ADMArgumentValue(arguments, 0, context)));
  TRVCFOwner<CFArrayRef> second(ADMCopyArrayOfCollection(ADMArgumentValue(arguments, 1, context)));
  if (!first || !second) return {};
  // With first [1 2 3] and second [3 2 5 3], Intersect walks the second and gives [3 2]; Exclude
  // walks the first and gives [1].
  CFArrayRef from = intersect ? second.get() : first.get();
  CFArrayRef other = intersect ? first.get() : second.get();
  CFMutableArrayRef result = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (CFIndex i = 0; i < CFArrayGetCount(from); ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(from, i);
    // One test serves both: Intersect keeps elements that are held (true == true), Exclude those
    // that are not (false == false).
    if (Holds(other, element) == intersect) AppendNew(result, element);
  }
  // The value takes over the reference from the create call. No match gives an empty array, not
  // nil.
  return ADMValue::adopted(result);
}

ADMValue ADMExecuteIntersectProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  return Select(context, arguments, CFSTR("Incorrect number of arguments in _Intersect"), true);
}

ADMValue ADMExecuteExcludeProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  return Select(context, arguments, CFSTR("Incorrect number of arguments in _Exclude"), false);
}
