// The object runtime: classes by name that loaded plug-ins add to,
// protocols as named sets of operations, and objects that answer operations
// by name with type-code signatures.
//
// A class is a C++ class derived from objc::Object, registered under its
// name by a static initialiser of the library that defines it
// (OBJC_REGISTER_CLASS); the runtime remembers that library's path, so the
// bundle holding a class is known. Operations registered with a class are
// called by name through objc::Send, which checks the signature the caller
// expects against the one registered and raises NSException on a mismatch or
// an unknown operation. The registries live in this one shared library, so
// a host and the plug-ins it loads see the same classes.
#ifndef TRV_OBJCRUNTIME_RUNTIME_H
#define TRV_OBJCRUNTIME_RUNTIME_H

#include <CoreFoundation/CFBundle.h>

#include <atomic>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#define OBJC_EXPORT __attribute__((visibility("default")))

namespace objc {

class Object;
struct Selector;
struct ClassInfo;
struct Protocol;
using id = Object*;
using SEL = const Selector*;
using Class = const ClassInfo*;
using IMP = void (*)();

// Raised for programming errors: an operation the object does not answer,
// or answers with another signature.
class OBJC_EXPORT NSException : public std::exception {
 public:
  NSException(std::string name, std::string reason);
  const char* what() const noexcept override { return description_.c_str(); }
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string name_, reason_, description_;
};
OBJC_EXPORT extern const char* const NSInvalidArgumentException;

// Selectors: interned operation names ("lock", "performAction:withArg:").
OBJC_EXPORT SEL sel_registerName(const char* name);
OBJC_EXPORT const char* sel_getName(SEL sel);

// Protocols.
struct ProtocolMethod {
  const char* name;
  const char* types;  // e.g. "i@:" for an operation answering an int
  bool isRequired;
  bool isInstance;
};
struct MethodDescription {
  SEL name;           // null when the protocol does not declare the operation
  const char* types;  // null likewise
};
// The first registration of a name wins; later ones answer it unchanged.
OBJC_EXPORT Protocol* objc_registerProtocol(const char* name, std::initializer_list<ProtocolMethod> methods,
                                            std::initializer_list<const char*> adopted = {});
OBJC_EXPORT Protocol* objc_getProtocol(const char* name);
OBJC_EXPORT const char* protocol_getName(const Protocol* p);
OBJC_EXPORT MethodDescription protocol_getMethodDescription(const Protocol* p, SEL sel, bool isRequired,
                                                            bool isInstance);
OBJC_EXPORT bool protocol_conformsToProtocol(const Protocol* p, const Protocol* other);

// Classes.
struct MethodDef {
  const char* name;
  const char* types;
  IMP imp;
};
struct ClassDef {
  const char* name;
  const char* superclass;  // null for a root class
  Object* (*create)();     // a new instance; null for a class made only as a base
  std::vector<const char*> protocols;
  std::vector<MethodDef> methods;
};
// Registers a class; `anchor` is an address inside the defining library.
// The first registration of a name wins.
OBJC_EXPORT Class objc_registerClass(const ClassDef& def, const void* anchor);
OBJC_EXPORT Class objc_getClass(const char* name);
OBJC_EXPORT const char* class_getName(Class cls);
OBJC_EXPORT Class class_getSuperclass(Class cls);
OBJC_EXPORT bool class_isSubclassOf(Class cls, Class ancestor);
OBJC_EXPORT bool class_conformsToProtocol(Class cls, const Protocol* p);
// The library the class was registered from (the program for its own).
OBJC_EXPORT const char* class_getImageName(Class cls);
OBJC_EXPORT bool class_respondsToSelector(Class cls, SEL sel);
// Signature of the operation (inherited ones included), or null.
OBJC_EXPORT const char* class_getMethodTypes(Class cls, SEL sel);
OBJC_EXPORT IMP class_getMethodImplementation(Class cls, SEL sel);
// A new instance (count 1) with its class set; null for a class without one.
OBJC_EXPORT Object* class_createInstance(Class cls);

// Bundles: the bundle whose executable holds the class (the main bundle for
// a class of a library outside any bundle); not retained.
OBJC_EXPORT CFBundleRef objc_bundleForClass(Class cls);
// Loads the bundle's code; its "NSPrincipalClass", or else the first class
// its executable registered; null when the code does not load.
OBJC_EXPORT Class objc_bundlePrincipalClass(CFBundleRef bundle);

// The root of every class: an exact, thread-safe reference count.
class OBJC_EXPORT Object {
 public:
  Object() = default;
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Object* retain() {
    count_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  void release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  long retainCount() const { return count_.load(std::memory_order_acquire); }
  // Takes a reference only while the count is not yet 0: for tables that
  // keep plain pointers to objects that remove themselves when they go.
  bool retainIfAlive() {
    long count = count_.load(std::memory_order_acquire);
    while (count > 0 && !count_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
    }
    return count > 0;
  }
  // The class it was created as (class_createInstance); null for an
  // object made directly.
  Class getClass() const { return isa_; }
  bool respondsToSelector(SEL sel) const { return isa_ && class_respondsToSelector(isa_, sel); }
  bool conformsToProtocol(const Protocol* p) const { return isa_ && class_conformsToProtocol(isa_, p); }

 private:
  friend Object* class_createInstance(Class cls);
  std::atomic<long> count_{1};
  Class isa_ = nullptr;
};

// Type codes of the signatures: "v" void, "c" BOOL (bool, char), "i" int,
// "I" unsigned, "s"/"S" short, "q"/"Q" long and long long, "d" double, "f"
// float, "r*" const char*, "*" char*, "@" an object, "#" a class, ":" a
// selector, "^v" any other pointer.
template <class T>
constexpr const char* TypeCode() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_void_v<U>)
    return "v";
  else if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, char> || std::is_same_v<U, signed char>)
    return "c";
  else if constexpr (std::is_same_v<U, unsigned char>)
    return "C";
  else if constexpr (std::is_same_v<U, short>)
    return "s";
  else if constexpr (std::is_same_v<U, unsigned short>)
    return "S";
  else if constexpr (std::is_same_v<U, int>)
    return "i";
  else if constexpr (std::is_same_v<U, unsigned>)
    return "I";
  else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>)
    return "q";
  else if constexpr (std::is_same_v<U, unsigned long> || std::is_same_v<U, unsigned long long>)
    return "Q";
  else if constexpr (std::is_same_v<U, float>)
    return "f";
  else if constexpr (std::is_same_v<U, double>)
    return "d";
  else if constexpr (std::is_same_v<U, const char*>)
    return "r*";
  else if constexpr (std::is_same_v<U, char*>)
    return "*";
  else if constexpr (std::is_same_v<U, SEL>)
    return ":";
  else if constexpr (std::is_same_v<U, Class>)
    return "#";
  else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<Object, std::remove_pointer_t<U>>)
    return "@";
  else if constexpr (std::is_pointer_v<U>)
    return "^v";
  else
    static_assert(std::is_pointer_v<U>, "no type code for this type");
}
// The signature of an operation answering R with arguments A...: the
// result's code, "@:" (the receiver and the selector), the arguments' codes.
template <class R, class... A>
std::string Signature() {
  std::string s = TypeCode<R>();
  s += "@:";
  ((s += TypeCode<A>()), ...);
  return s;
}

