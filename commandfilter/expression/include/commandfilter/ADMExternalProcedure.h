// What a class must offer to be called by _External(Name, ...): it is found
// by the class name "A<Name>ExternalProcedure" among the loaded classes
// (plug-ins bring them), and one new instance serves each call.
#ifndef TRV_COMMANDFILTER_ADMEXTERNALPROCEDURE_H
#define TRV_COMMANDFILTER_ADMEXTERNALPROCEDURE_H

#include <commandfilter/ADMValue.h>

#include <objcruntime/Runtime.h>

#include <vector>

class ADMEvaluationContext;
class ADMEvaluationItemBase;

// The arguments after the name: the items themselves when the procedure
// evaluates them, else their values in order (nil as the null marker).
struct ADMExternalArguments {
  std::vector<const ADMEvaluationItemBase*> items;
  std::vector<ADMValue> values;
};

class ADMExternalProcedure : public objc::Object {
 public:
  // True to receive the argument items, false to receive their values.
  virtual bool wantsEvaluateArguments() = 0;
  // `arguments` is null for a call with the name alone.
  virtual ADMValue execute(const ADMExternalArguments* arguments, ADMEvaluationContext& context) = 0;
};

#endif
