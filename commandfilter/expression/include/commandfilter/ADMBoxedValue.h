// A language value carried as a runtime object. Operations called by name
// take and answer objects ("@"); a text, number or collection passed to such
// an operation travels boxed, and a box answered by one is opened again.
#ifndef TRV_COMMANDFILTER_ADMBOXEDVALUE_H
#define TRV_COMMANDFILTER_ADMBOXEDVALUE_H

#include <commandfilter/ADMValue.h>

#include <objcruntime/Runtime.h>

#include <utility>

class ADMBoxedValue : public objc::Object {
 public:
  explicit ADMBoxedValue(ADMValue value) : value_(std::move(value)) {}
  const ADMValue& value() const { return value_; }

  // An object standing for `value`, for the caller's release pool: the
  // runtime object itself, null for nil, else a box.
  static objc::Object* autoreleasedObjectFor(const ADMValue& value);
  // The value an operation answered: a box opened, any other object kept.
  static ADMValue valueOf(objc::Object* object);

 private:
  ADMValue value_;
};

#endif
