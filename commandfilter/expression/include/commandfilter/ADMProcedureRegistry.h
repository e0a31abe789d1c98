// Procedures added to every evaluation context by the libraries that use
// the language (the template engine's string procedures). They are looked
// up after the built-in ones, by exact name.
#ifndef TRV_COMMANDFILTER_ADMPROCEDUREREGISTRY_H
#define TRV_COMMANDFILTER_ADMPROCEDUREREGISTRY_H

#include <commandfilter/ADMValue.h>

class ADMEvaluationContextBase;
class ADMItemsList;

// Takes the calling context and the argument items (null for a call without
// argument list), which it evaluates as it needs.
using ADMProcedure = ADMValue (*)(ADMEvaluationContextBase& context, const ADMItemsList* arguments);

// Adds `procedure` under `name` for the whole process; the first addition of
// a name wins.
void ADMAddProcedure(const char* name, ADMProcedure procedure);

#endif
