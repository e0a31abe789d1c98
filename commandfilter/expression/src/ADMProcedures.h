// The built-in procedures of the language, by name. Each takes the calling
// context and the argument items (null for a call without argument list).
#ifndef TRV_COMMANDFILTER_ADMPROCEDURES_H
#define TRV_COMMANDFILTER_ADMPROCEDURES_H

#include <commandfilter/ADMEvaluationContextBase.h>
#include <commandfilter/ADMItemsList.h>
#include <commandfilter/ADMProcedureRegistry.h>

#include <vector>

// The built-in or added procedure of that exact name, or null.
ADMProcedure ADMBuiltInProcedure(CFStringRef name);

// Iteration.
ADMValue ADMExecuteAggregateProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteAggregateIfProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteFilterProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteSortProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
// Collections.
ADMValue ADMExecuteArrayProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteDictionaryProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteGetSizeProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteAllKeysProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteMaxValueProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteContainsProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteInProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteGetItemProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteGetKeyProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteTranslateProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
// Sets.
ADMValue ADMExecuteUnionProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteIntersectProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteExcludeProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
// Reaching outside the expression.
ADMValue ADMExecuteCallMethodProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteExternalProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteInputValueProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteTemplateValueProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteServiceProcedure(ADMEvaluationContextBase&, const ADMItemsList*);
ADMValue ADMExecuteServiceValueProcedure(ADMEvaluationContextBase&, const ADMItemsList*);

// Helpers shared by the procedures.
size_t ADMArgumentCount(const ADMItemsList* arguments);
// The value of argument `index` in `context` (nil for a missing one).
ADMValue ADMArgumentValue(const ADMItemsList* arguments, size_t index, ADMEvaluationContext& context);
// The array a collection stands for: an array itself, a dictionary's
// values; null for anything else. The caller owns the result.
CFArrayRef ADMCopyArrayOfCollection(const ADMValue& value);
// Reports the run-time error `text` and gives nil.
ADMValue ADMRuntimeError(ADMEvaluationContext& context, CFStringRef text);
// A new number value.
ADMValue ADMUnsignedNumber(uint32_t value);

#endif
