/*
 * Builds expression trees on a stack of items. pushWithSubtreeCreation goes through
 * ADMPushToStack, which lets an item pull its operands off the same stack with takeOperands and
 * then pushes it as the root of their subtree.
 */
#include <commandfilter/ADMEvaluationStack.h>

void ADMEvaluationStack::push(ADMEvaluationItemPtr item) {
  // Null items are dropped, so a null from pop can only mean an empty stack.
  if (item) elements_.push_back(std::move(item));
}

ADMEvaluationItemPtr ADMEvaluationStack::pop() {
  if (elements_.empty()) return nullptr;
  ADMEvaluationItemPtr item = std::move(elements_.back());
  elements_.pop_back();
  return item;
}

bool ADMEvaluationStack::pushWithSubtreeCreation(ADMEvaluationItemPtr item) {
  return ADMPushToStack(*this, std::move(item));
}

std::string ADMEvaluationStack::description() const {
  std::string out = "Stack: (";
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (i) out += ", ";
    elements_[i]->appendDescription(out);
  }
  return out + ")";
}

bool ADMPushToStack(ADMEvaluationStack& stack, ADMEvaluationItemPtr item) {
  if (!item || !item->takeOperands(stack)) return false;
  stack.push(std::move(item));
  return true;
}

bool ADMEvaluationUnaryOperationBase::takeOperands(ADMEvaluationStack& stack) {
  ADMEvaluationItemPtr operand = stack.pop();
  if (!operand) return false;
  setOperand(std::move(operand));
  return true;
}

bool ADMEvaluationBinaryOperationBase::takeOperands(ADMEvaluationStack& stack) {
  // The right operand was pushed last and comes off first. When the left one is missing, the
  // popped right one is lost, so a failed call cannot be repeated.
  ADMEvaluationItemPtr right = stack.pop();
  ADMEvaluationItemPtr left = stack.pop();
  if (!right || !left) return false;
  setLeftOperand(std::move(left));
  setRightOperand(std::move(right));
  return true;
}
