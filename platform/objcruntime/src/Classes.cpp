// Classes by name: registration from any library, lookup, inheritance,
// method tables and instance creation.
#include <objcruntime/Runtime.h>

#include "ClassesPrivate.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <mutex>

namespace objc {

// Holds the class table and answers every question about a class from it. Registration fills an
// entry once under the lock, and entries are neither changed nor removed afterwards, so a Class
// pointer and the strings inside it can be read without the lock. Inheritance is a chain of names
// resolved through the table step by step, and method lookup, conformance and subclass tests all
// walk that chain.
struct ClassInfo {
  std::string name;
  std::string superclassName;
  Object* (*create)() = nullptr;
  std::vector<std::string> protocols;
  std::map<SEL, std::pair<std::string, IMP>> methods;
  std::string image;
};

namespace {
std::mutex gClassLock;
// Built on first use, so a static initialiser in any library can register whatever the load order,
// and never destroyed, so lookups still work while the process exits.
std::map<std::string, std::unique_ptr<ClassInfo>>& ClassTable() {
  static auto* table = new std::map<std::string, std::unique_ptr<ClassInfo>>();
  return *table;
}
std::vector<const ClassInfo*>& ClassOrder() {  // in the order of registration
  static auto* order = new std::vector<const ClassInfo*>();
  return *order;
}

// Looks in the class first and then upwards, so a subclass's entry hides an inherited one. The
// limit of 64 ends the walk if superclass names form a loop. Call it without gClassLock held: each
// step up takes that lock, which is not recursive.
const ClassInfo* MethodOwner(Class cls, SEL sel, std::pair<std::string, IMP>* found) {
  for (int depth = 0; cls && depth < 64; ++depth, cls = class_getSuperclass(cls)) {
    auto it = cls->methods.find(sel);
    if (it != cls->methods.end()) {
      if (found) *found = it->second;
      return cls;
    }
  }
  return nullptr;
}
}  // namespace

Class objc_registerClass(const ClassDef& def, const void* anchor) {
  if (!def.name) return nullptr;
  auto info = std::make_unique<ClassInfo>();
  info->name = def.name;
  info->superclassName = def.superclass ? def.superclass : "";
  info->create = def.create;
  for (const char* p : def.protocols)
    info->protocols.emplace_back(p);
  // Interned selectors are the keys, so a name listed twice in one definition keeps the later
  // entry.
  for (const MethodDef& m : def.methods)
    info->methods[sel_registerName(m.name)] = {m.types ? m.types : "", m.imp};
  Dl_info where{};
  if (anchor && dladdr(anchor, &where) && where.dli_fname) info->image = where.dli_fname;
  std::lock_guard<std::mutex> guard(gClassLock);
  auto& slot = ClassTable()[def.name];
  // For a name already taken, the new entry is dropped and the caller gets the earlier class.
  if (!slot) {
    slot = std::move(info);
    ClassOrder().push_back(slot.get());
  }
  return slot.get();
}

Class objc_getClass(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(gClassLock);
  auto found = ClassTable().find(name);
  return found == ClassTable().end() ? nullptr : found->second.get();
}

const char* class_getName(Class cls) { return cls ? cls->name.c_str() : "nil"; }

// Resolved by name at each call, so a subclass may register before its base; until the base is
// there, the chain simply ends.
Class class_getSuperclass(Class cls) {
  return cls && !cls->superclassName.empty() ? objc_getClass(cls->superclassName.c_str()) : nullptr;
}

bool class_isSubclassOf(Class cls, Class ancestor) {
  for (int depth = 0; cls && depth < 64; ++depth, cls = class_getSuperclass(cls)) {
    if (cls == ancestor) return true;
  }
  return false;
}

bool class_conformsToProtocol(Class cls, const Protocol* p) {
  for (int depth = 0; cls && p && depth < 64; ++depth, cls = class_getSuperclass(cls)) {
    for (const std::string& name : cls->protocols) {
      if (protocol_conformsToProtocol(objc_getProtocol(name.c_str()), p)) return true;
    }
  }
  return false;
}

const char* class_getImageName(Class cls) { return cls && !cls->image.empty() ? cls->image.c_str() : nullptr; }

bool class_respondsToSelector(Class cls, SEL sel) { return MethodOwner(cls, sel, nullptr) != nullptr; }

// Reads the text from the owner's own table rather than from a copy, so the pointer returned
// outlives this call.
const char* class_getMethodTypes(Class cls, SEL sel) {
  const ClassInfo* owner = MethodOwner(cls, sel, nullptr);
  return owner ? owner->methods.at(sel).first.c_str() : nullptr;
}

IMP class_getMethodImplementation(Class cls, SEL sel) {
  std::pair<std::string, IMP> found;
  return MethodOwner(cls, sel, &found) ? found.second : nullptr;
}

Object* class_createInstance(Class cls) {
  if (!cls || !cls->create) return nullptr;
  Object* o = cls->create();
  // A class whose creation answers an object of another class (a front
  // for its concrete class) leaves that object's class as it is.
  if (o && !o->isa_) o->isa_ = cls;
  return o;
}

Class FirstClassOfImage(const std::string& image) {
  std::lock_guard<std::mutex> guard(gClassLock);
  for (const ClassInfo* c : ClassOrder()) {
    // The recorded path may be relative or go through a symbolic link, so it is resolved before
    // comparing with the already resolved `image`.
    char* real = c->image.empty() ? nullptr : realpath(c->image.c_str(), nullptr);
    bool same = real && image == real;
    free(real);
    if (same) return c;
  }
  return nullptr;
}

IMP LookUpMethod(const Object* self, SEL sel, const std::string& types) {
  Class cls = self ? self->getClass() : nullptr;
  std::pair<std::string, IMP> found;
  if (!MethodOwner(cls, sel, &found)) {
    throw NSException(NSInvalidArgumentException, std::string("-[") + class_getName(cls) + " " + sel_getName(sel) +
                                                      "]: unrecognized selector sent to instance");
  }
  // The texts must match exactly: an operation registered as "v@:i" and called as "v@:q" raises.
  // Send casts the result to the caller's function type on the strength of this check.
  if (found.first != types) {
    throw NSException(NSInvalidArgumentException, std::string("-[") + class_getName(cls) + " " + sel_getName(sel) +
                                                      "]: signature " + found.first + " called as " + types);
  }
  return found.second;
}

}  // namespace objc
