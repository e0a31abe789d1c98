// The value of an operand slot; an empty slot is nil.
#ifndef TRV_COMMANDFILTER_ADMEVALUATEOPERAND_H
#define TRV_COMMANDFILTER_ADMEVALUATEOPERAND_H

#include <commandfilter/ADMEvaluationItems.h>

inline ADMValue ADMEvaluateOperand(const ADMEvaluationItemBase* item, ADMEvaluationContext& context) {
  return item ? item->evaluate(context) : ADMValue();
}

#endif
