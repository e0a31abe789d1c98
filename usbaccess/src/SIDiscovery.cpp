// The discovery family.
#include "Handles.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace si;

extern "C" {

const char* const kDiscoveryParameterMulticastTTL = "MULTICAST_TTL";
// The name is null, so SIDiscoveryScopeCopyName answers null for this scope.
const SIDiscoveryScope kDiscoveryScopeDefault = {nullptr, {0, 0, 0}};

// *discovery is cleared before the type is tested, so each failure after the first check leaves a
// null handle. Only kSIDiscoveryTypeUSB is accepted; other types give 4.
SIDiscoveryStatus SIDiscoveryCreate(uint32_t type, SIDiscoveryRef* discovery) {
  if (!discovery) return 6;
  *discovery = nullptr;
  if (type != kSIDiscoveryTypeUSB) return 4;
  try {
    // nothrow turns a failed allocation into null, but the constructor can still throw, which the
    // catch below turns into the same 1.
    auto* made = new (std::nothrow) USBDiscovery;
    if (!made) return 1;
    // An object that was built but cannot be used is deleted here, so the caller has nothing to
    // destroy after a failure.
    if (!made->Usable()) {
      delete made;
      return 1;
    }
    *discovery = Handle(made);
    return 0;
  } catch (...) {
    return 1;
  }
}

// A null handle is reported as 2, while SIDeviceRelease and SIConnectionRelease have no status to
// give.
SIDiscoveryStatus SIDiscoveryDestroy(SIDiscoveryRef discovery) {
  if (!discovery) return 2;
  try {
    delete Core(discovery);
    return 0;
  } catch (...) {
    return 1;
  }
}

SIDiscoveryStatus SIDiscoveryStartScopeSearch(SIDiscoveryRef discovery, uint32_t, uint32_t) {
  return discovery ? 7 : 2;
}

SIDiscoveryStatus SIDiscoveryStopScopeSearch(SIDiscoveryRef discovery) { return discovery ? 7 : 2; }

// The scope is not used, so it does not narrow the discovery. The C handle is passed along beside
// the callback and its context.
SIDiscoveryStatus SIDiscoveryStartServiceDiscovery(SIDiscoveryRef discovery, const SIDiscoveryScope*,
                                                   const char* serviceName, SIDiscoveryCallback callback,
                                                   void* context) {
  if (!discovery) return 2;
  if (!serviceName || !callback) return 6;
  try {
    return Core(discovery)->StartServiceDiscovery(serviceName, callback, context, discovery);
  } catch (...) {
    return 1;
  }
}

SIDiscoveryStatus SIDiscoveryStopServiceDiscovery(SIDiscoveryRef discovery) {
  if (!discovery) return 2;
  try {
    return Core(discovery)->StopServiceDiscovery();
  } catch (...) {
    return 1;
  }
}

SIDiscoveryStatus SIDiscoveryGetParameter(SIDiscoveryRef discovery, const char* key, void** value) {
  if (!discovery) return 2;
  try {
    return Core(discovery)->GetParameter(key, value);
  } catch (...) {
    return 1;
  }
}

SIDiscoveryStatus SIDiscoverySetParameter(SIDiscoveryRef discovery, const char* key, void* value) {
  if (!discovery) return 2;
  try {
    return Core(discovery)->SetParameter(key, value);
  } catch (...) {
    return 1;
  }
}

// The copy comes from strdup, so the caller must free it. Null means no scope, no name or no
// memory.
char* SIDiscoveryScopeCopyName(const SIDiscoveryScope* scope) {
  if (!scope || !scope->name) return nullptr;
  return strdup(scope->name);
}

}  // extern "C"
