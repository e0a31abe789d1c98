// _External(Name, ...): the call handed to the class "A<Name>ExternalProcedure".
#include <commandfilter/ADMEvaluationItems.h>
#include <commandfilter/ADMExternalProcedure.h>

#include "ADMProcedures.h"
#include <commandfilter/ADMTextUTF8.h>

#include <ObjectOwner.h>

#include <string>

// Each call creates its own instance of the class. The first argument only names it, so "Foo"
// leads to AFooExternalProcedure, and the procedure sees the arguments after it.
ADMValue ADMExecuteExternalProcedure(ADMEvaluationContextBase& context, const ADMItemsList* arguments) {
  auto invalid = [&context] {
    context.report(ADMEvaluationError::kRuntime, CFSTR("Invalid args in External procedure"));
    return ADMValue();
  };
  size_t count = ADMArgumentCount(arguments);
  if (count == 0) return invalid();
  ADMValue name = ADMArgumentValue(arguments, 0, context);
  if (!name.isString() || CFStringGetLength(static_cast<CFStringRef>(name.object())) == 0) return invalid();
  std::string className = "A";
  ADMAppendUTF8(className, static_cast<CFStringRef>(name.object()));
  className += "ExternalProcedure";
  // c_str ends at the first zero character, so such a name would look up a shorter class name than
  // the one given.
  if (className.find('\0') != std::string::npos) return invalid();
  objc::Class cls = objc::objc_getClass(className.c_str());
  if (cls == nullptr) return invalid();
  ObjectOwner<objc::Object> instance(objc::class_createInstance(cls));
  if (instance == nullptr) return invalid();
  // A class of that name may exist without being an ADMExternalProcedure.
  auto* procedure = dynamic_cast<ADMExternalProcedure*>(instance.get());
  if (procedure == nullptr) return invalid();
  ADMValue result;
  if (count == 1) {
    // Without further arguments the procedure receives null, not an empty list.
    result = procedure->execute(nullptr, context);
  } else {
    ADMExternalArguments list;
    bool wantsItems = procedure->wantsEvaluateArguments();
    for (size_t i = 1; i < count; ++i) {
      // The procedure chooses between unevaluated items and values, so only one of the two vectors
      // is filled.
      if (wantsItems) {
        list.items.push_back(arguments->items()[i]);
        continue;
      }
      ADMValue value = ADMArgumentValue(arguments, i, context);
      // Nil is stored as kCFNull.
      list.values.push_back(value.isNil() ? ADMValue::retained(kCFNull) : value);
    }
    result = procedure->execute(&list, context);
  }
  return result;
}
