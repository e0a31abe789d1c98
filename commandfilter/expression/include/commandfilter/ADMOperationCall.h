// Calls an operation of a runtime object by name, with language values
// converted by the operation's parameter type codes and its result converted
// back by the result's code.
#ifndef TRV_COMMANDFILTER_ADMOPERATIONCALL_H
#define TRV_COMMANDFILTER_ADMOPERATIONCALL_H

#include <commandfilter/ADMValue.h>

#include <objcruntime/Runtime.h>

#include <vector>

// The operation named by `name` (colons included), or null when the text
// forms no selector.
objc::SEL ADMSelectorForName(CFStringRef name);

// True when `target` has the operation (a forwarder: or the object it
// stands for).
bool ADMRespondsToSelector(objc::Object* target, objc::SEL selector);

// Calls the operation with `arguments` and sets `result`. False, and the
// operation not called, when the target lacks it, when its parameter count
// differs from the arguments' (operations with two or three parameters are
// callable when every parameter is an object, longer ones never), when a value cannot supply the form a parameter
// needs, or when a parameter or result type is not one of the language's codes. A result of type "v" gives nil. A
// forwarder forwards the operations its own class lacks.
bool ADMCallOperation(objc::Object* target, objc::SEL selector, const std::vector<ADMValue>& arguments,
                      ADMValue& result);

#endif
