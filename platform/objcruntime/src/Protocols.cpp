// Protocols: named sets of operations, each required or optional, of
// instances or of the class.
#include <objcruntime/Runtime.h>

#include <map>
#include <memory>
#include <mutex>

namespace objc {

// Keeps protocols in a table by name, each with its own operations and the names of those it
// adopts. Lookups search a protocol itself and then follow the adopted names recursively,
// resolving each through the table at that moment, so an adopted protocol may be registered later
// than its adopter.
struct Protocol {
  std::string name;
  std::vector<ProtocolMethod> methods;  // names and types interned below
  std::vector<std::string> adopted;
};

namespace {
std::mutex gProtocolLock;
std::map<std::string, std::unique_ptr<Protocol>>& ProtocolTable() {
  static auto* table = new std::map<std::string, std::unique_ptr<Protocol>>();
  return *table;
}
}  // namespace

Protocol* objc_registerProtocol(const char* name, std::initializer_list<ProtocolMethod> methods,
                                std::initializer_list<const char*> adopted) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(gProtocolLock);
  auto& slot = ProtocolTable()[name];
  if (slot) return slot.get();
  slot = std::make_unique<Protocol>();
  slot->name = name;
  for (const ProtocolMethod& m : methods) {
    // The texts are kept for the life of the process with the selector.
    SEL sel = sel_registerName(m.name);
    // Taken while gProtocolLock is held, so the order is always protocol lock first, then this
    // one. Equal type texts share one stored string.
    static std::mutex typesLock;
    static auto* types = new std::map<std::string, std::unique_ptr<std::string>>();
    std::lock_guard<std::mutex> typesGuard(typesLock);
    auto& t = (*types)[m.types ? m.types : ""];
    if (!t) t = std::make_unique<std::string>(m.types ? m.types : "");
    // Both pointers lead to interned copies, so the caller's strings may go after registration.
    slot->methods.push_back({sel_getName(sel), t->c_str(), m.isRequired, m.isInstance});
  }
  for (const char* a : adopted)
    slot->adopted.emplace_back(a);
  return slot.get();
}

Protocol* objc_getProtocol(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(gProtocolLock);
  auto found = ProtocolTable().find(name);
  return found == ProtocolTable().end() ? nullptr : found->second.get();
}

const char* protocol_getName(const Protocol* p) { return p ? p->name.c_str() : nullptr; }

MethodDescription protocol_getMethodDescription(const Protocol* p, SEL sel, bool isRequired, bool isInstance) {
  if (!p || !sel) return {nullptr, nullptr};
  for (const ProtocolMethod& m : p->methods) {
    // Interning the name again gives the same pointer, so comparing pointers is enough. Both flags
    // must match too: a required operation asked for as optional is not found.
    if (sel_registerName(m.name) == sel && m.isRequired == isRequired && m.isInstance == isInstance) {
      return {sel, m.types};
    }
  }
  for (const std::string& name : p->adopted) {
    MethodDescription d = protocol_getMethodDescription(objc_getProtocol(name.c_str()), sel, isRequired, isInstance);
    if (d.name) return d;
  }
  return {nullptr, nullptr};
}

bool protocol_conformsToProtocol(const Protocol* p, const Protocol* other) {
  if (!p || !other) return false;
  // One object exists per name, so comparing pointers settles identity.
  if (p == other) return true;
  for (const std::string& name : p->adopted) {
    if (protocol_conformsToProtocol(objc_getProtocol(name.c_str()), other)) return true;
  }
  return false;
}

}  // namespace objc
