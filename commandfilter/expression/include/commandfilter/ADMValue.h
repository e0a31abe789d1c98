// A value of the expression language: nil, a Core Foundation object (texts,
// numbers, booleans, arrays, dictionaries, the null marker), a runtime
// object (status services and other objects with operations) or an items
// list. Copies share the object (retained once per copy).
#ifndef TRV_COMMANDFILTER_ADMVALUE_H
#define TRV_COMMANDFILTER_ADMVALUE_H

#include <CoreFoundation/CoreFoundation.h>
#include <objcruntime/Runtime.h>

#include <memory>
#include <utility>

class ADMItemsList;

class ADMValue {
 public:
  ADMValue() = default;  // nil
  // Retains `object` (null gives nil).
  static ADMValue retained(CFTypeRef object);
  // Takes over the caller's reference to `object` (null gives nil).
  static ADMValue adopted(CFTypeRef object);
  explicit ADMValue(std::shared_ptr<const ADMItemsList> list) : list_(std::move(list)) {}
  // Retains the runtime object `instance` (null gives nil).
  static ADMValue retainedInstance(objc::Object* instance);

  ADMValue(const ADMValue& other);
  ADMValue& operator=(const ADMValue& other);
  ADMValue(ADMValue&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)),
        instance_(std::exchange(other.instance_, nullptr)),
        list_(std::move(other.list_)) {}
  ADMValue& operator=(ADMValue&& other) noexcept;
  ~ADMValue();

  bool isNil() const { return object_ == nullptr && instance_ == nullptr && list_ == nullptr; }
  // The CF object, or null for every other value.
  CFTypeRef object() const { return object_; }
  // The runtime object, or null for every other value.
  objc::Object* instance() const { return instance_; }
  // The null marker (kCFNull), which collections hold in place of nil.
  bool isNullMarker() const;
  // The items list, or null.
  const ADMItemsList* itemsList() const { return list_.get(); }

  bool isBoolean() const;
  // The boolean false (a boolean whose value is false).
  bool isFalse() const;
  // A number that is not a boolean.
  bool isNumber() const;
  bool isString() const;
  bool isArray() const;
  bool isDictionary() const;

  // The value as a signed 32-bit integer (fractions cut toward zero,
  // saturated); 0 for anything but a number.
  int32_t intValue() const;
  // Value equality: texts by characters, numbers by value, collections by
  // elements, items lists and runtime objects by identity. Booleans are never
  // equal to numbers.
  bool isEqual(const ADMValue& other) const;
  // The text form (owned by the caller): a text itself, a number in decimal,
  // a boolean as 1 or 0, other objects by their description, a runtime
  // object as "<ClassName>"; nil gives "".
  CFStringRef copyTextForm() const;

 private:
  CFTypeRef object_ = nullptr;
  objc::Object* instance_ = nullptr;
  std::shared_ptr<const ADMItemsList> list_;
};

#endif
