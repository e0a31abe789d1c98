// The two-operand operators of the language.
#include <commandfilter/ADMEvaluationContext.h>
#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMItemsList.h>

#include "ADMEvaluateOperand.h"

#include <CoreFoundation/TRVCFOwner.h>

#include <memory>

namespace {

ADMValue BooleanValue(bool value) { return ADMValue::retained(value ? kCFBooleanTrue : kCFBooleanFalse); }

// Like the two helpers after it, this reports the error and returns an empty value, so that a
// caller can end with a single return.
ADMValue TypesForPlus(ADMEvaluationContext& context) {
  context.report(ADMEvaluationError::kRuntime, CFSTR("Incorrect types for + operation"));
  return {};
}

ADMValue ArgumentsForPlus(ADMEvaluationContext& context) {
  context.report(ADMEvaluationError::kRuntime, CFSTR("Incorrect arguments for + operation"));
  return {};
}

ADMValue TypesForComparison(ADMEvaluationContext& context) {
  context.report(ADMEvaluationError::kRuntime, CFSTR("Incorrect types for comparison operation"));
  return {};
}

// The text forms of both values, one after the other.
ADMValue Concatenated(const ADMValue& left, const ADMValue& right) {
  // The owners release both text forms on return, while the new mutable text passes to the result
  // through adopted.
  TRVCFOwner<CFStringRef> leftText(left.copyTextForm());
  TRVCFOwner<CFStringRef> rightText(right.copyTextForm());
  CFMutableStringRef text = CFStringCreateMutableCopy(nullptr, 0, leftText);
  CFStringAppend(text, rightText);
  return ADMValue::adopted(text);
}

ADMValue ArrayPlus(const ADMValue& left, const ADMValue& right, ADMEvaluationContext& context) {
  // Adding nil gives back the left value itself; the other paths below work on a copy, so the left
  // array is never changed.
  if (right.isNil()) return left;
  // An items list holds items of the tree, not values an array can keep.
  if (right.itemsList()) return ArgumentsForPlus(context);
  auto array = static_cast<CFArrayRef>(left.object());
  CFMutableArrayRef result = CFArrayCreateMutableCopy(nullptr, 0, array);
  if (right.isArray()) {
    auto other = static_cast<CFArrayRef>(right.object());
    // The elements are appended, not the array as one element: [1] + [2, 3] gives [1, 2, 3], and
    // [1] + 4 gives [1, 4].
    CFArrayAppendArray(result, other, CFRangeMake(0, CFArrayGetCount(other)));
  } else {
    CFArrayAppendValue(result, right.object());
  }
  return ADMValue::adopted(result);
}

// dictionary + (value, key): a copy with the entry stored.
ADMValue DictionaryPlus(const ADMValue& left, const ADMValue& right, ADMEvaluationContext& context) {
  const ADMItemsList* pair = right.itemsList();
  // The right side has to be a list of exactly two items, the value first and the key second.
  if (!pair || pair->items().size() != 2) return ArgumentsForPlus(context);
  ADMValue value = ADMEvaluateOperand(pair->items()[0], context);
  ADMValue key = ADMEvaluateOperand(pair->items()[1], context);
  // A value or key without a CoreFoundation object cannot be stored, so the dictionary comes back
  // unchanged and nothing is reported.
  if (!value.object() || !key.object()) return left;
  CFMutableDictionaryRef result =
      CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(left.object()));
  // An entry already stored under the key is replaced, in the copy only.
  CFDictionarySetValue(result, key.object(), value.object());
  return ADMValue::adopted(result);
}

}  // namespace

// Only the type is looked at here. Each operation evaluates its own operands, which lets "or",
// "and" and the concatenations leave the right one unevaluated when the left one settles the
// result.
ADMValue ADMEvaluationBinaryOperation::compute(ADMEvaluationContext& context) const {
  switch (type()) {
    case kADMItemList:
      return performMakeListOperation(context);
    case kADMItemOr:
      return performOrOperation(context);
    case kADMItemAnd:
      return performAndOperation(context);
    case kADMItemEqual:
      return performEqualityOperation(context);
    case kADMItemNotEqual:
      return performUnequalityOperation(context);
    case kADMItemLess:
    case kADMItemLessOrEqual:
    case kADMItemGreater:
    case kADMItemGreaterOrEqual:
      return performNumberComparisonOperation(context);
    case kADMItemConcat:
      return performConcatOperation(context);
    case kADMItemConcatIfNotNil:
      return performConcatIfNotNilOperation(context);
    case kADMItemBitAnd:
    case kADMItemBitOr:
    case kADMItemBitXor:
      return performBitOperation(context);
    default:
      context.report(ADMEvaluationError::kRuntime, CFSTR("Unknown operation type: %d"), static_cast<int>(type()));
      return {};
  }
}

