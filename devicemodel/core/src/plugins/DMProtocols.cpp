// What the device model asks of protocols, and its load-time initialiser.
#include <Core/DMThreads.h>

#include <atomic>

extern "C" {

Boolean DMProtocolHasSelector(const objc::Protocol* protocol, objc::SEL selector) {
  if (!protocol || !selector) return false;
  // Every system version asks the same question of this runtime: a required
  // instance method with a non-empty name.
  objc::MethodDescription d = objc::protocol_getMethodDescription(protocol, selector, true, true);
  return d.name != nullptr && objc::sel_getName(d.name)[0] != '\0';
}

CFStringRef DMGetProtocolName(const objc::Protocol* protocol) {
  const char* name = objc::protocol_getName(protocol);
  return CFStringCreateWithCString(nullptr, name ? name : "", kCFStringEncodingUTF8);
}

void DMCoreInit(void) {
  // The runtime here needs no switch into a multithreaded mode: the first
  // call only marks the framework as initialised.
  static std::atomic<bool> done{false};
  done.exchange(true);
}

}  // extern "C"

namespace {
__attribute__((constructor)) void InitialiseAtLoad() { DMCoreInit(); }
}  // namespace
