/*
 * Keeps the region code in one atomic, so that threads can read and set it without a lock.
 */
#include <CoreServices/Script.h>

#include <atomic>

namespace {

std::atomic<long> regionCode{0};

}  // namespace

extern "C" {

long GetScriptManagerVariable(short selector) { return selector == smRegionCode ? regionCode.load() : 0; }

OSErr SetScriptManagerVariable(short selector, long param) {
  if (selector != smRegionCode) return -1;
  regionCode.store(param);
  return 0;
}

}  // extern "C"
