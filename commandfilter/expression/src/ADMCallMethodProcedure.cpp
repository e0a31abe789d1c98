// _CallMethod(target, "operation:", argument...): an operation of a runtime
// object called by name, values converted by its type codes.
#include <commandfilter/ADMOperationCall.h>
#include "ADMProcedures.h"

// Checks run from cheap to costly: the target and the operation are settled before the remaining
// arguments are evaluated, so a call rejected early leaves those unevaluated.
ADMValue ADMExecuteCallMethodProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  auto invalid = [&context] {
    context.report(ADMEvaluationError::kRuntime, CFSTR("Invalid args in CallMethod procedure"));
    return ADMValue();
  };
  size_t count = ADMArgumentCount(arguments);
  if (count < 2) return invalid();
  ADMValue target = ADMArgumentValue(arguments, 0, context);
  // A text, number or other CF value has no instance and is rejected here, as nil is.
  if (target.instance() == nullptr) return invalid();
  ADMValue name = ADMArgumentValue(arguments, 1, context);
  if (!name.isString()) return invalid();
  objc::SEL selector = ADMSelectorForName(static_cast<CFStringRef>(name.object()));
  if (!ADMRespondsToSelector(target.instance(), selector)) return invalid();
  std::vector<ADMValue> values;
  // Operation arguments start at index 2: a call with four arguments passes two values, which must
  // match the operation's parameter count.
  for (size_t i = 2; i < count; ++i)
    values.push_back(ADMArgumentValue(arguments, i, context));
  ADMValue result;
  if (!ADMCallOperation(target.instance(), selector, values, result)) return invalid();
  return result;
}