// The implementation of `sel` for `self` when its signature is `types`;
// raises NSException otherwise.
OBJC_EXPORT IMP LookUpMethod(const Object* self, SEL sel, const std::string& types);

// Calls the operation by name: Send<int>(obj, sel_registerName("lock")).
template <class R, class... A>
R Send(Object* self, SEL sel, A... args) {
  IMP imp = LookUpMethod(self, sel, Signature<R, A...>());
  return reinterpret_cast<R (*)(Object*, SEL, A...)>(imp)(self, sel, args...);
}

// A method table entry for a member function: Method<&C::lock>("lock").
template <auto M>
struct MethodOf;
template <class C, class R, class... A, R (C::*M)(A...)>
struct MethodOf<M> {
  static R Call(Object* self, SEL, A... args) { return (static_cast<C*>(self)->*M)(args...); }
  static const char* Types() {
    static const std::string types = Signature<R, A...>();
    return types.c_str();
  }
};
template <auto M>
MethodDef Method(const char* name) {
  return {name, MethodOf<M>::Types(), reinterpret_cast<IMP>(&MethodOf<M>::Call)};
}

}  // namespace objc

// Registers a class at load time of the library that contains this line.
#define OBJC_REGISTER_CLASS(var, ...) \
  static const ::objc::Class var = ::objc::objc_registerClass(::objc::ClassDef __VA_ARGS__, &var)

#endif
