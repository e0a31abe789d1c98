// The compiler's stack of items; the last element is the top.
#ifndef TRV_COMMANDFILTER_ADMEVALUATIONSTACK_H
#define TRV_COMMANDFILTER_ADMEVALUATIONSTACK_H

#include <commandfilter/ADMEvaluationItems.h>

#include <string>
#include <vector>

class ADMEvaluationStack {
 public:
  // Appends `item`; a null item is ignored.
  void push(ADMEvaluationItemPtr item);
  // The top item, or null when the stack is empty.
  ADMEvaluationItemBase* top() const { return elements_.empty() ? nullptr : elements_.back().get(); }
  // Removes the top item and hands it over; null on an empty stack.
  ADMEvaluationItemPtr pop();
  bool empty() const { return elements_.empty(); }
  // Hands `item` its operands from this stack and pushes it (ADMPushToStack).
  bool pushWithSubtreeCreation(ADMEvaluationItemPtr item);
  // "Stack: (...)" with the items' descriptions.
  std::string description() const;

 private:
  std::vector<ADMEvaluationItemPtr> elements_;
};

#endif
