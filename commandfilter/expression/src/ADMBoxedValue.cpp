/*
 * Carries language values through code that takes runtime objects: nil travels as null, a runtime
 * object as itself, anything else in a box; valueOf() undoes each case.
 */
#include <commandfilter/ADMBoxedValue.h>

#include <objcruntime/AutoreleasePool.h>

objc::Object* ADMBoxedValue::autoreleasedObjectFor(const ADMValue& value) {
  if (value.isNil()) return nullptr;
  if (value.instance()) return objc::Autorelease(value.instance()->retain());
  return objc::Autorelease(new ADMBoxedValue(value));
}

ADMValue ADMBoxedValue::valueOf(objc::Object* object) {
  if (auto* box = dynamic_cast<ADMBoxedValue*>(object)) return box->value();
  return ADMValue::retainedInstance(object);
}
