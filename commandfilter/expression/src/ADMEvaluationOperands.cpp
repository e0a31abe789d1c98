// What the operand items and the procedure calls evaluate to.
#include <commandfilter/ADMEvaluationContext.h>
#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMItemsList.h>

#include "ADMEvaluateOperand.h"

#include <memory>

namespace {

// The argument list of a procedure from the list node, marker or item that
// stands as its operand; null for a call without argument list.
std::shared_ptr<const ADMItemsList> ArgumentsFrom(const ADMEvaluationItemBase* operand, ADMEvaluationContext& context,
                                                  ADMValue& keep) {
  // Empty brackets compile to a kADMItemEmptyArguments marker, so "()" counts the same as no
  // operand and the procedure receives a null list.
  if (operand == nullptr || operand->type() == kADMItemEmptyArguments) return nullptr;
  if (operand->type() == kADMItemList) {
    // The list belongs to the value that evaluate returns, so that value is put in the caller's
    // keep and has to stay there while the list is used.
    keep = operand->evaluate(context);
    if (!keep.itemsList()) return nullptr;
    // The aliasing constructor with an empty owner gives a pointer that owns nothing. It is valid
    // only as long as keep, which compute holds until executeProcedure has returned.
    return std::shared_ptr<const ADMItemsList>(std::shared_ptr<const ADMItemsList>(), keep.itemsList());
  }
  // A single operand is passed on unevaluated, as a list of one item.
  return std::make_shared<const ADMItemsList>(ADMItemsList::listWithItem(operand));
}

}  // namespace

ADMValue ADMEvaluationString::compute(ADMEvaluationContext&) const { return ADMValue::retained(string_); }

ADMValue ADMEvaluationNumber::compute(ADMEvaluationContext&) const { return ADMValue::retained(number_); }

ADMValue ADMEvaluationGlobalConstant::compute(ADMEvaluationContext& context) const {
  const ADMGlobalConfiguration* configuration = context.globalConfiguration();
  if (!configuration || !configuration->templateConstants) return {};
  return configuration->templateConstants->valueOfConstant(name());
}

ADMValue ADMEvaluationGlobalValue::compute(ADMEvaluationContext& context) const {
  const ADMGlobalConfiguration* configuration = context.globalConfiguration();
  if (!configuration || !configuration->entireTemplateProcessor) return {};
  return configuration->entireTemplateProcessor->valueForKey(name());
}

ADMValue ADMEvaluationSelector::compute(ADMEvaluationContext& context) const { return context.processSelector(name()); }

ADMValue ADMEvaluationFeaturePath::compute(ADMEvaluationContext& context) const {
  return context.valueForFeaturePathComponents(components_);
}

ADMValue ADMEvaluationNonExecutable::compute(ADMEvaluationContext& context) const {
  // A text of just "()" has the empty-arguments marker as its root, so evaluating it ends here
  // with a report and an empty value.
  context.report(ADMEvaluationError::kStructural, CFSTR("Evaluating item with type: %d"), static_cast<int>(type()));
  return {};
}

ADMValue ADMEvaluationProcedure::compute(ADMEvaluationContext& context) const {
  ADMValue keep;
  std::shared_ptr<const ADMItemsList> arguments = ArgumentsFrom(operand(), context, keep);
  return context.executeProcedure(procedureName(), arguments.get());
}

// The left operand becomes the first argument and the items on the right follow it: a left operand
// a with the list (b, c) on the right calls the procedure with (a, b, c).
ADMValue ADMEvaluationOperatorProcedure::compute(ADMEvaluationContext& context) const {
  const ADMEvaluationItemBase* left = leftOperand();
  const ADMEvaluationItemBase* right = rightOperand();
  if (left && left->type() == kADMItemList) {
    context.report(ADMEvaluationError::kStructural, CFSTR("Applying member proc to the list"));
    return {};
  }
  // Without a first argument the procedure is not called, and nothing is reported.
  if (left == nullptr || left->type() == kADMItemEmptyArguments) return {};
  ADMItemsList arguments = ADMItemsList::listWithItem(left);
  if (right && right->type() == kADMItemList) {
    // Evaluating a list node only gathers its items; the arguments themselves are not evaluated
    // here.
    ADMValue rest = right->evaluate(context);
    if (rest.itemsList()) arguments.appendItems(*rest.itemsList());
  } else if (right && right->type() != kADMItemEmptyArguments) {
    arguments.appendItem(right);
  }
  return context.executeProcedure(procedureName(), &arguments);
}

ADMValue ADMEvaluationUnaryOperation::compute(ADMEvaluationContext& context) const {
  if (type() != kADMItemNot) {
    context.report(ADMEvaluationError::kRuntime, CFSTR("Incorrect unary operation"));
    return {};
  }
  ADMValue value = ADMEvaluateOperand(operand(), context);
  // Nil counts as false, so its negation is true.
  if (value.isNil()) return ADMValue::retained(kCFBooleanTrue);
  if (value.isBoolean()) return ADMValue::retained(value.isFalse() ? kCFBooleanTrue : kCFBooleanFalse);
  // A value that is neither nil nor boolean, such as a number or a text, gives an empty value
  // rather than false.
  return {};
}