// A list of the operand items; a nested list node gives its own elements.
ADMValue ADMEvaluationBinaryOperation::performMakeListOperation(ADMEvaluationContext& context) const {
  // The list refers to operand nodes of the tree without evaluating them, so a procedure can
  // decide later what to do with each item.
  auto list = std::make_shared<ADMItemsList>();
  for (const ADMEvaluationItemBase* operand : {leftOperand(), rightOperand()}) {
    if (operand && operand->type() == kADMItemList) {
      // Operators of equal precedence are built from the left, so "a, b, c" compiles to a list
      // node holding the list (a, b) and c. Taking over the nested items gives the flat list (a,
      // b, c).
      ADMValue nested = operand->evaluate(context);
      if (nested.itemsList()) list->appendItems(*nested.itemsList());
    } else {
      list->appendItem(operand);
    }
  }
  return ADMValue(std::shared_ptr<const ADMItemsList>(std::move(list)));
}

ADMValue ADMEvaluationBinaryOperation::performOrOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  // The result is the operand, not a boolean: 5 or 7 gives 5, and the right side is not evaluated.
  if (!left.isNil() && !left.isFalse()) return left;
  // When the left side is nil or false the right one is returned whatever it is, so nil or false
  // gives false.
  return ADMEvaluateOperand(rightOperand(), context);
}

ADMValue ADMEvaluationBinaryOperation::performAndOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  // A nil or false left side is returned as it is, without evaluating the right one.
  if (left.isNil() || left.isFalse()) return left;
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  if (right.isNil() || right.isFalse()) return right;
  // Both sides hold here. A left value that is not a boolean wins, otherwise the right one is the
  // result: 5 and 7 gives 5, true and 7 gives 7, 5 and true gives 5.
  return left.isBoolean() ? right : left;
}

ADMValue ADMEvaluationBinaryOperation::performEqualityOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  // Operands of different types are no error here, unlike in the number comparisons; isEqual alone
  // decides.
  return BooleanValue(left.isEqual(right));
}

ADMValue ADMEvaluationBinaryOperation::performUnequalityOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  return BooleanValue(!left.isEqual(right));
}

ADMValue ADMEvaluationBinaryOperation::performNumberComparisonOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  // Nil is not a number either, so comparing with nil reports an error and gives an empty value
  // instead of false.
  if (!left.isNumber() || !right.isNumber()) return TypesForComparison(context);
  // Both sides are compared as 32-bit integers, so fractions take no part in the result.
  int32_t a = left.intValue(), b = right.intValue();
  switch (type()) {
    case kADMItemLess:
      return BooleanValue(a < b);
    case kADMItemLessOrEqual:
      return BooleanValue(a <= b);
    case kADMItemGreater:
      return BooleanValue(a > b);
    // Only kADMItemGreaterOrEqual is left for this branch, since compute sends just the four
    // comparison types here.
    default:
      return BooleanValue(a >= b);
  }
}

ADMValue ADMEvaluationBinaryOperation::performBitOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  // Nil is accepted on either side and goes through intValue; only a value that is present and not
  // a number is refused, with the same message as for comparisons.
  if ((!left.isNil() && !left.isNumber()) || (!right.isNil() && !right.isNumber())) return TypesForComparison(context);
  int32_t a = left.intValue(), b = right.intValue();
  // For 6 and 3 the results are 2 for and, 7 for or, and 5 for xor.
  int32_t result = type() == kADMItemBitAnd ? (a & b) : type() == kADMItemBitOr ? (a | b) : (a ^ b);
  return ADMValue::adopted(CFNumberCreate(nullptr, kCFNumberSInt32Type, &result));
}

ADMValue ADMEvaluationBinaryOperation::performConcatOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  // A boolean on the left is refused before the right operand is evaluated.
  if (left.isBoolean()) return TypesForPlus(context);
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  // Arrays and dictionaries come before the check for a boolean on the right, because an array may
  // take a boolean as a new element.
  if (left.isArray()) return ArrayPlus(left, right, context);
  if (left.isDictionary()) return DictionaryPlus(left, right, context);
  if (right.isBoolean()) return TypesForPlus(context);
  // Two nils give an empty value; a single nil still goes through copyTextForm and is joined with
  // the other side.
  if (left.isNil() && right.isNil()) return {};
  return Concatenated(left, right);
}

// Unlike performConcatOperation, one nil on either side makes the whole result empty. Arrays and
// dictionaries get no special treatment here: their text forms are joined.
ADMValue ADMEvaluationBinaryOperation::performConcatIfNotNilOperation(ADMEvaluationContext& context) const {
  ADMValue left = ADMEvaluateOperand(leftOperand(), context);
  // Nil on the left settles the result, so the right operand is not evaluated.
  if (left.isNil()) return {};
  if (left.isBoolean()) return TypesForPlus(context);
  ADMValue right = ADMEvaluateOperand(rightOperand(), context);
  if (right.isNil()) return {};
  if (right.isBoolean()) return TypesForPlus(context);
  return Concatenated(left, right);
}
