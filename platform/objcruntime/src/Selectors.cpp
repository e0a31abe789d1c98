// Selectors: one interned object per operation name.
#include <objcruntime/Runtime.h>

#include <map>
#include <memory>
#include <mutex>

namespace objc {

// Interns names so that equal names give the same pointer, which lets method tables use the
// pointer as their key. Entries are never removed, so selectors stay valid for the whole process.
struct Selector {
  std::string name;
};

namespace {
std::mutex gSelectorLock;
std::map<std::string, std::unique_ptr<Selector>, std::less<>>& SelectorTable() {
  static auto* table = new std::map<std::string, std::unique_ptr<Selector>, std::less<>>();
  return *table;
}
}  // namespace

SEL sel_registerName(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(gSelectorLock);
  auto& slot = SelectorTable()[name];
  if (!slot) slot = std::make_unique<Selector>(Selector{name});
  return slot.get();
}

const char* sel_getName(SEL sel) { return sel ? sel->name.c_str() : ""; }

const char* const NSInvalidArgumentException = "NSInvalidArgumentException";

// Members initialise in declaration order, so description_ reads the filled members, not the
// moved-from parameters.
NSException::NSException(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)), description_(name_ + ": " + reason_) {}

}  // namespace objc
